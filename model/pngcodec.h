#pragma once
// PNG writing of our own, fast enough for print-sized pictures: rows are
// filtered with the "sub" filter and deflated in independent pieces on
// every core, joined into one zlib stream (each piece ends on a byte
// boundary with a sync flush, and the checksums are combined). Also reads
// a PNG's size and resolution from its header without touching the pixels.

#include <QByteArray>
#include <QImage>
#include <QSize>

class QIODevice;

namespace png {

// The libdeflate level of pictures stored in projects and of streamed PNG
// files. Measured against zlib's level 1 (what we wrote before): on a
// 6000 x 4000 photograph level 1 took half the time for a file 8 % smaller,
// level 2 took 0.85 of it for 12 % smaller; but on drawn pictures with
// rows repeating a little, level 1 wrote 40 % more, level 2 21 % less.
constexpr int kFastLevel = 2;

// What a picture's header says: its size and its resolution in dots per
// metre (0 when the file gives none).
struct Header {
    QSize size;
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
};

// False when the bytes do not begin like a PNG (signature and IHDR).
bool readHeader(const QByteArray& bytes, Header* header);

// Writes a PNG a band of rows at a time; nothing is buffered beyond one band.
class Writer {
public:
    // workers: threads deflating one band at most; 0 for one a core.
    explicit Writer(QIODevice* device, int level = kFastLevel, int workers = 0);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // alpha: RGBA, else RGB (alpha dropped). dotsPerMeter ≤ 0 writes no resolution.
    bool begin(int width, int height, bool alpha, int dotsPerMeterX, int dotsPerMeterY);
    // count rows of 0xAARRGGBB pixels, stride bytes apart.
    bool write(const QRgb* rows, qsizetype stride, int count);
    bool finish();

private:
    bool chunk(const char* type, const QByteArray& data);
    QIODevice* m_device;
    int m_level;
    int m_workers;
    int m_width = 0, m_height = 0, m_next = 0;
    bool m_alpha = false;
    bool m_ok = false;
    unsigned long m_adler = 1;
};

// The whole picture (any format; converted to ARGB32 when needed) as PNG
// bytes, RGBA unless every pixel is opaque. Empty when it failed.
QByteArray encode(const QImage& image, int level = kFastLevel, int workers = 0);

} // namespace png
