#include "contour/depthmapwarp.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "model/pixellanes.h"

namespace mapwarp {

namespace {

// Colours are mixed premultiplied.
using namespace lanes;

// c over d.
inline uint64_t over(uint64_t c, uint64_t d)
{
    const uint32_t a = alphaOf(c);
    if (a == 255)
        return c;
    if (a == 0)
        return d;
    return (c + mul255(d, 255 - a)) & kLanes;
}

// ceil without a library call: this runs twice per source pixel. Values
// are clamped first, so the conversion never overflows.
inline int ceilOf(float v)
{
    v = std::clamp(v, -1e9f, 1e9f);
    const int i = int(v);
    return i + (v > float(i));
}

// Linear taps from destination samples onto source samples (pixel centres
// line up, edges clamp).
struct Tap {
    int i0, i1;
    float f;
};
Tap tapFor(int i, int count, int sourceCount)
{
    double s = (i + 0.5) * sourceCount / count - 0.5;
    s = std::clamp(s, 0.0, double(sourceCount - 1));
    const int i0 = int(s);
    return {i0, std::min(i0 + 1, sourceCount - 1), float(s - i0)};
}

// The map's levels (0 … 1) for every column of one picture row.
class Levels {
public:
    Levels(const QImage& map, int pictureWidth, int fullHeight)
        : m_map(map), m_fullHeight(fullHeight), m_scale(float(depthmap::levelScale(map))), m_mapRow(size_t(map.width()))
    {
        m_columns.reserve(size_t(pictureWidth));
        for (int x = 0; x < pictureWidth; ++x)
            m_columns.push_back(tapFor(x, pictureWidth, map.width()));
    }
    void row(int y, float* out)
    {
        const Tap t = tapFor(y, m_fullHeight, m_map.height());
        if (m_map.format() == QImage::Format_Grayscale16)
            mix(reinterpret_cast<const quint16*>(m_map.constScanLine(t.i0)),
                reinterpret_cast<const quint16*>(m_map.constScanLine(t.i1)), t.f);
        else
            mix(m_map.constScanLine(t.i0), m_map.constScanLine(t.i1), t.f);
        for (size_t x = 0; x < m_columns.size(); ++x) {
            const Tap& c = m_columns[x];
            out[x] = m_mapRow[size_t(c.i0)] + (m_mapRow[size_t(c.i1)] - m_mapRow[size_t(c.i0)]) * c.f;
        }
    }

private:
    template <typename T> void mix(const T* a, const T* b, float f)
    {
        for (size_t x = 0; x < m_mapRow.size(); ++x)
            m_mapRow[x] = (float(a[x]) + (float(b[x]) - float(a[x])) * f) * m_scale;
    }
    const QImage& m_map;
    int m_fullHeight;
    float m_scale;
    std::vector<float> m_mapRow;
    std::vector<Tap> m_columns;
};

// One row. pos[x] is where source pixel x's centre lands; first[x] the
// first output column whose centre is at or right of it; level[x] its level
// (larger is nearer). Pieces are drawn farthest first: when two source
// pixels land on one place, the one whose shift is larger by their
// distance is the nearer, so with nearer pixels shifting right the row is
// drawn from right to left, else from left to right. This runs once per
// source pixel and viewpoint of a print, so the usual piece, a stretch of
// at most kHoleGap columns, is drawn without a call.
//
// What no source pixel covers is background the shift uncovers: behind a
// near edge, or at the picture's side. It is filled from the background
// side with the background's own pixels mirrored about the edge, the way
// the surface would go on, so the fill keeps the texture of the rows above
// and below (a repeated edge colour would draw one streak per row), and
// every viewpoint and every band of a print fills it the same way.
class RowWarp {
public:
    RowWarp(uint64_t* out, int outWidth, const uint64_t* colour, const float* pos, const int* first,
            const float* level, float levelTolerance)
        : m_out(out), m_width(outWidth), m_colour(colour), m_pos(pos), m_first(first), m_level(level),
          m_tolerance(levelTolerance)
    {
    }

