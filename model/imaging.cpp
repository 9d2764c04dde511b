#include "model/imaging.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <new>

#include "colour/workingspace.h"
#include "model/atomicfile.h"
#include "model/imageheader.h"
#include "model/pixelbudget.h"
#include "model/pngchunks.h"
#include "model/pngdecoder.h"

namespace img {

namespace {
constexpr double kInchesPerMeter = 39.37007874015748;

// Tells a decode that failed for lack of memory from one that met bad data:
// the header gave a plausible size, yet an image of that size cannot be made.
bool failedForMemory(QImageReader& reader)
{
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return false;
    QImage probe(size, QImage::Format_ARGB32);
    return probe.isNull();
}

// The picture marked as sRGB, so that Qt's PNG and JPEG writers embed the
// profile. For 32-bit pictures a second header over the same pixels: a
// shared picture would otherwise be copied whole to change its colour space.
QImage taggedSrgb(const QImage& image)
{
    QImage tagged;
    if (image.depth() == 32) {
        tagged = QImage(const_cast<uchar*>(image.constBits()), image.width(), image.height(), image.bytesPerLine(),
                        image.format());
        tagged.setDotsPerMeterX(image.dotsPerMeterX());
        tagged.setDotsPerMeterY(image.dotsPerMeterY());
    } else {
        tagged = image;
    }
    colour::tagSrgb(tagged);
    return tagged;
}

// The header's claim against the budget, before a single row is decoded:
// a few hundred bytes may claim gigabytes (and a truncated file is filled
// out to its full claimed size by the decoder).
bool admitted(QIODevice* device, DecodeReport* report)
{
    const imageheader::Info header = imageheader::read(device);
    report->claimed = header.size;
    if (!header.valid())
        return true;   // the decoder says what is wrong with the file
    const qint64 peak = pixelbudget::decodePeakBytes(header.size, header.decodedAs);
    if (device->size() < header.fewestBytes && peak > pixelbudget::kShortFileBytes) {
        report->tooShort = true;
        return false;
    }
    if (peak <= pixelbudget::bytes())
        return true;
    report->outOfMemory = report->overBudget = true;
    return false;
}

QImage decodeAsIs(QIODevice* device, DecodeReport* report)
{
    DecodeReport ignored;
    if (!report)
        report = &ignored;
    *report = {};
    if (!admitted(device, report))
        return {};
    QImageReader reader(device);
    // Projects hold print-sized pictures: the reader's default limit is far
    // too small. The budget stands in for it, also for formats whose header
    // gave no size.
    reader.setAllocationLimit(int(std::max<qint64>(1, pixelbudget::bytes() >> 20)));
    QImage image;
    try {
        image = reader.read();
    } catch (const std::bad_alloc&) {
        report->outOfMemory = true;
        return {};
    }
    if (image.isNull())
        report->outOfMemory = failedForMemory(reader);
    return image;
}

QImage decode(QIODevice* device, DecodeReport* report)
{
    QImage image = decodeAsIs(device, report);
    if (image.isNull())
        return {};
    // RGB32 becomes ARGB32 in place, so a JPEG never holds two copies.
    if (image.format() != QImage::Format_ARGB32)
        image = std::move(image).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() && report)
        report->outOfMemory = true;
    // Pictures in memory are all sRGB and carry no colour space of their
    // own: a file's profile is converted from on import, and writers say
    // sRGB. A tag left on would only make equal pictures compare unequal.
    image.setColorSpace(QColorSpace());
    return image;
}

// The PNGs our own reader takes skip Qt's; it hands every other one, and
// every one it finds damaged, to Qt's reader, which refuses as it always has.
bool decodeOwnPng(const QByteArray& bytes, QImage* image, DecodeReport* report, int workers)
{
    QImage decoded;
    switch (png::decode(bytes, &decoded, pixelbudget::bytes(), workers)) {
    case png::Decoded::NotMine:
        return false;
    case png::Decoded::NoMemory:
        report->outOfMemory = true;
        *image = {};
        return true;
    case png::Decoded::Done:
        break;
    }
    // Its RGB pictures are opaque ARGB already.
    if (decoded.format() == QImage::Format_RGB32)
        decoded.reinterpretAsFormat(QImage::Format_ARGB32);
    if (decoded.format() != QImage::Format_ARGB32)
        decoded = std::move(decoded).convertToFormat(QImage::Format_ARGB32);
    if (decoded.isNull())
        report->outOfMemory = true;
    decoded.setColorSpace(QColorSpace());
    *image = std::move(decoded);
    return true;
}

bool looksLikePng(const QByteArray& head) { return head.startsWith(QByteArray::fromRawData(png::kSignature, 8)); }

// Every decode of a whole picture: the header check first, as for any
// decoder, then our own PNG reader where it applies, else Qt's.
QImage decodeData(const QByteArray& bytes, DecodeReport* report, int workers)
{
    DecodeReport ignored;
    if (!report)
        report = &ignored;
    *report = {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (looksLikePng(bytes)) {
        if (!admitted(&buffer, report))
            return {};
        QImage image;
        if (decodeOwnPng(bytes, &image, report, workers))
            return image;
        buffer.seek(0);
    }
    return decode(&buffer, report);
}
} // namespace

QImage create(int w, int h)
{
    if (w <= 0 || h <= 0)
        return {};
    QImage image(w, h, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    image.fill(0);
    return image;
}

namespace {
QImage decodeFileWith(const QString& path, DecodeReport* report, QImage (*how)(QIODevice*, DecodeReport*))
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (report)
            *report = {};
        return {};
    }
    return how(&file, report);
}
} // namespace

