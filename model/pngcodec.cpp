#include "model/pngcodec.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include "model/deflatepiece.h"
#include "base/parallel.h"
#include "model/pngchunks.h"

namespace png {

namespace {


void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// Writes one row's channel bytes minus those of the pixel given by prev
// (the one to the left for "sub", the one above for "up").
template <typename Prev>
void filterRow(const QRgb* in, int width, bool alpha, uchar* o, Prev prev)
{
    for (int x = 0; x < width; ++x) {
        const QRgb p = in[x], q = prev(x);
        *o++ = uchar(qRed(p) - qRed(q));
        *o++ = uchar(qGreen(p) - qGreen(q));
        *o++ = uchar(qBlue(p) - qBlue(q));
        if (alpha)
            *o++ = uchar(qAlpha(p) - qAlpha(q));
    }
}

// libpng's measure of how well a filter does, the sum of the filtered bytes
// read as signed, taken on every eighth pixel: enough to choose by.
unsigned sampledCost(QRgb p, QRgb q, bool alpha)
{
    auto c = [](int v) { return unsigned(std::abs(int(static_cast<signed char>(uchar(v))))); };
    return c(qRed(p) - qRed(q)) + c(qGreen(p) - qGreen(q)) + c(qBlue(p) - qBlue(q)) + (alpha ? c(qAlpha(p) - qAlpha(q)) : 0);
}

// Filters rows into PNG byte order, each row led by its filter type: "sub",
// or "up" where that does better. Drawn pictures whose rows repeat then
// deflate well at libdeflate's fastest level, which seldom looks a row back.
// above: whether the row before the first may be read.
void filterRows(const QRgb* rows, qsizetype stride, int count, int width, bool alpha, bool above, std::vector<uchar>& out)
{
    const size_t rowBytes = 1 + size_t(width) * (alpha ? 4 : 3);
    out.resize(rowBytes * size_t(count));
    auto row = [&](int y) { return reinterpret_cast<const QRgb*>(reinterpret_cast<const uchar*>(rows) + qsizetype(y) * stride); };
    for (int y = 0; y < count; ++y) {
        const QRgb* in = row(y);
        const QRgb* over = y > 0 || above ? row(y - 1) : nullptr;
        uchar* o = out.data() + rowBytes * size_t(y);
        unsigned sub = 0, up = 0;
        for (int x = 0; over && x < width; x += 8) {
            sub += sampledCost(in[x], x > 0 ? in[x - 1] : 0u, alpha);
            up += sampledCost(in[x], over[x], alpha);
        }
        if (over && up < sub) {
            o[0] = 2;
            filterRow(in, width, alpha, o + 1, [&](int x) { return over[x]; });
        } else {
            o[0] = 1;
            filterRow(in, width, alpha, o + 1, [&](int x) { return x > 0 ? in[x - 1] : 0u; });
        }
    }
}

// Rows deflated together: about one piece of the stream, so that rows are
// filtered into a buffer that stays in the cache and pieces are joinable fast.
int rowsPerPiece(int width, bool alpha)
{
    const size_t rowBytes = 1 + size_t(width) * (alpha ? 4 : 3);
    return int(std::max<size_t>(1, deflatepiece::kPieceBytes / rowBytes));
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
    return chunk(type, std::vector<const QByteArray*>{&data});
}

// One chunk whose data is the parts one after another, written as they are.
bool Writer::chunk(const char* type, const std::vector<const QByteArray*>& parts)
{
    qint64 length = 0;
    quint32 crc = libdeflate_crc32(0, type, 4);
    for (const QByteArray* part : parts) {
        length += part->size();
        crc = libdeflate_crc32(crc, part->constData(), size_t(part->size()));
    }
    if (length > 0x7FFFFFFF)
        return m_ok = false;
    QByteArray head;
    putU32(head, quint32(length));
    head.append(type, 4);
    QByteArray tail;
    putU32(tail, crc);
    if (m_ok && m_device->write(head) != head.size())
        m_ok = false;
    for (const QByteArray* part : parts)
        if (m_ok && m_device->write(*part) != part->size())
            m_ok = false;
    if (m_ok && m_device->write(tail) != tail.size())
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
    // The zlib header, written with the first rows; the level bits only
    // hint, "fastest" for level 1.
    m_streamHead = QByteArray(1, char(0x78)) + char(m_level <= 1 ? 0x01 : m_level < 6 ? 0x5E : 0x9C);
    return m_ok;
}

bool Writer::write(const QRgb* rows, qsizetype stride, int count)
{
    if (!m_ok || count < 0 || m_next + count > m_height)
        return m_ok = false;
    if (count == 0)
        return true;
    const int perPiece = rowsPerPiece(m_width, m_alpha);
    struct Piece {
        QByteArray deflated;
        quint32 adler = 1;
        qint64 length = 0;
        bool ok = false;
    };
    std::vector<Piece> pieces(size_t((count + perPiece - 1) / perPiece));
    const bool made = parallel::forEach(int(pieces.size()), [&](int i) {
        const int y0 = i * perPiece;
        const int n = std::min(perPiece, count - y0);
        const QRgb* first = reinterpret_cast<const QRgb*>(reinterpret_cast<const uchar*>(rows) + y0 * stride);
        thread_local std::vector<uchar> raw;
        filterRows(first, stride, n, m_width, m_alpha, i > 0, raw);
        Piece& piece = pieces[size_t(i)];
        piece.length = qint64(raw.size());
        piece.adler = libdeflate_adler32(1, raw.data(), raw.size());
        piece.ok = deflatepiece::append(raw.data(), raw.size(), m_level, &piece.deflated);
    }, m_workers);
    if (!made)
        return m_ok = false;
    // One IDAT chunk a call, so that a picture written whole (as every
    // picture in a project is) is one chunk a reader takes without copying.
    std::vector<const QByteArray*> parts{&m_streamHead};
    for (const Piece& piece : pieces) {
        if (!piece.ok)
            return m_ok = false;
        parts.push_back(&piece.deflated);
        m_adler = adler32_combine(m_adler, piece.adler, z_off_t(piece.length));
    }
    m_next += count;
    QByteArray end;
    if (m_next == m_height) {
        end.append(deflatepiece::kLastBlock, sizeof deflatepiece::kLastBlock);
        putU32(end, quint32(m_adler));
        parts.push_back(&end);
    }
    chunk("IDAT", parts);
    m_streamHead.clear();
    return m_ok;
}

bool Writer::finish()
{
    if (!m_ok || m_next != m_height)
        return m_ok = false;
    return chunk("IEND", QByteArray());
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
        const int width = argb.width();
        for (int y = 0; y < argb.height() && !alpha; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            QRgb all = 0xFF000000u;
            for (int x = 0; x < width; ++x)
                all &= row[x];
            alpha = (all >> 24) != 0xFF;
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
