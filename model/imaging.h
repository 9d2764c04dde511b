#pragma once
// The imaging layer every other part draws through: ARGB bitmaps with a
// resolution, decoding and encoding, and a drawing surface whose page unit
// may be the inch. Bitmaps are QImage in Format_ARGB32, so a row is exactly
// 4 x width bytes in the order B, G, R, A.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class QIODevice;

namespace img {

// A w x h bitmap, all pixels 0. A null image means memory ran out (or the
// size was not positive).
QImage create(int w, int h);

// How a decode went, beyond the picture it made.
struct DecodeReport {
    QSize claimed;             // the size the header gave; empty when it gave none
    bool outOfMemory = false;  // the pixels could not be had (as opposed to bad data)
    bool overBudget = false;   // refused from the header: its decode would not fit the pixel budget
    bool tooShort = false;     // refused from the header: the file cannot hold the large picture it claims
};

// Decodes any supported file or byte block and converts it to ARGB32. The
// header's claim is weighed against the pixel budget first, counting the
// decode's real peak: a picture that would not fit is refused undecoded.
// On failure the image is null and the report tells why.
QImage decodeFile(const QString& path, DecodeReport* report);
// workers: threads one big PNG's rows may be undone on (see png::decode).
QImage decodeBytes(const QByteArray& bytes, DecodeReport* report, int workers = 1);
// Decodes a grey picture keeping its depth: 8-bit grey or 16-bit grey.
// Null (not out of memory) when the data is not a grey picture.
QImage decodeGreyBytes(const QByteArray& bytes, DecodeReport* report);
// Decodes keeping the decoder's own format (grey, 16-bit and paletted pictures stay so).
QImage decodeFileAsIs(const QString& path, DecodeReport* report);
// The same, telling only whether memory was the reason.
QImage decodeFile(const QString& path, bool* outOfMemory = nullptr);
QImage decodeBytes(const QByteArray& bytes, bool* outOfMemory = nullptr, int workers = 1);
QImage decodeGreyBytes(const QByteArray& bytes, bool* outOfMemory = nullptr);

// Encodes through the writer registered for a MIME type ("image/png",
// "image/jpeg", "image/bmp"). quality < 0 leaves the encoder's default.
bool encode(const QImage& image, QIODevice* device, const QByteArray& mimeType, int quality = -1);
bool encodeFile(const QImage& image, const QString& path, const QByteArray& mimeType, int quality = -1);

double dpiX(const QImage& image);
double dpiY(const QImage& image);
void setDpi(QImage& image, double dpiX, double dpiY);

// A new ARGB bitmap holding the part of the image inside rect (clipped),
// with the source's resolution.
QImage copyRect(const QImage& image, const QRect& rect);

// One pixel as 0xAARRGGBB; a read outside the bitmap gives opaque black.
QRgb pixelAt(const QImage& image, int x, int y);

// Cardinal spline through the points with the given tension, as Bezier
// segments. Tension 0.5 is the curve every contour and outline uses.
QPainterPath cardinalSpline(const QVector<QPointF>& points, bool closed, double tension = 0.5);

// A painter on a paint device whose coordinates are pixels or inches.
class Surface {
public:
    enum Unit { Pixel, Inch };
    explicit Surface(QPaintDevice* device, Unit unit = Pixel);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    void setPageUnit(Unit unit);
    Unit pageUnit() const { return m_unit; }
    QPainter& painter() { return m_painter; }
    bool isActive() const { return m_painter.isActive(); }

    void clear(QRgb argb);
    void drawImage(const QImage& image, const QRectF& dst);
    void drawImage(const QImage& image, const QRectF& dst, const QRectF& src);
    // Natural size: the image's resolution against the surface's.
    void drawImageAt(const QImage& image, const QPointF& topLeft);
    // Into the parallelogram of three points: top-left, top-right, bottom-left.
    void drawImageParallelogram(const QImage& image, const QPointF& tl, const QPointF& tr, const QPointF& bl);

    void drawLine(const QPointF& a, const QPointF& b, QRgb argb, double width = 1);
    void drawRect(const QRectF& r, QRgb argb, double width = 1);
    void drawEllipse(const QRectF& r, QRgb argb, double width = 1);
    void drawCurve(const QVector<QPointF>& pts, bool closed, QRgb argb, double width = 1);
    void drawBezier(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p1, QRgb argb, double width = 1);
    void fillRect(const QRectF& r, const QBrush& brush);
    void fillEllipse(const QRectF& r, const QBrush& brush);
    void fillClosedCurve(const QVector<QPointF>& pts, const QBrush& brush);
    // Text with its top-left at pos; an unknown family falls back to sans-serif.
    void drawText(const QString& text, const QString& family, double pointSize, const QPointF& pos, QRgb argb);

private:
    QPen pen(QRgb argb, double width) const;
    QPainter m_painter;
    QPaintDevice* m_device;
    Unit m_unit = Pixel;
};

} // namespace img