QImage decodeFile(const QString& path, DecodeReport* report)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && looksLikePng(file.peek(8))) {
        try {
            return decodeData(file.readAll(), report, 1);
        } catch (const std::bad_alloc&) {
            if (report) {
                *report = {};
                report->outOfMemory = true;
            }
            return {};
        }
    }
    return decodeFileWith(path, report, decode);
}

QImage decodeFileAsIs(const QString& path, DecodeReport* report) { return decodeFileWith(path, report, decodeAsIs); }

QImage decodeBytes(const QByteArray& bytes, DecodeReport* report, int workers)
{
    return decodeData(bytes, report, workers);
}

QImage decodeGreyBytes(const QByteArray& bytes, DecodeReport* report)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage image = decodeAsIs(&buffer, report);
    if (image.format() != QImage::Format_Grayscale8 && image.format() != QImage::Format_Grayscale16)
        return {};
    return image;
}

namespace {
// The older calls tell only whether memory was the reason.
template <typename Source>
QImage tellingMemory(QImage (*how)(const Source&, DecodeReport*), const Source& source, bool* outOfMemory)
{
    DecodeReport report;
    QImage image = how(source, &report);
    if (outOfMemory)
        *outOfMemory = report.outOfMemory;
    return image;
}
} // namespace

QImage decodeFile(const QString& path, bool* outOfMemory) { return tellingMemory(decodeFile, path, outOfMemory); }
QImage decodeBytes(const QByteArray& bytes, bool* outOfMemory, int workers)
{
    DecodeReport report;
    QImage image = decodeBytes(bytes, &report, workers);
    if (outOfMemory)
        *outOfMemory = report.outOfMemory;
    return image;
}
QImage decodeGreyBytes(const QByteArray& bytes, bool* outOfMemory)
{
    return tellingMemory(decodeGreyBytes, bytes, outOfMemory);
}

bool encode(const QImage& image, QIODevice* device, const QByteArray& mimeType, int quality)
{
    if (image.isNull() || !device)
        return false;
    const QByteArray format = mimeType == "image/png"  ? QByteArray("png")
                              : mimeType == "image/jpeg" ? QByteArray("jpeg")
                              : mimeType == "image/bmp"  ? QByteArray("bmp")
                                                         : QByteArray();
    if (format.isEmpty() || !QImageWriter::supportedMimeTypes().contains(mimeType))
        return false;
    QImageWriter writer(device, format);
    if (quality >= 0)
        writer.setQuality(quality);
    // JPEG has no alpha: composite over black as the described system does.
    if (format == "jpeg" && image.hasAlphaChannel()) {
        QImage opaque = image.convertToFormat(QImage::Format_RGB32);
        colour::tagSrgb(opaque);
        return writer.write(opaque);
    }
    return writer.write(taggedSrgb(image));
}

bool encodeFile(const QImage& image, const QString& path, const QByteArray& mimeType, int quality)
{
    return writeAtomically(path, [&](QIODevice* file) { return encode(image, file, mimeType, quality); });
}

double dpiX(const QImage& image) { return image.dotsPerMeterX() / kInchesPerMeter; }
double dpiY(const QImage& image) { return image.dotsPerMeterY() / kInchesPerMeter; }

void setDpi(QImage& image, double x, double y)
{
    image.setDotsPerMeterX(int(std::lround(x * kInchesPerMeter)));
    image.setDotsPerMeterY(int(std::lround(y * kInchesPerMeter)));
}

QImage copyRect(const QImage& image, const QRect& rect)
{
    QImage out = image.copy(rect.intersected(image.rect()));
    if (!out.isNull() && out.format() != QImage::Format_ARGB32)
        out = out.convertToFormat(QImage::Format_ARGB32);
    return out;
}

