#include "psdreader/vectormask.h"

#include <algorithm>
#include <cmath>

namespace lamelo {

namespace {

// Enough for any outline a person draws; more is no mask but a hostile file,
// whose fill would cost rows times edges.
constexpr size_t kMaxKnots = 16384;
// Chords all outlines together are cut into at most; a fill costs about
// rows times the edges that cross them.
constexpr size_t kMaxEdges = 65536;

// Points are 8.24 fixed-point fractions of the canvas, vertical first.
double fixedToPixels(int32_t v, int32_t side)
{
    return double(v) / double(1 << 24) * side;
}

} // namespace

bool readVectorMask(Reader& data, int32_t canvasWidth, int32_t canvasHeight, VectorMask& mask)
{
    mask = VectorMask{};
    if (data.remaining() < 8 || data.u32() != 3)
        return false;
    const uint32_t flags = data.u32();
    if (flags & 0x04) // disabled
        return false;
    mask.invert = flags & 0x01;
    size_t knots = 0;
    while (data.remaining() >= 26) {
        const uint16_t selector = data.u16();
        const uint64_t next = data.pos() + 24;
        switch (selector) {
        case 0: // closed subpath
        case 3: { // open subpath: filled as if closed
            data.skip(2); // knot count
            // How it meets the shapes before it (-1: it is part of the
            // previous subpath's shape).
            const int16_t op = data.i16();
            VectorPath path;
            path.op = op >= -1 && op <= 3 ? static_cast<PathOp>(op) : PathOp::Union;
            mask.paths.push_back(std::move(path));
            break;
        }
        case 1: case 2: case 4: case 5: { // Bézier knots
            if (mask.paths.empty() || ++knots > kMaxKnots)
                return false;
            int32_t v[6];
            for (int32_t& p : v)
                p = data.i32();
            mask.paths.back().knots.push_back({fixedToPixels(v[1], canvasWidth), fixedToPixels(v[0], canvasHeight),
                                               fixedToPixels(v[3], canvasWidth), fixedToPixels(v[2], canvasHeight),
                                               fixedToPixels(v[5], canvasWidth), fixedToPixels(v[4], canvasHeight)});
            break;
        }
        case 8: // initial fill rule: 1 starts from everything shown
            mask.startFilled = data.u16() == 1;
            break;
        default:
            break;
        }
        data.seek(next);
    }
    // A subpath of fewer than two knots encloses nothing; if it began a
    // shape, the subpath that joined it begins that shape instead.
    std::vector<VectorPath> kept;
    PathOp pending = PathOp::Union;
    bool havePending = false;
    for (VectorPath& p : mask.paths) {
        if (p.op != PathOp::Merge) {
            pending = p.op;
            havePending = true;
        }
        if (p.knots.size() < 2)
            continue;
        if (havePending) {
            p.op = pending;
            havePending = false;
        } else if (kept.empty()) {
            p.op = PathOp::Union;
        }
        kept.push_back(std::move(p));
    }
    mask.paths = std::move(kept);
    return !mask.paths.empty() || mask.invert || mask.startFilled;
}

VectorCoverage::VectorCoverage(const VectorMask& mask, int32_t left, int32_t top, int32_t width)
    : width_(width), invert_(mask.invert), startFilled_(mask.startFilled), sum_(size_t(width) + 1),
      combined_(size_t(width)), row_(size_t(width)), left_(left), top_(top)
{
    size_t knots = 0;
    for (const auto& path : mask.paths)
        knots += path.knots.size();
    maxSteps_ = static_cast<int>(std::clamp<size_t>(kMaxEdges / std::max<size_t>(knots, 1), 1, 128));
    for (const auto& path : mask.paths) {
        if (path.op != PathOp::Merge || shapes_.empty())
            shapes_.push_back(Shape{path.op == PathOp::Merge ? PathOp::Union : path.op, {}, 0, {}});
        for (size_t i = 0; i < path.knots.size(); ++i)
            addCurve(shapes_.back(), path.knots[i], path.knots[(i + 1) % path.knots.size()]);
    }
    for (Shape& shape : shapes_)
        std::sort(shape.edges.begin(), shape.edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
}

void VectorCoverage::addSegment(Shape& shape, double x0, double y0, double x1, double y1)
{
    x0 -= left_;
    x1 -= left_;
    y0 -= top_;
    y1 -= top_;
    if (!(y0 != y1) || !std::isfinite(x0) || !std::isfinite(x1))
        return; // horizontal edges cross no sample row
    if (y0 < y1)
        shape.edges.push_back({x0, y0, x1, y1, 1});
    else
        shape.edges.push_back({x1, y1, x0, y0, -1});
}

void VectorCoverage::addCurve(Shape& shape, const VectorKnot& a, const VectorKnot& b)
{
    // Flattened finely enough that no chord strays a tenth of a pixel.
    const double span = std::hypot(a.outX - a.x, a.outY - a.y) + std::hypot(b.inX - a.outX, b.inY - a.outY)
        + std::hypot(b.x - b.inX, b.y - b.inY);
    const bool straight = a.outX == a.x && a.outY == a.y && b.inX == b.x && b.inY == b.y;
    const int steps = straight ? 1 : std::min(maxSteps_, int(std::clamp(span * 2.0, 8.0, 128.0)));
    double px = a.x;
    double py = a.y;
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double u = 1.0 - t;
        const double x = u * u * u * a.x + 3 * u * u * t * a.outX + 3 * u * t * t * b.inX + t * t * t * b.x;
        const double y = u * u * u * a.y + 3 * u * u * t * a.outY + 3 * u * t * t * b.inY + t * t * t * b.y;
        addSegment(shape, px, py, x, y);
        px = x;
        py = y;
    }
}

void VectorCoverage::coverShape(Shape& shape, int32_t y)
{
    constexpr int kSamples = 4;
    std::fill(sum_.begin(), sum_.end(), 0.0f);
    const double w = width_;
    for (int s = 0; s < kSamples; ++s) {
        const double sy = y + (s + 0.5) / kSamples;
        while (shape.next < shape.edges.size() && shape.edges[shape.next].y0 <= sy)
            shape.active.push_back(shape.next++);
        shape.active.erase(std::remove_if(shape.active.begin(), shape.active.end(),
                                          [&](size_t e) { return shape.edges[e].y1 <= sy; }),
                           shape.active.end());
        crossings_.clear();
        for (size_t e : shape.active) {
            const Edge& d = shape.edges[e];
            if (d.y0 <= sy)
                crossings_.push_back({d.x0 + (sy - d.y0) * (d.x1 - d.x0) / (d.y1 - d.y0), d.dir});
        }
        std::sort(crossings_.begin(), crossings_.end(),
                  [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        // Non-zero spans, each adding a quarter to the pixels it covers and
        // the covered part of its end pixels.
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings_.size(); ++i) {
            winding += crossings_[i].dir;
            if (winding == 0)
                continue;
            const double a = std::clamp(crossings_[i].x, 0.0, w);
            const double b = std::clamp(crossings_[i + 1].x, 0.0, w);
            if (b <= a)
                continue;
            const auto ia = size_t(a);
            const auto ib = size_t(b);
            const float q = 1.0f / kSamples;
            if (ia == ib) {
                sum_[ia] += float(b - a) * q;
                continue;
            }
            sum_[ia] += float(ia + 1 - a) * q;
            for (size_t x = ia + 1; x < ib; ++x)
                sum_[x] += q;
            if (ib < size_t(width_))
                sum_[ib] += float(b - ib) * q;
        }
    }
}

const uint8_t* VectorCoverage::row(int32_t y)
{
    // The shapes meet in order, as Photoshop combines them: from nothing
    // shown (or everything, by the initial fill rule); a first shape that
    // subtracts or intersects starts from everything.
    std::fill(combined_.begin(), combined_.end(), startFilled_ && shapes_.empty() ? 1.0f : 0.0f);
    bool first = true;
    for (Shape& shape : shapes_) {
        coverShape(shape, y);
        const bool fromAll = first && (shape.op == PathOp::Subtract || shape.op == PathOp::Intersect);
        for (size_t x = 0; x < combined_.size(); ++x) {
            const float m = fromAll ? 1.0f - combined_[x] : combined_[x];
            const float p = std::clamp(sum_[x], 0.0f, 1.0f);
            switch (shape.op) {
            case PathOp::Exclude: combined_[x] = m + p - 2 * m * p; break;
            case PathOp::Subtract: combined_[x] = std::max(0.0f, m - p); break;
            case PathOp::Intersect: combined_[x] = m * p; break;
            default: combined_[x] = m + p - m * p; break;
            }
        }
        first = false;
    }
    for (size_t x = 0; x < row_.size(); ++x) {
        float c = std::clamp(combined_[x], 0.0f, 1.0f);
        if (invert_)
            c = 1.0f - c;
        row_[x] = static_cast<uint8_t>(c * 255.0f + 0.5f);
    }
    return row_.data();
}

} // namespace lamelo
