/*
 * Reduces a 32-bit picture to at most 256 colours by median cut, then maps its pixels to them with
 * 4×4 ordered dithering. quantize first fills a Histogram of 32×32×32 cells with pixel counts and
 * 8-bit channel sums. It then keeps splitting the most crowded Box with split, which picks an
 * axis, finds the median slab with slab, and shrinks both halves with fit. Each box's mean colour
 * becomes a palette entry. Each dithered pixel takes the nearest entry to its cell, cached per
 * cell.
 */
#include "frames/gifquant.h"

#include <algorithm>
#include <array>

namespace anim {

namespace {

// One bin per 5-bit colour cell: 32 levels each of red, green and blue.
constexpr int kBins = 32 * 32 * 32;

// Packs three 5-bit levels into a bin index, with red highest; for example (1, 2, 3) gives 1024 +
// 64 + 3 = 1091. Each argument must lie in 0..31.
inline int binOf(int r, int g, int b) { return (r << 10) | (g << 5) | b; }

struct Box {
    int lo[3], hi[3];   // inclusive, in 5-bit units
    // Pixels inside the box, as set by fit.
    uint64_t count = 0;
};

// Per bin, the pixel count and the sums of the full 8-bit channel values, so a box's mean colour
// keeps the 3 low bits that the bins drop.
struct Histogram {
    std::vector<uint32_t> count = std::vector<uint32_t>(kBins, 0);
    std::vector<uint64_t> sum[3] = {std::vector<uint64_t>(kBins, 0), std::vector<uint64_t>(kBins, 0),
                                    std::vector<uint64_t>(kBins, 0)};
};

// Shrinks the box to the bins it holds and counts them.
void fit(Box& box, const Histogram& h)
{
    // The bounds start inverted so the first occupied bin sets both bounds on every axis.
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    uint64_t n = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const uint32_t c = h.count[size_t(binOf(r, g, b))];
                if (!c)
                    continue;
                n += c;
                const int v[3] = {r, g, b};
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], v[a]);
                    hi[a] = std::max(hi[a], v[a]);
                }
            }
    box.count = n;
    // A box with no pixels keeps its old bounds and a count of 0.
    if (n)
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = lo[a];
            box.hi[a] = hi[a];
        }
}

// Count of the box's pixels in the slab where axis equals v.
uint64_t slab(const Box& box, const Histogram& h, int axis, int v)
{
    int lo[3] = {box.lo[0], box.lo[1], box.lo[2]}, hi[3] = {box.hi[0], box.hi[1], box.hi[2]};
    // Collapsing the axis to v makes the triple loop cover that one slab.
    lo[axis] = hi[axis] = v;
    uint64_t n = 0;
    for (int r = lo[0]; r <= hi[0]; ++r)
        for (int g = lo[1]; g <= hi[1]; ++g)
            for (int b = lo[2]; b <= hi[2]; ++b)
                n += h.count[size_t(binOf(r, g, b))];
    return n;
}

// Cuts box in two at the median of its weighted longest axis, leaving the lower half in box and
// the upper half in *other. Returns false when no axis can be cut or when either half ends up with
// no pixels.
bool split(Box& box, Box* other, const Histogram& h)
{
    // The eye tells greens apart best and blues worst.
    static const int weight[3] = {3, 4, 2};
    int axis = -1, best = 0;
    for (int a = 0; a < 3; ++a) {
        // The extent is weighted: a red span of 10 scores 30 and a green span of 8 scores 32, so
        // green is cut.
        const int extent = (box.hi[a] - box.lo[a]) * weight[a];
        if (box.hi[a] > box.lo[a] && extent > best) {
            best = extent;
            axis = a;
        }
    }
    if (axis < 0)
        return false;
    uint64_t seen = 0;
    int cut = box.lo[axis];
    // v stops below hi, so the upper half always keeps at least the top slab. Example: slabs
    // holding 5, 1 and 4 of a count of 10 stop at the first, since 5 × 2 ≥ 10.
    for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
        seen += slab(box, h, axis, v);
        cut = v;
        if (seen * 2 >= box.count)
            break;
    }
    *other = box;
    box.hi[axis] = cut;
    other->lo[axis] = cut + 1;
    // Both halves are refitted so that later axis choices and counts see only occupied bins.
    fit(box, h);
    fit(*other, h);
    return box.count && other->count;
}

} // namespace