QRgb pixelAt(const QImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0xFF000000u;
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

QPainterPath cardinalSpline(const QVector<QPointF>& p, bool closed, double tension)
{
    QPainterPath path;
    const int n = p.size();
    if (n == 0)
        return path;
    path.moveTo(p[0]);
    if (n == 1)
        return path;
    const double k = tension / 3.0;
    auto at = [&](int i) {
        if (closed)
            return p[((i % n) + n) % n];
        return p[qBound(0, i, n - 1)];
    };
    const int segments = closed ? n : n - 1;
    for (int i = 0; i < segments; ++i) {
        const QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        path.cubicTo(p1 + k * (p2 - p0), p2 - k * (p3 - p1), p2);
    }
    if (closed)
        path.closeSubpath();
    return path;
}

Surface::Surface(QPaintDevice* device, Unit unit) : m_device(device)
{
    if (device && !(device->devType() == QInternal::Image && static_cast<QImage*>(device)->isNull()))
        m_painter.begin(device);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    setPageUnit(unit);
}

void Surface::setPageUnit(Unit unit)
{
    m_unit = unit;
    if (!m_painter.isActive())
        return;
    m_painter.resetTransform();
    if (unit == Inch) {
        double sx = m_device->logicalDpiX(), sy = m_device->logicalDpiY();
        if (m_device->devType() == QInternal::Image) {
            const auto* image = static_cast<const QImage*>(m_device);
            sx = dpiX(*image);
            sy = dpiY(*image);
        }
        m_painter.scale(sx, sy);
    }
}

QPen Surface::pen(QRgb argb, double width) const
{
    QPen p{QColor::fromRgba(argb)};
    p.setWidthF(width);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

void Surface::clear(QRgb argb)
{
    if (!m_painter.isActive())
        return;
    m_painter.save();
    m_painter.resetTransform();
    m_painter.setCompositionMode(QPainter::CompositionMode_Source);
    m_painter.fillRect(QRect(0, 0, m_device->width(), m_device->height()), QColor::fromRgba(argb));
    m_painter.restore();
}

void Surface::drawImage(const QImage& image, const QRectF& dst)
{
    if (!image.isNull())
        m_painter.drawImage(dst, image);
}

void Surface::drawImage(const QImage& image, const QRectF& dst, const QRectF& src)
{
    if (!image.isNull())
        m_painter.drawImage(dst, image, src);
}

void Surface::drawImageAt(const QImage& image, const QPointF& topLeft)
{
    if (image.isNull())
        return;
    // Natural size in the surface's current unit.
    double w = image.width(), h = image.height();
    if (m_unit == Inch) {
        w /= dpiX(image);
        h /= dpiY(image);
    }
    m_painter.drawImage(QRectF(topLeft, QSizeF(w, h)), image);
}

void Surface::drawImageParallelogram(const QImage& image, const QPointF& tl, const QPointF& tr, const QPointF& bl)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return;
    const QPointF ux = (tr - tl) / image.width();
    const QPointF uy = (bl - tl) / image.height();
    const QTransform map(ux.x(), ux.y(), uy.x(), uy.y(), tl.x(), tl.y());
    m_painter.save();
    m_painter.setTransform(map, true);
    m_painter.drawImage(QPointF(0, 0), image);
    m_painter.restore();
}

void Surface::drawLine(const QPointF& a, const QPointF& b, QRgb argb, double width)
{
    m_painter.setPen(pen(argb, width));
    m_painter.drawLine(a, b);
}

void Surface::drawRect(const QRectF& r, QRgb argb, double width)
{
    m_painter.setPen(pen(argb, width));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(r);
}

void Surface::drawEllipse(const QRectF& r, QRgb argb, double width)
{
    m_painter.setPen(pen(argb, width));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(r);
}

void Surface::drawCurve(const QVector<QPointF>& pts, bool closed, QRgb argb, double width)
{
    m_painter.setPen(pen(argb, width));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(cardinalSpline(pts, closed));
}

void Surface::drawBezier(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p1, QRgb argb, double width)
{
    QPainterPath path(p0);
    path.cubicTo(c1, c2, p1);
    m_painter.setPen(pen(argb, width));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(path);
}

void Surface::fillRect(const QRectF& r, const QBrush& brush) { m_painter.fillRect(r, brush); }

void Surface::fillEllipse(const QRectF& r, const QBrush& brush)
{
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(brush);
    m_painter.drawEllipse(r);
}

void Surface::fillClosedCurve(const QVector<QPointF>& pts, const QBrush& brush)
{
    m_painter.fillPath(cardinalSpline(pts, true), brush);
}

void Surface::drawText(const QString& text, const QString& family, double pointSize, const QPointF& pos, QRgb argb)
{
    QFont font(family);
    if (!QFontDatabase::families().contains(family))
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    m_painter.setFont(font);
    m_painter.setPen(QColor::fromRgba(argb));
    const QFontMetricsF metrics(font, m_device);
    m_painter.drawText(pos + QPointF(0, metrics.ascent()), text);
}

} // namespace img
