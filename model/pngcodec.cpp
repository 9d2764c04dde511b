#include "model/pngcodec.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "model/parallel.h"

namespace png {

namespace {

const char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
// A piece of at least this many filtered bytes is worth a thread of its own.
constexpr qint64 kMinPieceBytes = 1 << 20;

void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// Filters rows with "sub" into PNG byte order, each row led by its filter type.
void filterRows(const QRgb* rows, qsizetype stride, int count, int width, bool alpha, std::vector<uchar>& out)
{
    const int bpp = alpha ? 4 : 3;
    const size_t rowBytes = 1 + size_t(width) * bpp;
    out.resize(rowBytes * size_t(count));
    for (int y = 0; y < count; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(reinterpret_cast<const uchar*>(rows) + y * stride);
        uchar* o = out.data() + rowBytes * size_t(y);
        *o++ = 1;
        uchar pr = 0, pg = 0, pb = 0, pa = 0;
        for (int x = 0; x < width; ++x) {
            const QRgb p = in[x];
            const uchar r = uchar(p >> 16), g = uchar(p >> 8), b = uchar(p), a = uchar(p >> 24);
            *o++ = uchar(r - pr);
            *o++ = uchar(g - pg);
            *o++ = uchar(b - pb);
            if (alpha)
                *o++ = uchar(a - pa);
            pr = r, pg = g, pb = b, pa = a;
        }
    }
}

// One piece of the stream: raw deflate ending in a sync flush, so pieces
// made independently can follow each other.
struct Piece {
    std::vector<uchar> raw;
    QByteArray deflated;
    unsigned long adler = 1;
    qint64 length = 0;
    bool ok = false;
};

void deflatePiece(Piece& piece, int level)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    piece.adler = adler32(1, piece.raw.data(), uInt(piece.raw.size()));
    piece.deflated.resize(qsizetype(deflateBound(&z, uLong(piece.raw.size())) + 16));
    z.next_in = piece.raw.data();
    z.avail_in = uInt(piece.raw.size());
    z.next_out = reinterpret_cast<Bytef*>(piece.deflated.data());
    z.avail_out = uInt(piece.deflated.size());
    const int rc = deflate(&z, Z_SYNC_FLUSH);
    piece.ok = rc == Z_OK && z.avail_in == 0;
    piece.deflated.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    std::vector<uchar>().swap(piece.raw);
}

} // namespace

