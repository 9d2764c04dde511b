#include "view/exports.h"

#include <climits>

#include "model/encoder.h"
#include "model/imaging.h"
#include "model/layer.h"
#include "model/vemodoc.h"
#include "view/render.h"

namespace exports {

namespace {

// The bitmap an export renders into. Rendering covers every pixel, so it is
// cleared only when asked (an anaglyph of a project without layers stays transparent).
QImage canvasBitmap(const CVemoDoc& doc, double dpi, int widthFactor, QString* message, bool clear = false)
{
    const QSize size = canvasPixelSize(doc, dpi);
    QImage picture;
    if (size.width() > 0 && size.height() > 0 && size.width() <= INT_MAX / widthFactor)
        picture = QImage(size.width() * widthFactor, size.height(), QImage::Format_ARGB32);
    if (!picture.isNull() && clear)
        picture.fill(0);
    if (picture.isNull()) {
        if (message)
            *message = QString::fromUtf8(kNoMemory);
        return {};
    }
    img::setDpi(picture, dpi, dpi);
    return picture;
}

QImage failed(QString* message)
{
    if (message)
        *message = QString::fromUtf8(kNoMemory);
    return {};
}

bool isOpaque(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] >> 24) != 0xFF)
                return false;
    }
    return true;
}

Result written(bool ok)
{
    return ok ? Result{true, {}} : Result{false, QString::fromUtf8(kWriteFailed)};
}

} // namespace

QImage anaglyphPicture(const CVemoDoc& doc, QString* message, const render::Progress& progress, AnaglyphMethod method)
{
    QImage picture = canvasBitmap(doc, kAnaglyphDpi, 1, message, !doc.firstLayer);
    if (picture.isNull())
        return {};
    if (!RenderAnaglyph(doc, render::RenderTarget::of(picture, kAnaglyphDpi, kAnaglyphDpi), progress, method))
        return failed(message);
    return picture;
}

QImage pairPicture(const CVemoDoc& doc, QString* message, const render::Progress& progress)
{
    QImage picture = canvasBitmap(doc, kPairDpi, 2, message);
    if (picture.isNull())
        return {};
    // Each view is rendered straight into its half of the pair.
    const render::RenderTarget whole = render::RenderTarget::of(picture, kPairDpi, kPairDpi);
    const int half = picture.width() / 2;
    auto halfProgress = [&](int offset) -> render::Progress {
        if (!progress)
            return {};
        return [&progress, offset](int done, int total) { progress(offset * total + done, 2 * total); };
    };
    if (!RenderComposite(doc, true, whole.columns(0, half), halfProgress(0))
        || !RenderComposite(doc, false, whole.columns(half, half), halfProgress(1)))
        return failed(message);
    return picture;
}

QImage viewPicture(const CVemoDoc& doc, bool showLeft, double dpi, QString* message, const render::Progress& progress)
{
    QImage picture = canvasBitmap(doc, dpi, 1, message);
    if (picture.isNull())
        return {};
    if (!RenderComposite(doc, showLeft, render::RenderTarget::of(picture, dpi, dpi), progress))
        return failed(message);
    return picture;
}

bool writeJpeg(const QImage& picture, const QString& path)
{
    const QByteArray encoder = findEncoder("image/jpeg");
    if (encoder.isEmpty() || picture.isNull())
        return false;
    if (picture.format() == QImage::Format_ARGB32 && isOpaque(picture)) {
        // The same pixels read as RGB32: no converted copy of a picture that
        // may be hundreds of megabytes.
        QImage opaque(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                      QImage::Format_RGB32);
        opaque.setDotsPerMeterX(picture.dotsPerMeterX());
        opaque.setDotsPerMeterY(picture.dotsPerMeterY());
        return img::encodeFile(opaque, path, encoder, kJpegQuality);
    }
    return img::encodeFile(picture, path, encoder, kJpegQuality);
}

Result exportAnaglyph(const CVemoDoc& doc, const QString& path, const render::Progress& progress,
                      AnaglyphMethod method)
{
    QString message;
    const QImage picture = anaglyphPicture(doc, &message, progress, method);
    if (picture.isNull())
        return {false, message};
    return written(writeJpeg(picture, path));
}

Result exportPair(const CVemoDoc& doc, const QString& path, const render::Progress& progress)
{
    QString message;
    const QImage picture = pairPicture(doc, &message, progress);
    if (picture.isNull())
        return {false, message};
    return written(writeJpeg(picture, path));
}

Result exportView(const CVemoDoc& doc, bool showLeft, double dpi, const QString& path, const render::Progress& progress)
{
    const QByteArray encoder = findEncoder(mimeTypeForPath(path));
    if (encoder.isEmpty())
        return {false, QString::fromUtf8(kWriteFailed)};
    QString message;
    const QImage picture = viewPicture(doc, showLeft, dpi, &message, progress);
    if (picture.isNull())
        return {false, message};
    if (encoder == "image/jpeg")
        return written(writeJpeg(picture, path));
    return written(img::encodeFile(picture, path, encoder));
}

Result exportLayerImage(const Layer* layer, int which, const QString& path)
{
    if (!layer)
        return {false, QString::fromUtf8(kNoLayerSelected)};
    const QImage& picture = which == 1 ? layer->rightImage : layer->leftImage;
    if (picture.isNull())
        return {true, {}};
    return written(saveLayerImage(path, which, *layer));
}

} // namespace exports
