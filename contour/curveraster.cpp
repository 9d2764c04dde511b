#include "contour/curveraster.h"

#include <QPainterPath>
#include <QRectF>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/imaging.h"

namespace raster {

namespace {

// Coordinates beyond this are equally "far outside"; holding them here
// keeps every sum and product of two coordinates well inside int range.
constexpr double kFar = 1.0e8;
// A flattened curve stays within this many pixels of the true curve.
constexpr double kTolerance = 0.1;
// Bisections of one Bezier segment; enough to reach kTolerance from kFar.
constexpr int kMaxDepth = 40;

int64_t roundToPixel(double v)
{
    return int64_t(std::floor(std::clamp(v, -kFar, kFar) + 0.5));
}

void flattenCubic(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3, const QRectF& keep,
                  int depth, std::vector<QPointF>& out)
{
    const double minX = std::min({p0.x(), c1.x(), c2.x(), p3.x()});
    const double maxX = std::max({p0.x(), c1.x(), c2.x(), p3.x()});
    const double minY = std::min({p0.y(), c1.y(), c2.y(), p3.y()});
    const double maxY = std::max({p0.y(), c1.y(), c2.y(), p3.y()});
    // The curve lies in the hull of its control points, and so does its
    // chord: a piece whose hull misses the kept area may become its chord
    // without changing any pixel inside it, for strokes and fills alike.
    const bool outside = maxX < keep.left() || minX > keep.right() || maxY < keep.top() || minY > keep.bottom();
    const QPointF d1 = c1 - (2 * p0 + p3) / 3.0;
    const QPointF d2 = c2 - (p0 + 2 * p3) / 3.0;
    const double deviation = std::max(QPointF::dotProduct(d1, d1), QPointF::dotProduct(d2, d2));
    if (outside || depth >= kMaxDepth || deviation <= kTolerance * kTolerance) {
        out.push_back(p3);
        return;
    }
    const QPointF a = (p0 + c1) / 2, b = (c1 + c2) / 2, c = (c2 + p3) / 2;
    const QPointF ab = (a + b) / 2, bc = (b + c) / 2;
    const QPointF mid = (ab + bc) / 2;
    flattenCubic(p0, a, ab, mid, keep, depth + 1, out);
    flattenCubic(mid, bc, c, p3, keep, depth + 1, out);
}

// Adds the pixels of one line to the list, one per step along its longer axis.
void linePixels(const QPointF& a, const QPointF& b, int width, int height, std::vector<int64_t>& out)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const double major0 = alongX ? a.x() : a.y();
    const double major1 = alongX ? b.x() : b.y();
    const double minor0 = alongX ? a.y() : a.x();
    const double slope = (major1 != major0) ? (alongX ? dy / dx : dx / dy) : 0.0;
    const int64_t majorLimit = alongX ? width : height;
    const int64_t minorLimit = alongX ? height : width;
    const int64_t lo = std::max<int64_t>(roundToPixel(std::min(major0, major1)), 0);
    const int64_t hi = std::min<int64_t>(roundToPixel(std::max(major0, major1)), majorLimit - 1);
    for (int64_t m = lo; m <= hi; ++m) {
        const int64_t n = roundToPixel(minor0 + (double(m) - major0) * slope);
        if (n < 0 || n >= minorLimit)
            continue;
        out.push_back(alongX ? n * width + m : m * width + n);
    }
}

uint32_t* pixelsOf(QImage& image)
{
    if (image.isNull() || image.format() != QImage::Format_ARGB32)
        return nullptr;
    return reinterpret_cast<uint32_t*>(image.bits());
}

void blendPixels(QImage& image, const std::vector<int64_t>& pixels, uint32_t argb)
{
    uint32_t* bits = pixelsOf(image);
    if (!bits)
        return;
    const int width = image.width();
    const qsizetype stride = image.bytesPerLine() / 4;
    for (const int64_t p : pixels) {
        uint32_t& px = bits[(p / width) * stride + p % width];
        px = blendOver(px, argb);
    }
}

QRectF keepArea(const QImage& image)
{
    return QRectF(-2.0, -2.0, image.width() + 4.0, image.height() + 4.0);
}

} // namespace

