/*
 * Streams a 24-bit uncompressed BMP band by band. begin writes the 54-byte header and sets the row
 * geometry. Each write turns a band of QRgb rows into padded BGR rows and seeks to where they
 * belong in the bottom-up file. Bands must arrive top first and in order, since m_row counts rows
 * written from the top. finish commits only when every row has arrived, and openBmp hands the sink
 * out behind RowSink.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "model/rowsink.h"
#include "model/atomicfile.h"

namespace lenticular {

namespace {

// A 14-byte file header followed by a 40-byte info header; pixel data starts right after them, at
// byte 54.
constexpr qint64 kHeaderBytes = 14 + 40;

void put16(uchar* p, uint16_t v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
}

void put32(uchar* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uchar(v >> (8 * i));
}

class BmpSink : public RowSink {
public:
    explicit BmpSink(const QString& path)
        : m_file(path)
    {
    }

    bool begin(int width, int height, double dpi) override
    {
        m_width = width;
        m_height = height;
        // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
        m_stride = (qint64(width) * 3 + 3) / 4 * 4;
        const qint64 fileBytes = kHeaderBytes + m_stride * height;
        if (width <= 0 || height <= 0)
            return fail(QString::fromUtf8(kWriteFailed));
        // Sizes and offsets of a BMP file are 32-bit.
        if (fileBytes > qint64(UINT32_MAX))
            return fail(QString::fromUtf8(kTooLargeForBmp));
        if (!m_file.open(QIODevice::WriteOnly))
            return failed();
        uchar header[kHeaderBytes] = {};
        header[0] = 'B';
        header[1] = 'M';
        put32(header + 2, uint32_t(fileBytes));
        put32(header + 10, uint32_t(kHeaderBytes));
        put32(header + 14, 40);
        put32(header + 18, uint32_t(width));
        put32(header + 22, uint32_t(height));   // positive: rows stored bottom-up
        put16(header + 26, 1);
        put16(header + 28, 24);
        put32(header + 34, uint32_t(m_stride * height));
        // Resolution is stored in pixels per metre: 300 dpi gives round(300 / 0.0254) = 11811.
        const uint32_t perMetre = uint32_t(std::lround(dpi / 0.0254));
        put32(header + 38, perMetre);
        put32(header + 42, perMetre);
        if (m_file.write(reinterpret_cast<const char*>(header), kHeaderBytes) != kHeaderBytes)
            return failed();
        return true;
    }

    bool write(const QRgb* rows, qsizetype stride, int count) override
    {
        if (count <= 0)
            return true;
        if (m_row + count > m_height)
            return fail(QString::fromUtf8(kWriteFailed));
        // The band's rows are one run of the bottom-up file, last row first.
        try {
            // Zero-filled, so the padding bytes past width * 3 in each row go out as zeros.
            m_buffer.assign(size_t(m_stride) * size_t(count), 0);
        } catch (const std::bad_alloc&) {
            return fail(QStringLiteral("内存不足！"));
        }
        for (int i = 0; i < count; ++i) {
            const QRgb* in = reinterpret_cast<const QRgb*>(reinterpret_cast<const uchar*>(rows) + i * stride);
            uchar* out = m_buffer.data() + size_t(count - 1 - i) * size_t(m_stride);
            for (int x = 0; x < m_width; ++x, out += 3) {
                // QRgb holds 0xAARRGGBB, so its low byte is blue: bytes are written blue, green,
                // red, and alpha is dropped.
                out[0] = uchar(in[x]);
                out[1] = uchar(in[x] >> 8);
                out[2] = uchar(in[x] >> 16);
            }
        }
        // With height 10, 4 rows already written and a band of 3, the band fills file rows 3 to 5
        // counted from the bottom, so it starts at 54 + 3 * stride.
        const qint64 at = kHeaderBytes + qint64(m_height - m_row - count) * m_stride;
        if (!m_file.seek(at) || m_file.write(reinterpret_cast<const char*>(m_buffer.data()), qint64(m_buffer.size()))
                                    != qint64(m_buffer.size()))
            return failed();
        m_row += count;
        return true;
    }

    bool finish() override
    {
        // A short image is refused here, so commit is never reached with rows missing.
        if (m_row != m_height)
            return fail(QString::fromUtf8(kWriteFailed));
        if (!m_file.commit())
            return failed();
        return true;
    }

private:
    // Reports the generic write failure, adding the file's own error text when it has one.
    bool failed()
    {
        QString text = QString::fromUtf8(kWriteFailed);
        if (m_file.error() != QFileDevice::NoError)
            text += QLatin1Char(' ') + m_file.errorString();
        return fail(text);
    }

    AtomicFile m_file;
    std::vector<uchar> m_buffer;
    qint64 m_stride = 0;
    int m_width = 0, m_height = 0, m_row = 0;
};

} // namespace

std::unique_ptr<RowSink> openBmp(const QString& path)
{
    return std::make_unique<BmpSink>(path);
}

} // namespace lenticular
