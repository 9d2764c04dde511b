#pragma once
// What a picture file says of itself before its pixels: size, the format a
// decoder hands out and the resolution. Read from the first bytes only, so
// that a file's claim can be weighed against the pixel budget before any
// decode, and so that commands wanting sizes never decode at all.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace imageheader {

struct Info {
    QSize size;                                      // empty: the header gave none
    QImage::Format decodedAs = QImage::Format_Invalid;   // what the decoder will hand out, when it says
    int dotsPerMeterX = 0, dotsPerMeterY = 0;        // 0: the header gives none (JPEG, BMP and PNG do)
    // The fewest bytes a file of this format can hold such a picture in,
    // at the densest its coding allows (0: no bound known). A shorter file
    // is cut off or lies about its size; its decoder would make up the rest.
    qint64 fewestBytes = 0;
    bool valid() const { return !size.isEmpty(); }
};

// The device is left where it was.
Info read(QIODevice* device);
Info readFile(const QString& path);
Info readBytes(const QByteArray& bytes);

} // namespace imageheader