uint32_t blendOver(uint32_t dst, uint32_t src)
{
    const uint32_t sa = src >> 24;
    if (sa == 0)
        return dst;
    if (sa == 255 || dst == 0)
        return src;
    const uint32_t da = dst >> 24;
    const uint32_t dstWeight = da * (255 - sa);   // dst alpha x (1 - src alpha), x 255
    const uint32_t total = sa * 255 + dstWeight;   // result alpha x 255
    uint32_t out = ((total + 127) / 255) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        const uint32_t v = (s * sa * 255 + d * dstWeight + total / 2) / total;
        out |= std::min<uint32_t>(v, 255) << shift;
    }
    return out;
}

int roundCoordinate(float v)
{
    const double t = double(v) + 0.5;
    if (std::isnan(t))
        return int(-kFar);
    return int(std::clamp(t, -kFar, kFar));
}

std::vector<QPointF> flattenCardinal(const std::vector<QPoint>& pts, bool closed, const QRectF& keep)
{
    std::vector<QPointF> out;
    if (pts.empty())
        return out;
    QVector<QPointF> points;
    points.reserve(qsizetype(pts.size()));
    for (const QPoint& p : pts)
        points.append(QPointF(p));
    const QPainterPath path = img::cardinalSpline(points, closed);
    out.push_back(points.front());
    QPointF last = points.front();
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            last = e;
            break;
        case QPainterPath::LineToElement:
            out.push_back(e);
            last = e;
            break;
        case QPainterPath::CurveToElement: {
            const QPointF c1 = e, c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            flattenCubic(last, c1, c2, end, keep, 0, out);
            last = end;
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return out;
}

std::vector<int64_t> strokePixels(const std::vector<QPointF>& polyline, int width, int height)
{
    std::vector<int64_t> pixels;
    if (width <= 0 || height <= 0)
        return pixels;
    for (size_t i = 1; i < polyline.size(); ++i)
        linePixels(polyline[i - 1], polyline[i], width, height, pixels);
    // A curve is drawn as one shape: where it meets itself a pixel is still
    // painted once, so only overlaps between different curves blend.
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    return pixels;
}

void strokeCardinal(QImage& image, const std::vector<QPoint>& pts, bool closed, uint32_t argb)
{
    if (pts.size() < 2 || !pixelsOf(image))
        return;
    const std::vector<QPointF> line = flattenCardinal(pts, closed, keepArea(image));
    blendPixels(image, strokePixels(line, image.width(), image.height()), argb);
}

void fillAndStrokeCardinal(QImage& image, const std::vector<QPoint>& pts, uint32_t argb)
{
    uint32_t* bits = pixelsOf(image);
    if (pts.size() < 2 || !bits)
        return;
    const int width = image.width(), height = image.height();
    const qsizetype stride = image.bytesPerLine() / 4;
    const std::vector<QPointF> outline = flattenCardinal(pts, true, keepArea(image));

    // Even-odd fill at pixel centres: every edge adds its crossings with the
    // rows it spans (half-open in y, so a vertex is counted once).
    std::vector<std::pair<int, double>> crossings;
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const QPointF& a = outline[i];
        const QPointF& b = outline[(i + 1) % n];
        if (a.y() == b.y())
            continue;
        const double y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
        const int64_t first = std::max<int64_t>(int64_t(std::ceil(std::clamp(y0, -kFar, kFar))), 0);
        const int64_t last = std::min<int64_t>(int64_t(std::ceil(std::clamp(y1, -kFar, kFar))) - 1, height - 1);
        const double slope = (b.x() - a.x()) / (b.y() - a.y());
        for (int64_t row = first; row <= last; ++row)
            crossings.emplace_back(int(row), a.x() + (double(row) - a.y()) * slope);
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size();) {
        const int row = crossings[i].first;
        if (crossings[i + 1].first != row) {
            ++i;
            continue;
        }
        const int64_t from = std::max<int64_t>(int64_t(std::ceil(std::clamp(crossings[i].second, -kFar, kFar))), 0);
        const int64_t to = std::min<int64_t>(int64_t(std::ceil(std::clamp(crossings[i + 1].second, -kFar, kFar))), width);
        uint32_t* line = bits + row * stride;
        for (int64_t x = from; x < to; ++x)
            line[x] = blendOver(line[x], argb);
        i += 2;
    }
    blendPixels(image, strokePixels(outline, width, height), argb);
}

} // namespace raster