    void run(int w, bool rightToLeft)
    {
        if (w <= 0)
            return;
        m_count = w;
        // The sides first: anything that lands there covers them.
        mirror(-1e9f, m_pos[0] - 0.5f, 0, +1);
        mirror(m_pos[w - 1] + 0.5f, 1e9f, w - 1, -1);
        if (rightToLeft) {
            fill(m_pos[w - 1], m_pos[w - 1] + 0.5f, m_colour[w - 1]);
            for (int x = w - 2; x >= 0; --x)
                segment(x);
            fill(m_pos[0] - 0.5f, m_pos[0], m_colour[0]);
        } else {
            fill(m_pos[0] - 0.5f, m_pos[0], m_colour[0]);
            for (int x = 0; x + 1 < w; ++x)
                segment(x);
            fill(m_pos[w - 1], m_pos[w - 1] + 0.5f, m_colour[w - 1]);
        }
    }

private:
    [[gnu::always_inline]] inline void segment(int x)
    {
        const float p0 = m_pos[x], p1 = m_pos[x + 1];
        const float gap = p1 - p0;
        if (gap > 0 && gap <= float(kHoleGap)) {
            // A stretched surface: the colours mixed along it.
            const int c0 = std::max(0, m_first[x]), c1 = std::min(m_width, m_first[x + 1]);
            const uint64_t a = m_colour[x], b = m_colour[x + 1];
            const float inv = 256.0f / gap, start = (0.5f - p0) * inv + 0.5f;
            for (int c = c0; c < c1; ++c) {
                const float f = std::clamp(float(c) * inv + start, 0.0f, 256.0f);
                m_out[c] = over(lerp(a, b, uint32_t(f)), m_out[c]);
            }
            return;
        }
        if (!(gap > 0)) {
            // Folded: the far pixel goes under; the near one keeps the
            // half pixel on its far side, which no other piece draws.
            if (m_level[x] >= m_level[x + 1])
                fill(p0, p0 + 0.5f, m_colour[x]);
            else
                fill(p1 - 0.5f, p1, m_colour[x + 1]);
        } else if (m_level[x] >= m_level[x + 1]) {
            // The near pixel keeps its own half pixel; the gap shows the
            // background on the far pixel's side.
            fill(p0, p0 + 0.5f, m_colour[x]);
            mirror(p0 + 0.5f, p1, x + 1, +1);
        } else {
            mirror(p0, p1 - 0.5f, x, -1);
            fill(p1 - 0.5f, p1, m_colour[x + 1]);
        }
    }

    // The columns whose centres lie in [a, b).
    void fill(float a, float b, uint64_t colour)
    {
        const int c0 = std::max(0, ceilOf(a - 0.5f));
        const int c1 = std::min(m_width, ceilOf(b - 0.5f));
        for (int c = c0; c < c1; ++c)
            m_out[c] = over(colour, m_out[c]);
    }

    // The columns whose centres lie in [a, b), background beside source
    // pixel `edge` on its `away` side (+1: the edge pixel and those right
    // of it, landing at the open stretch's right end): each column takes
    // the pixel as far from the edge into the background as the column is
    // from it into the opening, bouncing back within the background.
    void mirror(float a, float b, int edge, int away)
    {
        const int c0 = std::max(0, ceilOf(a - 0.5f));
        const int c1 = std::min(m_width, ceilOf(b - 0.5f));
        if (c0 >= c1)
            return;
        // How far the background goes on from the edge: pixels no nearer
        // than the edge pixel, up to as many as the opening needs.
        const int wanted = c1 - c0 + 1;
        const float nearest = m_level[edge] + m_tolerance;
        int run = 0;
        for (int i = edge + away; run < wanted && i >= 0 && i < m_count && m_level[i] <= nearest; i += away)
            ++run;
        const float from = m_pos[edge];
        for (int c = c0; c < c1; ++c) {
            int k = std::max(0, int(std::lround(std::abs(float(c) - from))));
            if (run == 0)
                k = 0;
            else if (k > run) {
                k %= 2 * run;
                if (k > run)
                    k = 2 * run - k;
            }
            m_out[c] = over(m_colour[edge + away * k], m_out[c]);
        }
    }