Indexed quantize(const QImage& picture)
{
    const int w = picture.width(), hgt = picture.height();
    Histogram h;
    for (int y = 0; y < hgt; ++y) {
        // Reading the scan line as QRgb words needs a 32-bit-per-pixel format.
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            // The top 5 bits of each channel pick the cell: 200 >> 3 = 25.
            const size_t bin = size_t(binOf(r >> 3, g >> 3, b >> 3));
            ++h.count[bin];
            h.sum[0][bin] += uint64_t(r);
            h.sum[1][bin] += uint64_t(g);
            h.sum[2][bin] += uint64_t(b);
        }
    }

    std::vector<Box> boxes(1);
    boxes[0] = Box{{0, 0, 0}, {31, 31, 31}, 0};
    // fit shrinks the full cube to the occupied cells. With no pixels the count stays 0, and the
    // first split fails and ends the loop.
    fit(boxes[0], h);
    // The cap of 256 keeps every index within a uint8_t.
    while (boxes.size() < 256) {
        // The most crowded box that can still be cut.
        size_t pick = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            const bool cuttable = b.hi[0] > b.lo[0] || b.hi[1] > b.lo[1] || b.hi[2] > b.lo[2];
            // Strict > keeps the earliest of equally crowded boxes.
            if (cuttable && (pick == boxes.size() || b.count > boxes[pick].count))
                pick = i;
        }
        // No box spans more than one cell on any axis, so nothing is left to cut.
        if (pick == boxes.size())
            break;
        Box other;
        if (!split(boxes[pick], &other, h))
            break;
        boxes.push_back(other);
    }

    Indexed out;
    for (const Box& box : boxes) {
        uint64_t n = 0, s[3] = {0, 0, 0};
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const size_t bin = size_t(binOf(r, g, b));
                    n += h.count[bin];
                    for (int a = 0; a < 3; ++a)
                        s[a] += h.sum[a][bin];
                }
        if (n)
            out.palette.push_back(qRgb(int((s[0] + n / 2) / n), int((s[1] + n / 2) / n), int((s[2] + n / 2) / n)));
    }
    // No box held pixels, as for a picture of zero width or height; one black entry keeps the
    // palette non-empty.
    if (out.palette.empty())
        out.palette.push_back(qRgb(0, 0, 0));

    // Nearest palette colour of each 5-bit cell, found when first needed.
    std::vector<int16_t> nearest(kBins, -1);
    auto lookup = [&](int r, int g, int b) {
        int16_t& slot = nearest[size_t(binOf(r >> 3, g >> 3, b >> 3))];
        if (slot < 0) {
            // Distances are measured from the cell's centre, so every value in the cell shares one
            // answer: 203 gives 200 + 4 = 204.
            const int cr = (r & ~7) + 4, cg = (g & ~7) + 4, cb = (b & ~7) + 4;
            int best = 0, bestD = INT32_MAX;
            for (size_t i = 0; i < out.palette.size(); ++i) {
                const QRgb p = out.palette[i];
                const int dr = qRed(p) - cr, dg = qGreen(p) - cg, db = qBlue(p) - cb;
                // Squared distance weighted 3, 4, 2, like the split axes.
                const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (d < bestD) {
                    bestD = d;
                    best = int(i);
                }
            }
            slot = int16_t(best);
        }
        // slot lies in 0..255 because the palette holds at most 256 entries.
        return uint8_t(slot);
    };

    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // One index per pixel, with rows stored back to back and no padding.
    out.pixels.resize(size_t(w) * size_t(hgt));
    for (int y = 0; y < hgt; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        uint8_t* dst = out.pixels.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            // About one 5-bit step of spread, centred on zero.
            const int d = bayer[y & 3][x & 3] - 8;
            // d / 2 truncates toward zero, giving shifts from −4 to 3; the clamp keeps shifted
            // values in 0..255.
            auto c = [d](int v) { return std::clamp(v + d / 2, 0, 255); };
            dst[x] = lookup(c(qRed(row[x])), c(qGreen(row[x])), c(qBlue(row[x])));
        }
    }
    return out;
}

} // namespace anim
