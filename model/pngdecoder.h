#pragma once
// Reading the PNGs that projects, templates and most photographs hold —
// 8-bit grey, RGB and RGBA without interlacing — with libdeflate instead of
// zlib and libpng. The picture comes out as Qt's reader gives it (format,
// resolution, sRGB colour space); every CRC and the Adler sum are checked.

#include <QByteArray>
#include <QImage>

namespace png {

enum class Decoded {
    Done,
    NotMine,     // another kind of PNG, or one this reader would not vouch for: Qt's reader decides
    NoMemory,    // over the budget, or memory ran out
};

// budget: bytes of pixels (pixelbudget::pictureBytes) the picture may claim;
// checked from the header before anything is decoded.
// workers: threads a big picture's rows may be split over; 0 for one a core.
Decoded decode(const QByteArray& bytes, QImage* image, qint64 budget, int workers = 1);

} // namespace png