bool readHeader(const QByteArray& bytes, Header* header)
{
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    if (n < 8 + 8 + 13 || std::memcmp(p, kSignature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return false;
    const quint32 w = qFromBigEndian<quint32>(p + 16);
    const quint32 h = qFromBigEndian<quint32>(p + 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return false;
    *header = Header{QSize(int(w), int(h)), 0, 0};
    // The resolution chunk comes before the pixels when there is one.
    qsizetype at = 8;
    while (at + 8 <= n) {
        const quint32 length = qFromBigEndian<quint32>(p + at);
        const char* type = p + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "pHYs", 4) == 0 && length == 9 && at + 8 + 9 <= n && p[at + 16] == 1) {
            header->dotsPerMeterX = int(qFromBigEndian<quint32>(p + at + 8));
            header->dotsPerMeterY = int(qFromBigEndian<quint32>(p + at + 12));
            break;
        }
        if (length > quint32(n))
            break;
        at += 12 + qsizetype(length);
    }
    return true;
}

Writer::Writer(QIODevice* device, int level, int workers) : m_device(device), m_level(level), m_workers(workers) {}
Writer::~Writer() = default;

bool Writer::chunk(const char* type, const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size() + 12);
    putU32(out, quint32(data.size()));
    out.append(type, 4);
    out.append(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    putU32(out, quint32(crc));
    if (m_ok && m_device->write(out) != out.size())
        m_ok = false;
    return m_ok;
}

bool Writer::begin(int width, int height, bool alpha, int dotsPerMeterX, int dotsPerMeterY)
{
    m_ok = width > 0 && height > 0;
    m_width = width;
    m_height = height;
    m_alpha = alpha;
    m_next = 0;
    m_adler = 1;
    if (!m_ok || m_device->write(kSignature, 8) != 8)
        return m_ok = false;
    QByteArray ihdr;
    putU32(ihdr, quint32(width));
    putU32(ihdr, quint32(height));
    ihdr.append(char(8));                     // bits per channel
    ihdr.append(char(alpha ? 6 : 2));         // RGBA or RGB
    ihdr.append(3, '\0');                     // deflate, adaptive filtering, no interlace
    chunk("IHDR", ihdr);
    if (dotsPerMeterX > 0 && dotsPerMeterY > 0) {
        QByteArray phys;
        putU32(phys, quint32(dotsPerMeterX));
        putU32(phys, quint32(dotsPerMeterY));
        phys.append(char(1));
        chunk("pHYs", phys);
    }
    if (m_srgb)
        chunk("sRGB", QByteArray(1, '\0'));   // rendering intent: perceptual
    // The zlib header; the level bits only hint, "fastest" for level 1.
    QByteArray head;
    head.append(char(0x78));
    head.append(char(m_level <= 1 ? 0x01 : m_level < 6 ? 0x5E : 0x9C));
    return chunk("IDAT", head);
}

bool Writer::write(const QRgb* rows, qsizetype stride, int count)
{
    if (!m_ok || count < 0 || m_next + count > m_height)
        return m_ok = false;
    if (count == 0)
        return true;
    const qint64 rowBytes = 1 + qint64(m_width) * (m_alpha ? 4 : 3);
    const int workers = int(std::clamp<qint64>(rowBytes * count / kMinPieceBytes, 1, m_workers > 0 ? m_workers : parallel::workers()));
    const int rowsPerPiece = (count + workers - 1) / workers;
    std::vector<Piece> pieces(size_t((count + rowsPerPiece - 1) / rowsPerPiece));
    const bool made = parallel::forEach(int(pieces.size()), [&](int i) {
        const int y0 = i * rowsPerPiece;
        const int n = std::min(rowsPerPiece, count - y0);
        const QRgb* first = reinterpret_cast<const QRgb*>(reinterpret_cast<const uchar*>(rows) + y0 * stride);
        Piece& piece = pieces[size_t(i)];
        filterRows(first, stride, n, m_width, m_alpha, piece.raw);
        piece.length = qint64(piece.raw.size());
        deflatePiece(piece, m_level);
    });
    if (!made)
        return m_ok = false;
    for (const Piece& piece : pieces) {
        if (!piece.ok || !chunk("IDAT", piece.deflated))
            return m_ok = false;
        m_adler = adler32_combine(m_adler, piece.adler, z_off_t(piece.length));
    }
    m_next += count;
    return m_ok;
}

bool Writer::finish()
{
    if (!m_ok || m_next != m_height)
        return m_ok = false;
    // The last, empty block of the deflate stream, then the checksum.
    z_stream z{};
    if (deflateInit2(&z, m_level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return m_ok = false;
    uchar tail[64];
    z.next_out = tail;
    z.avail_out = sizeof tail;
    const int rc = deflate(&z, Z_FINISH);
    const qsizetype n = qsizetype(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        return m_ok = false;
    QByteArray end(reinterpret_cast<const char*>(tail), n);
    putU32(end, quint32(m_adler));
    return chunk("IDAT", end) && chunk("IEND", {});
}

QByteArray encode(const QImage& image, int level, int workers, bool srgb)
{
    if (image.isNull())
        return {};
    QImage argb = image;
    if (argb.format() != QImage::Format_ARGB32 && argb.format() != QImage::Format_RGB32)
        argb = argb.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return {};
    bool alpha = argb.format() == QImage::Format_ARGB32;
    if (alpha) {
        alpha = false;
        for (int y = 0; y < argb.height() && !alpha; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                if (qAlpha(row[x]) != 0xFF) {
                    alpha = true;
                    break;
                }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Writer writer(&buffer, level, workers);
    if (srgb)
        writer.markSrgb();
    try {
        if (!writer.begin(argb.width(), argb.height(), alpha, argb.dotsPerMeterX(), argb.dotsPerMeterY())
            || !writer.write(reinterpret_cast<const QRgb*>(argb.constBits()), argb.bytesPerLine(), argb.height())
            || !writer.finish())
            return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    return bytes;
}

} // namespace png
