#pragma once
// Choosing an image encoder by MIME type, and writing a layer's image.

#include <QByteArray>
#include <QString>

struct Layer;

// The encoder registered for a MIME type; empty when the platform has none.
QByteArray findEncoder(const QByteArray& mimeType);

// The MIME type for a path by its lower-cased last four characters
// (".png", ".jpg", ".bmp"); empty for any other ending.
QByteArray mimeTypeForPath(const QString& path);

// which: -1 the left image, 1 the right image. Writes nothing for an
// absent image, another which, or an unsupported ending; true when a file was written.
bool saveLayerImage(const QString& path, int which, const Layer& layer);
