#include "contour/depthwarp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "contour/curveraster.h"
#include "model/imaging.h"

namespace {

QPoint frontPoint(const Anchor* a)
{
    return {raster::roundCoordinate(a->frontX), raster::roundCoordinate(a->frontY)};
}

QPoint sidePoint(const Anchor* a)
{
    return {raster::roundCoordinate(a->sideX), raster::roundCoordinate(a->sideY)};
}

// One chain's curve on both canvases. A branch chain starts at the anchor
// it leaves; an anchor joined to another one takes that anchor in as an
// extra point, and a link back to the chain's first anchor closes it.
void drawChain(const Anchor* start, QImage& front, QImage& side, int level)
{
    std::vector<QPoint> f, s;
    bool closed = false;
    if (start->prev) {
        f.push_back(frontPoint(start->prev));
        s.push_back(sidePoint(start->prev));
    }
    for (const Anchor* a = start; a; a = a->next) {
        f.push_back(frontPoint(a));
        s.push_back(sidePoint(a));
        if (a->joinTo == start) {
            closed = true;
        } else if (a->joinTo) {
            f.push_back(frontPoint(a->joinTo));
            s.push_back(sidePoint(a->joinTo));
        }
    }
    // The blue byte carries the nesting level, so the span scan can tell a
    // branch from the curve it touches.
    const uint32_t colour = 0x80000000u + uint32_t(level);
    raster::strokeCardinal(front, f, closed, colour);
    raster::strokeCardinal(side, s, closed, colour);
}

struct RowCrossings {
    int first = 0;   // kept column of the first run
    int last = 0;    // see reduceRuns
    int count = 0;
};

// Reduces every run of equal curve pixels of a row to one crossing pixel:
// the first run keeps its first pixel, every later run its last one. After
// the first run the scan skips the pixel right after it, and `last` is that
// column until a later run makes it the kept column of that run.
RowCrossings reduceRuns(uint32_t* row, int width)
{
    RowCrossings r;
    int x = 0;
    while (x < width) {
        const uint32_t v = row[x];
        if (!v) {
            ++x;
            continue;
        }
        int end = x;
        while (end + 1 < width && row[end + 1] == v)
            ++end;
        if (r.count == 0) {
            r.first = x;
            std::fill(row + x + 1, row + end + 1, 0u);
            r.last = end + 1;
            x = r.last + 1;
        } else {
            std::fill(row + x, row + end, 0u);
            r.last = end;
            x = end + 1;
        }
        ++r.count;
    }
    return r;
}

// Pairs the front crossings of one row with its side crossings.
void pairRow(uint32_t* f, uint32_t* s, int y, RowCrossings a, RowCrossings b, std::vector<Span>& spans)
{
    int ca = a.count, cb = b.count;
    const int fa = a.first, fb = b.first;
    const int la = ca == 1 ? fa : a.last;
    const int lb = cb == 1 ? fb : b.last;
    int xb = fb;
    for (int xa = fa; xa <= la;) {
        if (f[xa] == 0) {
            ++xa;
            continue;
        }
        while (xb <= lb && s[xb] == 0)
            ++xb;
        if (ca != cb && xa != fa) {
            const int px = spans.back().x, ps = spans.back().shift;
            if (4 * (xa - px) < xb - px - ps) {
                // Much nearer to the last front crossing than the side one
                // is to its partner: this front crossing has no partner.
                --ca;
                ++xa;
                continue;
            }
            // The side crossing has no partner; drop it and try again. Once
            // no side crossing is left there is nothing to drop, and the
            // front crossing is paired as usual.
            if (xb <= lb && (xa - px) < xb - 4 * (px + ps)) {
                --cb;
                s[xb] = 0;
                continue;
            }
        }
        spans.push_back({xa, y, xb - xa});
        ++xb;
        ++xa;
    }
}

int64_t truncPos(float v)
{
    constexpr float kLimit = 1.0e9f;
    if (std::isnan(v))
        return 0;
    return int64_t(std::clamp(v, -kLimit, kLimit));
}

// The destination column a position falls in. Rounding down (not toward
// zero) keeps a run that starts left of the picture from piling its pixels
// into column 0.
int64_t columnOf(float v)
{
    return truncPos(std::floor(v));
}

uint32_t toByte(float v)
{
    if (!(v > 0))
        return 0;
    if (v >= 255.0f)
        return 255;
    return uint32_t(v);
}

// The displacement share (k * s) / n of a frame, 0 for a single frame.
float frameShare(int k, int n, int64_t s)
{
    return n == 0 ? 0.0f : float(int64_t(k) * s) / float(n);
}

QRgb* rowOf(QImage& image, int y)
{
    return reinterpret_cast<QRgb*>(image.bits() + qsizetype(y) * image.bytesPerLine());
}

const QRgb* rowOf(const QImage& image, int y)
{
    return reinterpret_cast<const QRgb*>(image.constBits() + qsizetype(y) * image.bytesPerLine());
}

int32_t clampToInt(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

bool boxInside(const Box& a, const Box& b)
{
    return b.x <= a.x && a.x + a.w <= b.x + b.w && b.y <= a.y && a.y + a.h <= b.y + b.h;
}

Box boxUnion(const Box& a, const Box& b)
{
    Box u;
    u.x = std::min(a.x, b.x);
    u.y = std::min(a.y, b.y);
    u.w = std::max(a.x + a.w, b.x + b.w) - u.x;
    u.h = std::max(a.y + a.h, b.y + b.h) - u.y;
    return u;
}

Box spanBoxOf(const std::vector<Span>& spans)
{
    if (spans.empty())
        return {};
    int64_t left = INT64_MAX, right = 0, top = INT64_MAX, bottom = 0;
    for (const Span& s : spans) {
        const int64_t a = s.x, b = int64_t(s.x) + s.shift;
        left = std::min({left, a, b});
        right = std::max({right, a, b});
        top = std::min<int64_t>(top, s.y);
        bottom = std::max<int64_t>(bottom, s.y);
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

std::vector<Span> offsetSpans(const std::vector<Span>& spans, int64_t dx, int64_t dy)
{
    std::vector<Span> out(spans.size());
    for (size_t i = 0; i < spans.size(); ++i)
        out[i] = {clampToInt(spans[i].x - dx), clampToInt(spans[i].y - dy), spans[i].shift};
    return out;
}

void drawContourCurves(const Anchor* first, QImage& front, QImage& side, int level)
{
    if (!first)
        return;
    // Every anchor's branch chain is drawn before the chain itself, however
    // deep the nesting; the walk keeps its own stack rather than the call
    // stack's, which a contour read from a file could exhaust.
    struct Walk {
        const Anchor* start;
        const Anchor* at;
        int level;
        bool branchDrawn;
    };
    std::vector<Walk> stack{{first, first, level, false}};
    while (!stack.empty()) {
        Walk& w = stack.back();
        if (!w.at) {
            drawChain(w.start, front, side, w.level);
            stack.pop_back();
            continue;
        }
        if (w.at->branch && !w.branchDrawn) {
            w.branchDrawn = true;
            const Walk inner{w.at->branch, w.at->branch, w.level + 1, false};
            stack.push_back(inner);
            continue;
        }
        w.at = w.at->next;
        w.branchDrawn = false;
    }
}

std::vector<Span> buildSpans(const ContourSet& set, int width, int height, bool* outOfMemory)
{
    if (outOfMemory)
        *outOfMemory = false;
    if (width <= 0 || height <= 0)
        return {};
    try {
        QImage front = img::create(width, height);
        QImage side = img::create(width, height);
        if (front.isNull() || side.isNull()) {
            if (outOfMemory)
                *outOfMemory = true;
            return {};
        }
        std::vector<Span> spans;
        spans.reserve(size_t(height) * 2);
        drawContourCurves(set.root, front, side, 0);
        for (int y = 0; y < height; ++y) {
            uint32_t* f = rowOf(front, y);
            uint32_t* s = rowOf(side, y);
            const RowCrossings a = reduceRuns(f, width);
            const RowCrossings b = reduceRuns(s, width);
            // A row the side curves do not cross has nothing to pair with.
            if (a.count == 0 || b.count == 0)
                continue;
            pairRow(f, s, y, a, b, spans);
        }
        return spans;
    } catch (const std::bad_alloc&) {
        if (outOfMemory)
            *outOfMemory = true;
        return {};
    }
}

float resampleRun(QRgb* dst, float pos, int width, const QRgb* src, int srcWidth, int from, int to, float scale,
                  bool first)
{
    if (from >= to)
        return pos;
    auto inside = [width](int64_t c) { return c >= 0 && c < width; };
    int64_t h = columnOf(pos);
    float acc[4] = {0, 0, 0, 0};   // blue, green, red, alpha
    if (inside(h))
        for (int i = 0; i < 4; ++i)
            acc[i] = float((dst[h] >> (8 * i)) & 0xFF);
    for (int c = from; c < to; ++c) {
        if (!(pos < float(width)))
            return pos;
        const QRgb px = (c >= 0 && c < srcWidth) ? src[c] : 0u;
        float channel[4];
        for (int i = 0; i < 4; ++i)
            channel[i] = float((px >> (8 * i)) & 0xFF);
        float remaining = scale;
        int64_t next = h;
        while (remaining > 0) {
            float part = 1.0f - (pos - float(h));
            if (part > remaining)
                part = remaining;
            for (int i = 0; i < 4; ++i)
                acc[i] += part * channel[i];
            pos = pos + part;
            next = columnOf(pos);
            if (pos == float(next) || c == to - 1) {
                if (inside(h)) {
                    uint32_t out = 0;
                    if (first) {
                        // Partial coverage at the row's start keeps the
                        // pixel's colour and only lowers its alpha.
                        if (acc[3] != 0) {
                            for (int i = 0; i < 3; ++i)
                                out |= toByte(acc[i] * channel[3] / acc[3]) << (8 * i);
                            out |= toByte(acc[3]) << 24;
                        }
                        first = false;
                    } else {
                        for (int i = 0; i < 4; ++i)
                            out |= toByte(acc[i] + 0.1f) << (8 * i);
                    }
                    dst[h] = out;
                }
                acc[0] = acc[1] = acc[2] = acc[3] = 0;
            }
            if (pos >= float(width))
                break;
            remaining -= part;
            h = next;
        }
        h = next;
    }
    return pos;
}

QImage warpImage(const Layer& layer, int k, int n, const std::vector<Span>& spans, int width, int rowFrom, int rowTo)
{
    const QImage& source = layer.kind == LayerKind::LeftStrip ? layer.rightImage : layer.leftImage;
    if (source.isNull() || source.format() != QImage::Format_ARGB32 || width <= 0)
        return {};
    const int height = source.height(), sourceWidth = source.width();
    rowFrom = std::max(rowFrom, 0);
    rowTo = std::min(rowTo, height);
    if (rowFrom >= rowTo)
        return {};
    QImage result = img::create(width, rowTo - rowFrom);
    if (result.isNull())
        return {};
    img::setDpi(result, img::dpiX(source), img::dpiY(source));
    auto wanted = [&](int64_t row) { return row >= rowFrom && row < rowTo; };

    if (layer.kind == LayerKind::LeftStrip || layer.kind == LayerKind::RightStrip) {
        // One span per row: the strip [x, x + shift) slides in by the frame's share.
        const int rows = int(std::min<size_t>(size_t(rowTo), spans.size()));
        for (int j = rowFrom; j < rows; ++j) {
            const Span& s = spans[j];
            const float start = layer.kind == LayerKind::LeftStrip
                                    ? float(s.x) - (n == 0 ? float(s.shift) : frameShare(n - k, n, s.shift))
                                    : float(s.x) + frameShare(k, n, s.shift);
            resampleRun(rowOf(result, j - rowFrom), start, width, rowOf(source, j), sourceWidth, s.x,
                        clampToInt(int64_t(s.x) + s.shift), 1.0f, true);
        }
        return result;
    }

    int64_t lastRow = -1, closedRow = -1;
    float pos = 0;
    for (size_t i = 0; i + 1 < spans.size(); ++i) {
        const Span& a = spans[i];
        const Span& b = spans[i + 1];
        if (a.y >= height)
            break;
        if (a.y < 0)
            continue;
        if (!wanted(a.y)) {
            // Rows outside the range are walked, not drawn, so a row inside it
            // starts and closes exactly as it would in the whole picture.
            if (b.y == a.y)
                lastRow = a.y;
            else if (lastRow == a.y)
                closedRow = a.y;
            continue;
        }
        QRgb* out = rowOf(result, int(a.y - rowFrom));
        if (b.y == a.y) {
            // Each segment between two crossings gets its own linear displacement.
            bool first = false;
            if (a.y != lastRow) {
                lastRow = a.y;
                first = true;
                pos = float(a.x) + frameShare(k, n, a.shift);
            }
            float scale = 1.0f;
            if (b.x > a.x)
                scale = 1.0f + frameShare(k, n, int64_t(b.shift) - a.shift) / float(int64_t(b.x) - a.x + 1);
            pos = resampleRun(out, pos, width, rowOf(source, a.y), sourceWidth, a.x, b.x, scale, first);
        } else if (lastRow == a.y && closedRow != a.y) {
            // The row's last, partly covered pixel takes its colour back
            // from its coverage, judged against its left neighbour.
            closedRow = a.y;
            const int64_t c = truncPos(pos);
            if (c > 0 && c < width) {
                const uint32_t alpha = out[c] >> 24;
                if (alpha > 0) {
                    const uint32_t leftAlpha = out[c - 1] >> 24;
                    uint32_t px = out[c] & 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8)
                        px |= std::min<uint32_t>(((out[c] >> shift) & 0xFF) * leftAlpha / alpha, 255) << shift;
                    out[c] = px;
                }
            }
        }
    }
    return result;
}

namespace {

// The box a contoured layer's frames are drawn from, in owner pixels;
// false when the layer has no frames to draw.
bool layerFrameBox(const Layer& owner, const Layer& layer, Box* out)
{
    const int width = owner.leftImage.width(), height = owner.leftImage.height();
    if (layer.spans.empty())
        return false;
    Box box = spanBoxOf(layer.spans);
    if (!boxInside(box, {0, 0, width, height}))
        return false;
    if (layer.kind == LayerKind::PsdLayer) {
        // A PSD layer keeps pixels of its own beyond the region.
        if (!(owner.width > 0 && owner.height > 0))
            return false;
        const Box own{truncPos(float(width) / owner.width * (layer.x - owner.x)),
                      truncPos(float(height) / owner.height * (layer.y - owner.y)), layer.leftImage.width(),
                      layer.leftImage.height()};
        box = boxUnion(own, box);
    }
    if (box.w > INT_MAX)
        return false;
    *out = box;
    return true;
}

} // namespace

QImage renderLayerFrame(const Layer& owner, const Layer& layer, int k, int n)
{
    return renderLayerFrameRows(owner, layer, k, n, 0, INT_MAX);
}

QImage renderLayerFrameRows(const Layer& owner, const Layer& layer, int k, int n, int rowFrom, int rowTo)
{
    Box box;
    if (!layerFrameBox(owner, layer, &box))
        return {};
    try {
        return warpImage(layer, k, n, offsetSpans(layer.spans, box.x, box.y), int(box.w), rowFrom, rowTo);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

QSize layerFrameSize(const Layer& owner, const Layer& layer)
{
    Box box;
    if (!layerFrameBox(owner, layer, &box))
        return {};
    const QImage& source = layer.kind == LayerKind::LeftStrip ? layer.rightImage : layer.leftImage;
    if (source.isNull() || source.format() != QImage::Format_ARGB32)
        return {};
    return {int(box.w), source.height()};
}
