#include "tools/photocorrection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "model/imaging.h"

namespace photo {

namespace {

void bernstein(double s, double b[4])
{
    const double r = 1.0 - s;
    b[0] = r * r * r;
    b[1] = 3.0 * s * r * r;
    b[2] = 3.0 * s * s * r;
    b[3] = s * s * s;
}

// The grid's y values are floats and the Bernstein sums are not exactly 1,
// so an untouched grid maps a row onto itself only to within a hair; these
// slivers must neither drop a border row nor darken a pixel.
constexpr double kEdgeSlack = 1.0 / 1024.0;

inline uint8_t addByte(uint8_t dst, double part)
{
    // Rounded so that a row covering its pixel up to a sliver keeps its
    // value; saturated so that rows folded over each other cannot wrap
    // around into a dark colour.
    const int sum = int(dst) + int(part + 0.5);
    return uint8_t(sum > 255 ? 255 : sum);
}

// Spreads one source pixel over the destination interval [y0, y1) of a column.
void spread(uint8_t* bits, qsizetype stride, int height, int column, double y0, double y1, const uint8_t* px)
{
    y0 = std::max(y0, 0.0);
    y1 = std::min(y1, double(height));
    for (int row = int(std::floor(y0)); row < height && row < y1; ++row) {
        const double e = std::min(y1, row + 1.0) - std::max(y0, double(row));
        if (e <= 0)
            continue;
        uint8_t* out = bits + stride * row + 4 * column;
        for (int b = 0; b < 4; ++b)
            out[b] = addByte(out[b], e * px[b]);
    }
}

} // namespace

ControlGrid startGrid(int w, int h)
{
    ControlGrid grid;
    const float stepX = float(w) / 3.0f, stepY = float(h) / 3.0f;
    for (int i = 0; i < 16; ++i)
        grid[size_t(i)] = {stepX * float(i % 4), stepY * float(i / 4)};
    return grid;
}

Parallelogram placement(const Transform& t, int w, int h)
{
    const double pi = 3.14159265358979323846;
    const double a = double(t.angle) * pi / 180.0;
    const double c = std::cos(a), s = std::sin(a), tn = std::tan(a);
    // The half-size terms keep the picture's centre nearly in place for small angles.
    const double dx = tn * h * 0.5 + t.shiftX, dy = -tn * w * 0.5 + t.shiftY;
    auto map = [&](double x, double y) { return QPointF(x * c - y * s + dx, x * s + y * c + dy); };
    const double sw = double(t.rightScale) * w, sh = double(t.rightScale) * h;
    return {map(0, 0), map(sw, 0), map(0, sh)};
}

QImage startCorrected(const QImage& right, int w, int h)
{
    QImage out = img::create(w, h);
    if (out.isNull() || right.isNull())
        return out;
    const QImage src = right.format() == QImage::Format_ARGB32 ? right : right.convertToFormat(QImage::Format_ARGB32);
    const int cw = std::min(w, src.width()), ch = std::min(h, src.height());
    for (int y = 0; y < ch; ++y)
        std::memcpy(out.scanLine(y), src.constScanLine(y), size_t(cw) * 4);
    return out;
}

void drawCorrected(QImage& corrected, const QImage& right, const Transform& t)
{
    if (corrected.isNull())
        return;
    corrected.fill(0);
    const Parallelogram p = placement(t, corrected.width(), corrected.height());
    img::Surface surface(&corrected);
    surface.drawImageParallelogram(right, p.topLeft, p.topRight, p.bottomLeft);
}

QImage warpVertical(const QImage& source, const ControlGrid& grid)
{
    const int w = source.width(), h = source.height();
    QImage dst = img::create(w, h);
    if (dst.isNull())
        return dst;
    std::vector<double> curves;   // the four row curves of every column
    std::vector<double> y0;       // where the next source row of each column starts
    try {
        curves.resize(size_t(w) * 4);
        y0.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        return {};
    }
    uint8_t* bits = dst.bits();
    const qsizetype stride = dst.bytesPerLine();
    double b[4];
    for (int j = 0; j < w; ++j) {
        bernstein(double(j) / w, b);
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int c = 0; c < 4; ++c)
                sum += b[c] * double(grid[size_t(c + 4 * r)].y);
            curves[size_t(j) * 4 + size_t(r)] = sum;
        }
        y0[size_t(j)] = curves[size_t(j) * 4];
    }
    // Row by row, so the source is read in memory order; the arithmetic per
    // column is the same as walking each column down.
    for (int k = 0; k < h; ++k) {
        bernstein(double(k + 1) / h, b);
        const uint8_t* row = source.constScanLine(k);
        for (int j = 0; j < w; ++j) {
            const double* R = &curves[size_t(j) * 4];
            const double y1 = b[0] * R[0] + b[1] * R[1] + b[2] * R[2] + b[3] * R[3];
            const double start = y0[size_t(j)];
            if (start >= -kEdgeSlack && y1 <= h + kEdgeSlack && y1 > start)
                spread(bits, stride, h, j, start, y1, row + 4 * j);
            y0[size_t(j)] = y1;
        }
    }
    return dst;
}

void overlayMix(QImage& view, const QImage& right)
{
    const int w = std::min(view.width(), right.width());
    const int h = std::min(view.height(), right.height());
    for (int y = 0; y < h; ++y) {
        uint8_t* out = view.scanLine(y);
        const uint8_t* in = right.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            out[4 * x] = in[4 * x];           // blue
            out[4 * x + 1] = in[4 * x + 1];   // green
        }
    }
}

} // namespace photo
