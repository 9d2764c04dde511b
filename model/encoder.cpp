/*
 * Maps a path's ending to a MIME type, checks that Qt's image writer supports that type, and saves
 * one of a layer's two images through it.
 */
#include "model/encoder.h"

#include <QImageWriter>
#include "model/atomicfile.h"

#include "model/imaging.h"
#include "model/layer.h"
#include "model/vemodoc.h"

QByteArray findEncoder(const QByteArray& mimeType)
{
    const auto types = QImageWriter::supportedMimeTypes();
    // Returns the writer's own entry, and only when it matches exactly.
    for (const QByteArray& t : types)
        if (t == mimeType)
            return t;
    return {};
}

QByteArray mimeTypeForPath(const QString& path)
{
    const QString ending = pathEnding(path, 4);
    if (ending == QLatin1String(".png"))
        return "image/png";
    if (ending == QLatin1String(".jpg"))
        return "image/jpeg";
    if (ending == QLatin1String(".bmp"))
        return "image/bmp";
    return {};
}

bool saveLayerImage(const QString& path, int which, const Layer& layer)
{
    const QByteArray encoder = findEncoder(mimeTypeForPath(path));
    if (encoder.isEmpty())
        return false;
    const QImage* image = which == -1 ? &layer.leftImage : which == 1 ? &layer.rightImage : nullptr;
    if (!image || image->isNull())
        return false;
    // Written beside the target and renamed, so a failure leaves the old file.
    AtomicFile file(path);
    // Every rejection returns before any file object exists, and the && chain skips commit when
    // opening or encoding fails.
    return file.open(QIODevice::WriteOnly) && img::encode(*image, &file, encoder) && file.commit();
}