    uint64_t* m_out;
    int m_width;
    const uint64_t* m_colour;
    const float* m_pos;
    const int* m_first;
    const float* m_level;
    float m_tolerance;
    int m_count = 0;
};

} // namespace

double pixelsPerDepth(float canvasWidth, int k, int n, int pictureWidth, double rectWidth)
{
    if (n == 0 || rectWidth == 0 || pictureWidth <= 0)
        return 0;
    const double v = (double(canvasWidth) * k) / (double(n) * 200.0) * pictureWidth / rectWidth;
    return std::isfinite(v) ? v : 0;
}

Extent extentOf(const DepthMap& map, int pictureWidth, double ppd)
{
    const double a = double(map.near) * ppd, b = double(map.far) * ppd;
    const double lo = std::floor(std::min(a, b)), hi = std::ceil(std::max(a, b));
    // Shifts too large for a picture leave the picture as it is.
    if (!(hi - lo < 1e6))
        return {0, pictureWidth};
    return {int(lo), pictureWidth + int(hi - lo)};
}

PreparedRows::PreparedRows(const QImage& rows, int rowFrom, int fullHeight, const DepthMap& map)
{
    if (rows.isNull() || map.isNull() || fullHeight <= 0)
        return;
    const QImage source = rows.format() == QImage::Format_ARGB32 ? rows : rows.convertToFormat(QImage::Format_ARGB32);
    if (source.isNull())
        return;
    const int w = source.width(), h = source.height();
    try {
        m_colours.resize(size_t(w) * size_t(h));
        m_levels.resize(size_t(w) * size_t(h));
        Levels levels(map.picture, w, fullHeight);
        for (int y = 0; y < h; ++y) {
            levels.row(rowFrom + y, m_levels.data() + size_t(y) * size_t(w));
            const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            uint64_t* colour = m_colours.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x)
                colour[x] = premultiplied(src[x]);
        }
    } catch (const std::bad_alloc&) {
        m_colours = {};
        m_levels = {};
        return;
    }
    m_rows = rows;
    m_map = &map;
    m_width = w;
    m_height = h;
}

QImage PreparedRows::warp(double ppd, const Extent& extent) const
{
    if (isNull() || extent.width <= 0)
        return {};
    QImage out(extent.width, m_height, QImage::Format_ARGB32);
    if (out.isNull())
        return {};
    out.setDotsPerMeterX(m_rows.dotsPerMeterX());
    out.setDotsPerMeterY(m_rows.dotsPerMeterY());
    try {
        const int w = m_width;
        std::vector<float> pos(static_cast<size_t>(w));
        std::vector<int> first(static_cast<size_t>(w));
        std::vector<uint64_t> line(static_cast<size_t>(extent.width));
        const float base = float(0.5 + double(m_map->far) * ppd - extent.left);
        const float perLevel = float(double(m_map->near - int64_t(m_map->far)) * ppd);
        // Background goes on behind an opening while it stays within a
        // column of the edge's depth.
        const float tolerance = perLevel != 0 ? 1.0f / std::abs(perLevel) : 1.0f;
        for (int y = 0; y < m_height; ++y) {
            const float* level = m_levels.data() + size_t(y) * size_t(w);
            const uint64_t* colour = m_colours.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                pos[size_t(x)] = float(x) + base + perLevel * level[x];
                first[size_t(x)] = ceilOf(pos[size_t(x)] - 0.5f);
            }
            std::fill(line.begin(), line.end(), 0);
            RowWarp(line.data(), extent.width, colour, pos.data(), first.data(), level, tolerance).run(w, perLevel > 0);
            auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < extent.width; ++x)
                dst[x] = straight(line[size_t(x)]);
        }
    } catch (const std::bad_alloc&) {
        return {};
    }
    return out;
}

Placed PreparedRows::place(const QRectF& rowsRect, float canvasWidth, int k, int n) const
{
    const double ppd = pixelsPerDepth(canvasWidth, k, n, m_width, rowsRect.width());
    if (isNull() || ppd == 0)
        return {m_rows, rowsRect};
    const Extent extent = extentOf(*m_map, m_width, ppd);
    Placed out;
    out.image = warp(ppd, extent);
    // Column c of the result is source column c + left: the rectangle grows
    // by the same columns at the picture's scale (a mirrored rectangle too).
    const double perColumn = rowsRect.width() / m_width;
    out.rect = QRectF(rowsRect.x() + extent.left * perColumn, rowsRect.y(), extent.width * perColumn, rowsRect.height());
    return out;
}

QImage warpRows(const QImage& rows, int rowFrom, int fullHeight, const DepthMap& map, double ppd, const Extent& extent)
{
    return PreparedRows(rows, rowFrom, fullHeight, map).warp(ppd, extent);
}

Placed warpPlaced(const QImage& rows, int rowFrom, int fullHeight, const QRectF& rowsRect, const DepthMap& map,
                  float canvasWidth, int k, int n)
{
    const double ppd = pixelsPerDepth(canvasWidth, k, n, rows.width(), rowsRect.width());
    if (map.isNull() || ppd == 0 || rows.isNull())
        return {rows, rowsRect};
    // Out of memory preparing: a null image, as warping would give.
    const PreparedRows prepared(rows, rowFrom, fullHeight, map);
    if (prepared.isNull())
        return {QImage(), rowsRect};
    return prepared.place(rowsRect, canvasWidth, k, n);
}

} // namespace mapwarp
