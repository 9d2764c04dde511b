/*
 * Writes the print as an 8-bit RGB TIFF with LZW compression through libtiff, streamed one strip
 * at a time into a QSaveFile. begin opens the save file, chooses classic TIFF or BigTIFF from the
 * picture's size, sets the tags and allocates one strip's buffer. write packs incoming ARGB rows
 * into RGB bytes and hands each full strip to libtiff. finish writes the directory and commits the
 * save file only once every row has arrived. The first libtiff error is kept to explain a failure.
 */
#include <QSaveFile>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include <tiffio.h>

#include "lenticular/rowsink.h"

namespace lenticular {

namespace {

// Strips aim at 1 MiB of raw RGB bytes.
constexpr qsizetype kStripBytes = 1 << 20;
// LZW can grow noise by about half; a classic TIFF must keep every offset
// below 4 GB, with room for the strip tables.
constexpr double kClassicLimit = 4294967296.0 / 1.5 - (64 << 20);

// libtiff writes through the save file, so the picture is made beside its
// target and renamed into place only when complete.
tmsize_t readProc(thandle_t, void*, tmsize_t)
{
    // Reads return no bytes; the handle is only ever written.
    return 0;
}

tmsize_t writeProc(thandle_t handle, void* data, tmsize_t size)
{
    // The −1 that QSaveFile::write returns on failure passes through unchanged.
    return tmsize_t(static_cast<QSaveFile*>(handle)->write(static_cast<const char*>(data), qint64(size)));
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<QSaveFile*>(handle);
    // SEEK_SET takes the offset as given; the other modes add the current position or the size. A
    // negative target or a refused seek reports (toff_t)−1.
    qint64 target = qint64(offset);
    if (whence == SEEK_CUR)
        target += file->pos();
    else if (whence == SEEK_END)
        target += file->size();
    if (target < 0 || !file->seek(target))
        return toff_t(-1);
    return toff_t(target);
}

int closeProc(thandle_t)
{
    // The file is closed by commit() or by the save file's own destruction, not here.
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    return toff_t(static_cast<QSaveFile*>(handle)->size());
}

int mapProc(thandle_t, void**, toff_t*)
{
    // No memory mapping is offered.
    return 0;
}

void unmapProc(thandle_t, void*, toff_t) {}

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
        if (width <= 0 || height <= 0 || !m_file.open(QIODevice::WriteOnly))
            return fail(QString::fromUtf8(kWriteFailed));
        m_width = width;
        m_height = height;
        // At 30000 × 30000 pixels, ×3 gives 2.70e9 bytes, below the limit of about 2.80e9, so the
        // file stays classic. At 31000 × 31000 it is 2.88e9, which opens BigTIFF ("w8").
        const bool big = m_options.forceBigTiff || double(width) * height * 3 > kClassicLimit;
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        // The handlers receive this sink, so libtiff's messages are collected in m_tiffError.
        TIFFOpenOptionsSetErrorHandlerExtR(opts, &TiffSink::onError, this);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, &TiffSink::onWarning, this);
        m_tiff = TIFFClientOpenExt(m_file.fileName().toLocal8Bit().constData(), big ? "w8" : "w", &m_file, readProc,
                                   writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc, opts);
        TIFFOpenOptionsFree(opts);
        if (!m_tiff)
            return failed();
        const qsizetype rowBytes = qsizetype(width) * 3;
        // A width of 10000 gives 30000 bytes a row and 1048576 / 30000 = 34 rows a strip. A row
        // wider than 1 MiB still gets one row a strip, and a picture shorter than a strip gets one
        // strip.
        m_rowsPerStrip = int(std::max<qsizetype>(1, std::min<qsizetype>(height, kStripBytes / rowBytes)));
        const float resolution = float(dpi);
        const bool ok = TIFFSetField(m_tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width))
                        && TIFFSetField(m_tiff, TIFFTAG_IMAGELENGTH, uint32_t(height))
                        && TIFFSetField(m_tiff, TIFFTAG_BITSPERSAMPLE, 8)
                        && TIFFSetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, 3)
                        && TIFFSetField(m_tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB)
                        && TIFFSetField(m_tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
                        && TIFFSetField(m_tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT)
                        && TIFFSetField(m_tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW)
                        && TIFFSetField(m_tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL)
                        && TIFFSetField(m_tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(m_rowsPerStrip))
                        && TIFFSetField(m_tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH)
                        && TIFFSetField(m_tiff, TIFFTAG_XRESOLUTION, resolution)
                        && TIFFSetField(m_tiff, TIFFTAG_YRESOLUTION, resolution)
                        && TIFFSetField(m_tiff, TIFFTAG_SOFTWARE, "Vemo");
        if (!ok)
            return failed();
        try {
            // One strip's buffer, reused for every strip.
            m_strip.resize(size_t(rowBytes) * size_t(m_rowsPerStrip));
        } catch (const std::bad_alloc&) {
            return fail(QStringLiteral("内存不足！"));
        }
        return true;
    }

    bool write(const QRgb* rows, qsizetype stride, int count) override
    {
        // Rows beyond the declared height are refused before any of them is converted.
        if (!m_tiff || m_row + count > m_height)
            return fail(QString::fromUtf8(kWriteFailed));
        for (int i = 0; i < count; ++i) {
            const QRgb* in = reinterpret_cast<const QRgb*>(reinterpret_cast<const uchar*>(rows) + i * stride);
            uint8_t* out = m_strip.data() + size_t(m_inStrip) * size_t(m_width) * 3;
            for (int x = 0; x < m_width; ++x, out += 3) {
                // QRgb is 0xAARRGGBB: alpha is dropped, and red, green and blue come from bits 16,
                // 8 and 0.
                out[0] = uint8_t(in[x] >> 16);
                out[1] = uint8_t(in[x] >> 8);
                out[2] = uint8_t(in[x]);
            }
            ++m_row;
            // A strip is sent when it is full or at the last row, so the final strip may be
            // shorter. With 34 rows a strip and height 100, strips 0 and 1 hold 34 rows and strip
            // 2 holds 32; (m_row − 1) / 34 numbers them.
            if (++m_inStrip == m_rowsPerStrip || m_row == m_height) {
                const tmsize_t bytes = tmsize_t(m_inStrip) * m_width * 3;
                if (TIFFWriteEncodedStrip(m_tiff, uint32_t((m_row - 1) / m_rowsPerStrip), m_strip.data(), bytes) < 0)
                    return failed();
                m_inStrip = 0;
            }
        }
        return true;
    }

    bool finish() override
    {
        if (!m_tiff || m_row != m_height)
            return fail(QString::fromUtf8(kWriteFailed));
        // libtiff writes the directory and is closed before the commit, so only a complete file is
        // renamed into place.
        const bool written = TIFFWriteDirectory(m_tiff) != 0;
        TIFFClose(m_tiff);
        m_tiff = nullptr;
        // If writing failed, commit is skipped and the destructor discards the save file. If the
        // commit fails, QSaveFile leaves the target as it was.
        if (!written || !m_file.commit())
            return failed();
        return true;
    }

