/*
 * Builds and keeps a table with one entry for each of the 2^24 sRGB colours, giving that colour's
 * inks for one press, and chooses between this table and a per-pixel transform. get converts a
 * 65×65×65 grid of 16-bit colours once through the press's transform, then fills in every 8-bit
 * colour by tetrahedral interpolation, in parallel over red. One table is kept in a static guarded
 * by a mutex and keyed by the profile's bytes and the intent; a different press replaces it.
 */
#include "colour/inktable.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "base/parallel.h"

namespace colour {

namespace {

// 65 nodes give 64 steps, so neighbouring nodes lie 255/64, about 3.98, 8-bit levels apart.
constexpr int kNodes = 65;   // grid points along each of R, G, B

// The last table and the press that made it; the mutex is held for all of get, so no two threads
// ever build a table at once.
struct Kept {
    std::mutex mutex;
    QByteArray profile;
    Intent intent = Intent::Perceptual;
    std::shared_ptr<const InkTable> table;
};

Kept& kept()
{
    static Kept k;
    return k;
}

// The grid's inks, 16-bit C, M, Y, K at each node, R slowest.
std::vector<uint16_t> gridInks(const Press& press)
{
    const auto transform = press.fromSrgb(Layout::Rgb16, Layout::Cmyk16);
    if (!transform)
        return {};
    const size_t nodes = size_t(kNodes) * kNodes * kNodes;
    std::vector<uint16_t> rgb(nodes * 3), ink(nodes * 4);
    uint16_t* p = rgb.data();
    // Node n holds n·65535/64 rounded to nearest: node 1 is (65535 + 32) / 64 = 1024, and node 64
    // is 65535.
    for (int r = 0; r < kNodes; ++r)
        for (int g = 0; g < kNodes; ++g)
            for (int b = 0; b < kNodes; ++b) {
                *p++ = uint16_t((r * 65535 + (kNodes - 1) / 2) / (kNodes - 1));
                *p++ = uint16_t((g * 65535 + (kNodes - 1) / 2) / (kNodes - 1));
                *p++ = uint16_t((b * 65535 + (kNodes - 1) / 2) / (kNodes - 1));
            }
    // One call converts all 65³ = 274625 nodes.
    transform->apply(rgb.data(), ink.data(), int(nodes));
    return ink;
}

} // namespace

std::shared_ptr<const InkTable> InkTable::get(const Press& press)
{
    if (!press.isCmyk())
        return nullptr;
    Kept& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    if (k.table && k.profile == press.profile.bytes() && k.intent == press.intent)
        return k.table;
    // Dropped before building, so the old 64 MB can be freed during the build unless a caller
    // still holds it.
    k.table.reset();   // one press is kept at a time
    std::shared_ptr<InkTable> table;
    std::vector<uint16_t> grid;
    // When the grid or the table cannot be allocated the result is null, so the caller falls back
    // on the transform, and nothing is kept.
    try {
        grid = gridInks(press);
        if (grid.empty())
            return nullptr;
        table.reset(new InkTable);
        // 2^24 entries of 4 bytes each: 64 MB, one entry for each 0xRRGGBB.
        table->m_ink.resize(size_t(1) << 24);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Where an 8-bit value falls in the grid: the node below and the way to the next, in 1/65536.
    uint32_t below[256], frac[256];
    for (int v = 0; v < 256; ++v) {
        // A 16.16 fixed-point grid position: v = 128 gives 128·64·65536/255 = 2105376, which is
        // node 32 with fraction 2105376 − 2097152 = 8224, about 0.125.
        const uint64_t at = uint64_t(v) * (kNodes - 1) * 65536 / 255;
        // Clamped to 63 so that node + 1 stays inside the grid: v = 255 lands exactly on node 64
        // and becomes node 63 with a fraction of 65536.
        below[v] = uint32_t(std::min<uint64_t>(at >> 16, kNodes - 2));
        frac[v] = uint32_t(at - (uint64_t(below[v]) << 16));
    }
    const uint16_t* g = grid.data();
    // Address of a node's four inks, with R slowest, as gridInks wrote them.
    auto node = [g](uint32_t r, uint32_t gr, uint32_t b) { return g + ((size_t(r) * kNodes + gr) * kNodes + b) * 4; };
    uint32_t* out = table->m_ink.data();
    const bool made = parallel::forEach(256, [&](int red) {
        const uint32_t x0 = below[red], rx = frac[red];
        for (int green = 0; green < 256; ++green) {
            const uint32_t y0 = below[green], ry = frac[green];
            for (int blue = 0; blue < 256; ++blue) {
                const uint32_t z0 = below[blue], rz = frac[blue];
                // The tetrahedron of the cube that holds the colour, by the order of its fractions.
                const uint16_t* c0 = node(x0, y0, z0);
                const uint16_t* c3 = node(x0 + 1, y0 + 1, z0 + 1);
                const uint16_t *c1, *c2;
                uint32_t f1, f2, f3;   // weights of the steps c0→c1, c1→c2, c2→c3
                // Each branch takes the three fractions from largest to smallest and steps along
                // one more axis at each corner, so c1 differs from c0 in one axis and c2 in two.
                if (rx >= ry && ry >= rz) {
                    c1 = node(x0 + 1, y0, z0), c2 = node(x0 + 1, y0 + 1, z0), f1 = rx, f2 = ry, f3 = rz;
                } else if (rx >= rz && rz >= ry) {
                    c1 = node(x0 + 1, y0, z0), c2 = node(x0 + 1, y0, z0 + 1), f1 = rx, f2 = rz, f3 = ry;
                } else if (rz >= rx && rx >= ry) {
                    c1 = node(x0, y0, z0 + 1), c2 = node(x0 + 1, y0, z0 + 1), f1 = rz, f2 = rx, f3 = ry;
                } else if (ry >= rx && rx >= rz) {
                    c1 = node(x0, y0 + 1, z0), c2 = node(x0 + 1, y0 + 1, z0), f1 = ry, f2 = rx, f3 = rz;
                } else if (ry >= rz && rz >= rx) {
                    c1 = node(x0, y0 + 1, z0), c2 = node(x0, y0 + 1, z0 + 1), f1 = ry, f2 = rz, f3 = rx;
                } else {
                    c1 = node(x0, y0, z0 + 1), c2 = node(x0, y0 + 1, z0 + 1), f1 = rz, f2 = ry, f3 = rx;
                }
                uint8_t ink[4];
                for (int c = 0; c < 4; ++c) {
                    // A 16.16 sum: because f1 ≥ f2 ≥ f3, the weights f1−f2, f2−f3 and f3 are never
                    // negative, and v is the ink times 65536.
                    const int64_t v = (int64_t(c0[c]) << 16) + (int64_t(c1[c]) - c0[c]) * int64_t(f1 - f2)
                                    + (int64_t(c2[c]) - c0[c]) * int64_t(f2 - f3) + (int64_t(c3[c]) - c0[c]) * int64_t(f3);
                    // 16-bit to 8-bit as littleCMS rounds: v / 257, to nearest.
                    ink[c] = uint8_t(std::clamp<int64_t>(((v >> 8) * 255 + (int64_t(65535) << 7)) / (int64_t(65535) << 8), 0, 255));
                }
                // Four bytes in C, M, Y, K memory order at index 0xRRGGBB, which fromArgb32 reads
                // back as one uint32.
                std::memcpy(out + (size_t(red) << 16 | size_t(green) << 8 | size_t(blue)), ink, 4);
            }
        }
    });
    // When parallel::forEach reports false, null is returned and nothing is kept.
    if (!made)
        return nullptr;
    // The table is kept only after a complete fill, so a failed build never leaves a partial table
    // behind.
    k.profile = press.profile.bytes();
    k.intent = press.intent;
    k.table = table;
    return table;
}

bool PressInks::open(const Press& press, double pixels, bool inverted)
{
    m_inverted = inverted;
    // Pictures under kWorthFrom, for example 1000×1000, use the press's transform; the transform
    // is also the fallback when get returns null.
    m_table = pixels >= InkTable::kWorthFrom ? InkTable::get(press) : nullptr;
    m_transform = m_table ? nullptr : press.fromSrgb(Layout::Argb32, inverted ? Layout::InvertedCmyk8 : Layout::Cmyk8);
    return isOpen();
}

void PressInks::convert(const QRgb* argb, uint8_t* cmyk, int pixels) const
{
    // Does nothing when open found neither a table nor a transform.
    if (m_table)
        m_table->fromArgb32(argb, cmyk, pixels, m_inverted);
    else if (m_transform)
        m_transform->apply(argb, cmyk, pixels);
}

} // namespace colour
