#include "model/pngdecoder.h"

#include <QColorSpace>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <libdeflate.h>

#include "base/parallel.h"
#include "model/pixelbudget.h"
#include "model/pngchunks.h"

namespace png {

namespace {

// Below this many filtered bytes a picture is not worth a second thread.
constexpr size_t kBytesPerBand = size_t(4) << 20;

bool crcHolds(const Chunk& c)
{
    quint32 crc = libdeflate_crc32(0, c.type, 4);
    crc = libdeflate_crc32(crc, c.data, c.length);
    return crc == c.crc;
}

// What the chunks say, once every one of them holds.
struct Parsed {
    int width = 0, height = 0;
    int channels = 0;            // 1 grey, 3 RGB, 4 RGBA
    std::vector<std::pair<const uchar*, quint32>> data;   // the IDAT chunks
    size_t dataBytes = 0;
    int dotsPerMeterX = 0, dotsPerMeterY = 0;
    bool srgb = false;
};

// False for anything Qt's reader would read differently from the plain
// pixels (transparency colour, gamma, profiles, texts, offsets), for other
// kinds of PNG and for damage: Qt's reader then decides, as it always has.
bool parse(const QByteArray& bytes, Parsed* out)
{
    Chunks chunks(bytes);
    Chunk c;
    if (!chunks.signatureHolds() || !chunks.next(&c) || !c.is("IHDR") || c.length != 13 || !crcHolds(c))
        return false;
    const quint32 w = qFromBigEndian<quint32>(c.data);
    const quint32 h = qFromBigEndian<quint32>(c.data + 4);
    const uchar depth = c.data[8], colour = c.data[9];
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu || depth != 8 || (colour != 0 && colour != 2 && colour != 6)
        || c.data[10] != 0 || c.data[11] != 0 || c.data[12] != 0)
        return false;
    out->width = int(w);
    out->height = int(h);
    out->channels = colour == 0 ? 1 : colour == 2 ? 3 : 4;
    static constexpr const char* kReadByQt[] = {"tRNS", "gAMA", "cHRM", "iCCP", "tEXt", "zTXt", "iTXt", "oFFs"};
    bool afterData = false;
    while (chunks.next(&c)) {
        if (!c.wellNamed() || !crcHolds(c))
            return false;
        if (c.is("IDAT")) {
            if (afterData)
                return false;
            out->data.emplace_back(c.data, c.length);
            out->dataBytes += c.length;
            continue;
        }
        afterData = !out->data.empty();
        if (c.is("IEND"))
            return afterData;
        if (std::any_of(std::begin(kReadByQt), std::end(kReadByQt), [&](const char* t) { return c.is(t); }))
            return false;
        if (c.is("pHYs") || c.is("sRGB") || c.is("PLTE")) {
            if (afterData)
                return false;
            if (c.is("pHYs") && c.length == 9) {
                const quint32 x = qFromBigEndian<quint32>(c.data), y = qFromBigEndian<quint32>(c.data + 4);
                if (x > 0x7FFFFFFFu || y > 0x7FFFFFFFu)
                    return false;
                if (c.data[8] == 1) {
                    out->dotsPerMeterX = int(x);
                    out->dotsPerMeterY = int(y);
                }
            } else if (c.is("sRGB")) {
                // libpng drops an sRGB chunk with an unknown rendering intent.
                if (c.length != 1 || c.data[0] > 3 || out->srgb)
                    return false;
                out->srgb = true;
            } else if (c.is("PLTE") && colour == 0) {
                return false;
            }
        } else if (c.critical()) {
            return false;
        }
    }
    return false;                // no IEND
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* decompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(libdeflate_alloc_decompressor());
    if (!d)
        throw std::bad_alloc();
    return d.get();
}

inline uchar paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uchar(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes one row's filter in place. prev: the row above, already undone
// (zeros for the first row). False for an unknown filter type.
template <int Bpp>
bool unfilterRow(uchar type, uchar* cur, const uchar* prev, size_t n)
{
    switch (type) {
    case 0:
        return true;
    case 1:
        for (size_t i = Bpp; i < n; ++i)
            cur[i] = uchar(cur[i] + cur[i - Bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < n; ++i)
            cur[i] = uchar(cur[i] + prev[i]);
        return true;
    case 3:
        for (size_t i = 0; i < Bpp; ++i)
            cur[i] = uchar(cur[i] + (prev[i] >> 1));
        for (size_t i = Bpp; i < n; ++i)
            cur[i] = uchar(cur[i] + ((cur[i - Bpp] + prev[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < Bpp; ++i)
            cur[i] = uchar(cur[i] + prev[i]);
        for (size_t i = Bpp; i < n; ++i)
            cur[i] = uchar(cur[i] + paeth(cur[i - Bpp], prev[i], prev[i - Bpp]));
        return true;
    default:
        return false;
    }
}

// Writes an undone row as Qt's reader lays it out.
template <int Bpp>
void storeRow(const uchar* in, uchar* line, int width)
{
    if constexpr (Bpp == 1) {
        std::memcpy(line, in, size_t(width));
    } else {
        quint32* out = reinterpret_cast<quint32*>(line);
        for (int x = 0; x < width; ++x, in += Bpp)
            out[x] = (Bpp == 4 ? quint32(in[3]) << 24 : 0xFF000000u) | quint32(in[0]) << 16 | quint32(in[1]) << 8 | in[2];
    }
}

// The "sub" or "up" filter undone and the row stored in one pass, the
// pixel kept in registers: the filters our own writer uses. The undone
// bytes go to above, for the row below.
template <int Bpp, bool Up>
void undoAndStore(const uchar* in, uchar* above, uchar* line, int width)
{
    quint32* out = reinterpret_cast<quint32*>(line);
    uchar r = 0, g = 0, b = 0, a = Bpp == 4 ? 0 : 0xFF;
    for (int x = 0; x < width; ++x, in += Bpp, above += Bpp) {
        if constexpr (Up) {
            r = above[0], g = above[1], b = above[2];
            if constexpr (Bpp == 4)
                a = above[3];
        }
        above[0] = r = uchar(r + in[0]);
        above[1] = g = uchar(g + in[1]);
        above[2] = b = uchar(b + in[2]);
        if constexpr (Bpp == 4)
            above[3] = a = uchar(a + in[3]);
        out[x] = quint32(a) << 24 | quint32(r) << 16 | quint32(g) << 8 | b;
    }
}

// Rows y0 … y1 − 1; the first has no filter on the row above, or is row 0.
// The filtered rows are only read, each before its picture row is written:
// they may lie in the picture's own memory, behind the rows written.
template <int Bpp>
bool undoRows(const uchar* raw, size_t rowBytes, int y0, int y1, QImage& image)
{
    const size_t n = rowBytes - 1;
    std::vector<uchar> above(n, 0), current(n);    // rows undone
    const int width = image.width();
    for (int y = y0; y < y1; ++y) {
        const uchar* row = raw + rowBytes * size_t(y);
        uchar* line = image.scanLine(y);
        if (Bpp > 1 && row[0] == 1) {
            undoAndStore<Bpp, false>(row + 1, above.data(), line, width);
        } else if (Bpp > 1 && row[0] == 2) {
            undoAndStore<Bpp, true>(row + 1, above.data(), line, width);
        } else {
            std::memcpy(current.data(), row + 1, n);
            if (!unfilterRow<Bpp>(row[0], current.data(), above.data(), n))
                return false;
            storeRow<Bpp>(current.data(), line, width);
            above.swap(current);
        }
    }
    return true;
}

// Splits the rows into bands that can be undone side by side: a band starts
// at a row whose filter does not look at the row above (none or sub; our
// own writer uses sub for most rows of a photograph).
std::vector<int> bandStarts(const uchar* raw, size_t rowBytes, int height, int bands)
{
    std::vector<int> starts{0};
    for (int k = 1; k < bands; ++k) {
        int y = int(qint64(height) * k / bands);
        y = std::max(y, starts.back() + 1);
        while (y < height && raw[rowBytes * size_t(y)] > 1)
            ++y;
        if (y < height)
            starts.push_back(y);
    }
    starts.push_back(height);
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

// Bands side by side when there are threads for them.
int bandsFor(size_t rawBytes, int workers)
{
    return std::max(1, int(std::min<size_t>(size_t(workers > 0 ? workers : parallel::workers()), rawBytes / kBytesPerBand)));
}

template <int Bpp>
bool undoAll(const uchar* raw, size_t rowBytes, QImage& image, int bands)
{
    const std::vector<int> starts = bandStarts(raw, rowBytes, image.height(), bands);
    std::atomic<bool> ok{true};
    const bool ran = parallel::forEach(int(starts.size()) - 1, [&](int i) {
        if (!undoRows<Bpp>(raw, rowBytes, starts[size_t(i)], starts[size_t(i) + 1], image))
            ok = false;
    }, bands);
    if (!ran)
        throw std::bad_alloc();
    return ok;
}

} // namespace

Decoded decode(const QByteArray& bytes, QImage* image, qint64 budget, int workers)
{
    Parsed p;
    if (!parse(bytes, &p))
        return Decoded::NotMine;
    if (pixelbudget::pictureBytes(p.width, p.height) > budget)
        return Decoded::NoMemory;
    const size_t rowBytes = 1 + size_t(p.width) * size_t(p.channels);
    const size_t rawBytes = rowBytes * size_t(p.height);
    try {
        // The stream is one zlib stream cut into chunks; libdeflate wants it whole.
        std::unique_ptr<uchar[]> joined;
        const uchar* stream = p.data.front().first;
        if (p.data.size() > 1) {
            joined.reset(new uchar[p.dataBytes]);
            size_t at = 0;
            for (const auto& [data, length] : p.data) {
                std::memcpy(joined.get() + at, data, length);
                at += length;
            }
            stream = joined.get();
        }
        const QImage::Format format = p.channels == 1 ? QImage::Format_Grayscale8
                                      : p.channels == 3 ? QImage::Format_RGB32
                                                        : QImage::Format_ARGB32;
        QImage out(p.width, p.height, format);
        if (out.isNull())
            return Decoded::NoMemory;
        // An RGB picture undone on one thread is inflated into the end of
        // its own memory (its filtered rows are smaller than its pixels),
        // sparing a buffer as large.
        const int bands = bandsFor(rawBytes, workers);
        std::unique_ptr<uchar[]> buffer;
        uchar* raw = out.bits() + (out.sizeInBytes() - qsizetype(rawBytes));
        if (p.channels != 3 || bands > 1) {
            buffer.reset(new uchar[rawBytes]);
            raw = buffer.get();
        }
        size_t used = 0;
        // Exactly the filtered rows, the Adler sum holding, nothing after it.
        if (libdeflate_zlib_decompress_ex(decompressor(), stream, p.dataBytes, raw, rawBytes, &used, nullptr) != LIBDEFLATE_SUCCESS
            || used != p.dataBytes)
            return Decoded::NotMine;
        joined.reset();
        const bool undone = p.channels == 1   ? undoAll<1>(raw, rowBytes, out, bands)
                            : p.channels == 3 ? undoAll<3>(raw, rowBytes, out, bands)
                                              : undoAll<4>(raw, rowBytes, out, bands);
        if (!undone)
            return Decoded::NotMine;
        if (p.dotsPerMeterX > 0 && p.dotsPerMeterY > 0) {
            out.setDotsPerMeterX(p.dotsPerMeterX);
            out.setDotsPerMeterY(p.dotsPerMeterY);
        }
        if (p.srgb)
            out.setColorSpace(QColorSpace::SRgb);
        *image = std::move(out);
        return Decoded::Done;
    } catch (const std::bad_alloc&) {
        return Decoded::NoMemory;
    }
}

} // namespace png
