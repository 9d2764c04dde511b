#pragma once
// PNG writing of our own, fast enough for print-sized pictures: rows are
// filtered ("sub", or "up" where it does better) and deflated by libdeflate
// in independent pieces on every core, joined into one zlib stream (see
// deflatepiece.h; the checksums are combined). Also reads
// a PNG's size and resolution from its header without touching the pixels.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <vector>

class QIODevice;

namespace png {

// The libdeflate level of pictures stored in projects and of streamed PNG
// files. Measured against zlib's level 1 with every row "sub" (what we
// wrote before): libdeflate's level 1 deflates a photograph in about half
// the time and, with rows "up" where that does better, files are smaller:
// a pair of 6000 x 4000 photographs 10 % smaller, a three-layer PSD's
// project 24 %, drawn pictures whose rows repeat by more than half. Level 2
// (every row "sub") took 1.8 times as long on the photograph.
constexpr int kFastLevel = 1;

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

    // Says the pixels are sRGB (an sRGB chunk), for files given to people
    // and other programs; before begin().
    void markSrgb() { m_srgb = true; }
    // alpha: RGBA, else RGB (alpha dropped). dotsPerMeter ≤ 0 writes no resolution.
    bool begin(int width, int height, bool alpha, int dotsPerMeterX, int dotsPerMeterY);
    // count rows of 0xAARRGGBB pixels, stride bytes apart.
    bool write(const QRgb* rows, qsizetype stride, int count);
    bool finish();

private:
    bool chunk(const char* type, const QByteArray& data);
    bool chunk(const char* type, const std::vector<const QByteArray*>& parts);
    QIODevice* m_device;
    int m_level;
    int m_workers;
    int m_width = 0, m_height = 0, m_next = 0;
    bool m_alpha = false;
    bool m_srgb = false;
    bool m_ok = false;
    unsigned long m_adler = 1;
    QByteArray m_streamHead;      // the zlib header, until the first rows
};

// The whole picture (any format; converted to ARGB32 when needed) as PNG
// bytes, RGBA unless every pixel is opaque, marked sRGB when asked. Empty
// when it failed.
QByteArray encode(const QImage& image, int level = kFastLevel, int workers = 0, bool srgb = false);

} // namespace png