private:
    bool failed()
    {
        QString text = QString::fromUtf8(kWriteFailed);
        // libtiff's own message comes first; the file's error text is used only when libtiff
        // reported nothing.
        if (!m_tiffError.isEmpty())
            text += QLatin1Char(' ') + m_tiffError;
        else if (m_file.error() != QFileDevice::NoError)
            text += QLatin1Char(' ') + m_file.errorString();
        return fail(text);
    }

    static int onError(TIFF*, void* self, const char* module, const char* format, va_list args)
    {
        char text[512];
        // Messages longer than the buffer are cut to 511 characters.
        std::vsnprintf(text, sizeof text, format, args);
        auto* sink = static_cast<TiffSink*>(self);
        // Only the first error is kept; later ones are dropped.
        if (sink->m_tiffError.isEmpty())
            sink->m_tiffError = QString::fromLocal8Bit(module ? module : "") + QStringLiteral(": ")
                                + QString::fromLocal8Bit(text);
        return 1;
    }

    // Warnings are ignored.
    static int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

    QSaveFile m_file;
    TiffOptions m_options;
    TIFF* m_tiff = nullptr;
    std::vector<uint8_t> m_strip;
    int m_width = 0, m_height = 0;
    int m_rowsPerStrip = 1, m_inStrip = 0, m_row = 0;
    QString m_tiffError;
};

} // namespace

std::unique_ptr<RowSink> openTiff(const QString& path, const TiffOptions& options)
{
    // Nothing is opened here; begin() opens the file.
    return std::make_unique<TiffSink>(path, options);
}

} // namespace lenticular
