
/*
 * Writes the TIFF print file. TiffSink gathers incoming rows into strips of about a megabyte,
 * converting each row to packed RGB or to a press's CMYK. Before write() returns, every complete
 * strip is compressed in parallel by compressStrip, which runs libtiff on an in-memory file and
 * keeps only that strip's bytes. Those bytes are then written raw, in order, through a second
 * libtiff handle onto an AtomicFile. begin() must come first and sets every tag; finish() writes
 * the directory and commits the file, while a sink dropped before that commits nothing.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include <tiffio.h>

#include "colour/inktable.h"
#include "model/rowsink.h"
#include "model/atomicfile.h"

namespace lenticular {

namespace {

// The target strip size in uncompressed bytes; begin() derives the rows per strip from it.
constexpr qsizetype kStripBytes = 1 << 20;
// LZW can grow noise by about half; a classic TIFF must keep every offset
// below 4 GB, with room for the strip tables and the profile.
constexpr double kClassicLimit = 4294967296.0 / 1.5 - (64 << 20);

// libtiff writes through the save file, so the picture is made beside its
// target and renamed into place only when complete.
tmsize_t readProc(thandle_t, void*, tmsize_t)
{
    // Reads from the save file return no bytes, because the sink only ever writes to it.
    return 0;
}

tmsize_t writeProc(thandle_t handle, void* data, tmsize_t size)
{
    // The handle is the sink's AtomicFile, as passed to TIFFClientOpenExt, and its byte count goes
    // straight back to libtiff.
    return tmsize_t(static_cast<AtomicFile*>(handle)->write(static_cast<const char*>(data), qint64(size)));
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<AtomicFile*>(handle);
    // Turns whence into an absolute position: SEEK_CUR adds the current position and SEEK_END the
    // size, so an offset of 16 with SEEK_END on a 1000-byte file seeks to 1016.
    qint64 target = qint64(offset);
    if (whence == SEEK_CUR)
        target += file->pos();
    else if (whence == SEEK_END)
        target += file->size();
    // A negative target or a failed seek returns all bits set, which is the lseek-style failure
    // value.
    if (target < 0 || !file->seek(target))
        return toff_t(-1);
    return toff_t(target);
}

int closeProc(thandle_t)
{
    // Closing does nothing here, because the sink owns the file and commits or discards it itself.
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    return toff_t(static_cast<AtomicFile*>(handle)->size());
}

int mapProc(thandle_t, void**, toff_t*)
{
    // Returning 0 offers no memory mapping, so libtiff goes through the read and write procedures.
    return 0;
}

void unmapProc(thandle_t, void*, toff_t) {}

// A TIFF in memory, for compressing one strip on its own.
struct MemoryFile {
    // Holds the bytes written so far and grows on demand.
    std::vector<uint8_t> bytes;
    // The current position, which may lie past the end after a seek.
    size_t pos = 0;
};

tmsize_t memoryWrite(thandle_t handle, void* data, tmsize_t size)
{
    auto* m = static_cast<MemoryFile*>(handle);
    // A write past the end grows the buffer first; resize zero-fills any gap that a forward seek
    // left.
    if (m->pos + size_t(size) > m->bytes.size())
        m->bytes.resize(m->pos + size_t(size));
    std::memcpy(m->bytes.data() + m->pos, data, size_t(size));
    m->pos += size_t(size);
    return size;
}

tmsize_t memoryRead(thandle_t handle, void* data, tmsize_t size)
{
    auto* m = static_cast<MemoryFile*>(handle);
    // Reads stop at the end, and a position past the end reads zero bytes instead of underflowing
    // the subtraction.
    const size_t n = std::min(size_t(size), m->bytes.size() - std::min(m->pos, m->bytes.size()));
    std::memcpy(data, m->bytes.data() + m->pos, n);
    m->pos += n;
    return tmsize_t(n);
}

toff_t memorySeek(thandle_t handle, toff_t offset, int whence)
{
    auto* m = static_cast<MemoryFile*>(handle);
    const int64_t base = whence == SEEK_CUR ? int64_t(m->pos) : whence == SEEK_END ? int64_t(m->bytes.size()) : 0;
    const int64_t target = base + int64_t(offset);
    if (target < 0)
        return toff_t(-1);
    // A seek past the end is allowed, and the next write fills the gap with zeros.
    m->pos = size_t(target);
    return toff_t(target);
}

toff_t memorySize(thandle_t handle)
{
    return toff_t(static_cast<MemoryFile*>(handle)->bytes.size());
}

int quietError(TIFF*, void*, const char*, const char*, va_list)
{
    // Swallows libtiff's messages for the in-memory strips, so a failure there shows only as an
    // empty result.
    return 1;
}

// The codec's tags: LZW and Deflate both with horizontal differencing,
// Deflate at zlib's fastest level.
bool setCompression(TIFF* tif, TiffCompression compression)
{
    // Any TIFFSetField returning 0 makes the whole call false, and callers treat that as a failed
    // file.
    switch (compression) {
    case TiffCompression::None:
        return TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    case TiffCompression::Deflate:
        return TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE)
               && TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) && TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
    case TiffCompression::Lzw:
        // LZW falls through to the code after the switch, which also serves any value the switch
        // does not name.
        break;
    }
    return TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW)
           && TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
}

// One strip of rows as the main file's codec would store it; every codec
// starts afresh in each strip, so strips can be compressed apart and
// written raw. Empty when it failed.
std::vector<uint8_t> compressStrip(const uint8_t* pixels, int width, int rows, int channels,
                                   TiffCompression compression)
{
    // An uncompressed strip is just a copy of the pixel bytes, and no TIFF is made for it.
    if (compression == TiffCompression::None)
        return std::vector<uint8_t>(pixels, pixels + size_t(width) * size_t(rows) * size_t(channels));
    MemoryFile memory;
    // Reserves half again the raw size plus header room, the same worst growth that kClassicLimit
    // assumes, so the buffer seldom reallocates.
    memory.bytes.reserve(size_t(width) * size_t(rows) * size_t(channels) * 3 / 2 + 4096);
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, quietError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, quietError, nullptr);
    TIFF* tif = TIFFClientOpenExt("strip", "w", &memory, memoryRead, memoryWrite, memorySeek, closeProc, memorySize,
                                  mapProc, unmapProc, opts);
    TIFFOpenOptionsFree(opts);
    if (!tif)
        return {};
    std::vector<uint8_t> out;
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    const tmsize_t bytes = tmsize_t(width) * rows * channels;
    // The tags match the main file's (width, samples, photometric and codec), so the bytes
    // produced are the ones that file would store; one strip holds all the rows.
    if (TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width)) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rows))
        && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels)
        && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, channels == 4 ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB)
        && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        && setCompression(tif, compression)
        && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(rows))
        && TIFFWriteEncodedStrip(tif, 0, const_cast<uint8_t*>(pixels), bytes) >= 0
        && TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) && TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts)
        && offsets && counts && offsets[0] + counts[0] <= memory.bytes.size())
        out.assign(memory.bytes.begin() + std::ptrdiff_t(offsets[0]),
                   memory.bytes.begin() + std::ptrdiff_t(offsets[0] + counts[0]));
    // The handle is closed even on failure; whatever it writes then lands in the local MemoryFile,
    // which is discarded on return.
    TIFFClose(tif);
    return out;
}

class TiffSink : public RowSink {
public:
    TiffSink(const QString& path, const TiffOptions& options)
        : m_file(path)
        , m_options(options)
    {
    }

    ~TiffSink() override
    {
        if (m_tiff)
            TIFFClose(m_tiff);
        // Not committed: the save file removes what was written.
    }

    bool begin(int width, int height, double dpi) override
    {
        // Rejects an empty picture, or a file that will not open, before any state is set.
        if (width <= 0 || height <= 0 || !m_file.open(QIODevice::WriteOnly))
            return fail(QString::fromUtf8(kWriteFailed));
        m_width = width;
        m_height = height;
        const colour::Press& press = m_options.press;
        if (press.isCmyk()) {
            // For a press, the ink conversion is opened for the picture's pixel count; if that
            // fails, nothing is written.
            if (!m_inks.open(press, double(width) * height, false))
                return fail(QString::fromUtf8(kPressProfileFailed));
            m_channels = 4;
        }
        const QByteArray& profile = press.isCmyk() ? press.profile.bytes() : colour::Profile::srgb().bytes();
        // Decided before the first byte, from what the pixels would take
        // uncompressed at the worst growth of the codec.
        const bool big = m_options.forceBigTiff || double(width) * height * m_channels > kClassicLimit;
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        // Errors go to onError along with this sink, so failed() can add libtiff's first message
        // to the one the user sees.
        TIFFOpenOptionsSetErrorHandlerExtR(opts, &TiffSink::onError, this);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, &TiffSink::onWarning, this);
        // The mode "w8" asks libtiff for BigTIFF, while plain "w" writes a classic TIFF.
        m_tiff = TIFFClientOpenExt(m_file.fileName().toLocal8Bit().constData(), big ? "w8" : "w", &m_file, readProc,
                                   writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc, opts);
        TIFFOpenOptionsFree(opts);
        if (!m_tiff)
            return failed();
        const qsizetype rowBytes = qsizetype(width) * m_channels;
        // Each strip holds about a megabyte of packed rows, at least one and at most the height; a
        // 10000-pixel-wide RGB picture has 30000-byte rows and so 34 rows per strip.
        m_rowsPerStrip = int(std::max<qsizetype>(1, std::min<qsizetype>(height, kStripBytes / rowBytes)));
        // libtiff takes the resolution tags as float.
        const float resolution = float(dpi);
        // Every tag is set before the first strip. A press picture is tagged as separated with the
        // CMYK ink set and the press's profile, and any other picture as RGB with sRGB.
        const bool ok = TIFFSetField(m_tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width))
                        && TIFFSetField(m_tiff, TIFFTAG_IMAGELENGTH, uint32_t(height))
                        && TIFFSetField(m_tiff, TIFFTAG_BITSPERSAMPLE, 8)
                        && TIFFSetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, m_channels)
                        && TIFFSetField(m_tiff, TIFFTAG_PHOTOMETRIC,
                                        m_channels == 4 ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB)
                        && (m_channels != 4 || TIFFSetField(m_tiff, TIFFTAG_INKSET, INKSET_CMYK))
                        && TIFFSetField(m_tiff, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.constData())
                        && TIFFSetField(m_tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
                        && TIFFSetField(m_tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT)
                        && setCompression(m_tiff, m_options.compression)
                        && TIFFSetField(m_tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(m_rowsPerStrip))
                        && TIFFSetField(m_tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH)
                        && TIFFSetField(m_tiff, TIFFTAG_XRESOLUTION, resolution)
                        && TIFFSetField(m_tiff, TIFFTAG_YRESOLUTION, resolution)
                        && TIFFSetField(m_tiff, TIFFTAG_SOFTWARE, "Vemo");
        if (!ok)
            return failed();
        return true;
    }

    bool write(const QRgb* rows, qsizetype stride, int count) override
    {
        // Fails on rows past the height, or on a write without a successful begin().
        if (!m_tiff || m_row + count > m_height)
            return fail(QString::fromUtf8(kWriteFailed));
        const size_t rowBytes = size_t(m_width) * size_t(m_channels);
        for (int i = 0; i < count; ++i) {
            // When a new strip starts, a slot is added only if every existing one is in use;
            // otherwise the buffer of an already written strip is reused and resized to a full
            // strip.
            if (m_inStrip == 0) {
                if (m_ready == m_strips.size())
                    m_strips.emplace_back();
                m_strips[m_ready].pixels.resize(rowBytes * size_t(m_rowsPerStrip));
            }
            Strip& strip = m_strips[m_ready];
            // The stride is counted in bytes, so the row address is computed on a byte pointer.
            const QRgb* in = reinterpret_cast<const QRgb*>(reinterpret_cast<const uchar*>(rows) + i * stride);
            uint8_t* out = strip.pixels.data() + size_t(m_inStrip) * rowBytes;
            if (m_inks.isOpen())
                m_inks.convert(in, out, m_width);
            else
                packRgb(in, out, m_width);
            ++m_row;
            // A strip closes when it is full or at the picture's last row, so the bottom strip may
            // hold fewer rows: a height of 100 with 34 rows per strip ends with a strip of 32.
            if (++m_inStrip == m_rowsPerStrip || m_row == m_height) {
                strip.rows = m_inStrip;
                ++m_ready;
                m_inStrip = 0;
            }
        }
        // Complete strips are compressed and written before returning, so memory holds only one
        // band's strips plus the one still filling.
        return writeReady();
    }

    bool finish() override
    {
        // Needs every row to have arrived; it also clears m_tiff, so the destructor does not close
        // the handle a second time.
        if (!m_tiff || m_row != m_height)
            return fail(QString::fromUtf8(kWriteFailed));
        const bool written = TIFFWriteDirectory(m_tiff) != 0;
        TIFFClose(m_tiff);
        m_tiff = nullptr;
        // The file takes its target's name only when the directory was written and the commit
        // succeeds.
        if (!written || !m_file.commit())
            return failed();
        return true;
    }

private:
    struct Strip {
        std::vector<uint8_t> pixels;   // R, G, B or C, M, Y, K
        // The rows actually filled, which is fewer than m_rowsPerStrip only for the picture's last
        // strip.
        int rows = 0;
        // The compressed strip; it stays empty until writeReady fills it, or when compressing
        // failed.
        std::vector<uint8_t> packed;
    };

    // Compresses the complete strips on every core and writes them in order.
    bool writeReady()
    {
        // No strip is complete yet, so there is nothing to write.
        if (m_ready == 0)
            return true;
        // Each thread takes the next index from the counter, so every complete strip is compressed
        // by exactly one thread.
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i; (i = next.fetch_add(1)) < m_ready;) {
                Strip& strip = m_strips[i];
                try {
                    strip.packed = compressStrip(strip.pixels.data(), m_width, strip.rows, m_channels,
                                                 m_options.compression);
                } catch (const std::bad_alloc&) {
                    strip.packed.clear();   // reported below as a failed write
                }
            }
        };
        std::vector<std::thread> helpers;
        // The thread count is capped at the number of strips and the core count, with at least
        // one; the calling thread counts as one of them.
        const size_t threads = std::min<size_t>(m_ready, std::max(1u, std::thread::hardware_concurrency()));
        for (size_t t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;   // fewer helpers: this thread does the rest
            }
        }
        work();
        for (std::thread& h : helpers)
            h.join();
        // Writing starts only after all compressing is done, and the strips go out in order as
        // consecutive strip numbers from m_strip.
        const size_t ready = m_ready;
        m_ready = 0;
        for (size_t i = 0; i < ready; ++i) {
            Strip& strip = m_strips[i];
            if (strip.packed.empty()
                || TIFFWriteRawStrip(m_tiff, m_strip, strip.packed.data(), tmsize_t(strip.packed.size())) < 0)
                return failed();
            ++m_strip;
            // The compressed bytes are released while the pixel buffer is kept for reuse.
            strip.packed = {};
        }
        // A strip still being filled moves to the front, where filling goes on.
        if (m_inStrip > 0)
            std::swap(m_strips[0], m_strips[ready]);
        return true;
    }

    bool failed()
    {
        // libtiff's first error is preferred, then the file's own error, either appended after the
        // user's message.
        QString text = QString::fromUtf8(kWriteFailed);
        if (!m_tiffError.isEmpty())
            text += QLatin1Char(' ') + m_tiffError;
        else if (m_file.error() != QFileDevice::NoError)
            text += QLatin1Char(' ') + m_file.errorString();
        return fail(text);
    }

    static int onError(TIFF*, void* self, const char* module, const char* format, va_list args)
    {
        char text[512];
        // vsnprintf truncates the text to fit the 512-byte buffer, terminator included.
        std::vsnprintf(text, sizeof text, format, args);
        auto* sink = static_cast<TiffSink*>(self);
        // Only the first error is kept; later ones do not replace it.
        if (sink->m_tiffError.isEmpty())
            sink->m_tiffError = QString::fromLocal8Bit(module ? module : "") + QStringLiteral(": ")
                                + QString::fromLocal8Bit(text);
        return 1;
    }

    // Warnings are dropped.
    static int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

    AtomicFile m_file;
    TiffOptions m_options;
    colour::PressInks m_inks;   // a press's CMYK; not open for sRGB
    int m_channels = 3;
    TIFF* m_tiff = nullptr;
    std::vector<Strip> m_strips;    // reused from band to band
    size_t m_ready = 0;             // the first strips, complete and not yet written
    uint32_t m_strip = 0;           // the next strip of the file
    int m_width = 0, m_height = 0;
    // m_inStrip counts the rows in the strip being filled, and m_row counts all rows received.
    int m_rowsPerStrip = 1, m_inStrip = 0, m_row = 0;
    QString m_tiffError;
};

} // namespace

std::unique_ptr<RowSink> openTiff(const QString& path, const TiffOptions& options)
{
    // Nothing is opened here: the file and libtiff open in begin(), so any error shows through
    // begin()'s result and message.
    return std::make_unique<TiffSink>(path, options);
}

} // namespace lenticular
