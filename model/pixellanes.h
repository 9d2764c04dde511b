#pragma once
// Pixels as four 16-bit lanes 0x00AA00RR00GG00BB of one 64-bit word, so one
// multiply works on all four channels at once. Used where pictures are
// resampled and mixed premultiplied.

#include <algorithm>
#include <cstdint>

namespace lanes {

constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
constexpr uint64_t kHalf = 0x0080008000800080ull;

inline uint64_t expand(uint32_t p)
{
    uint64_t e = p;
    e = (e | (e << 16)) & 0x0000FFFF0000FFFFull;
    return (e | (e << 8)) & kLanes;
}

inline uint32_t pack(uint64_t e)
{
    e = (e | (e >> 8)) & 0x0000FFFF0000FFFFull;
    return uint32_t(e | (e >> 16));
}

// a + (b − a) × f / 256 per lane, rounded; f in 0 … 256.
inline uint64_t lerp(uint64_t a, uint64_t b, uint32_t f)
{
    return ((a * (256 - f) + b * f + kHalf) >> 8) & kLanes;
}

// Each lane × m / 255, rounded exactly; m in 0 … 255.
inline uint64_t mul255(uint64_t e, uint32_t m)
{
    const uint64_t t = e * m + kHalf;
    return ((t + ((t >> 8) & kLanes)) >> 8) & kLanes;
}

inline uint32_t alphaOf(uint64_t e) { return uint32_t(e >> 48); }

// A straight ARGB pixel, premultiplied by its alpha.
inline uint64_t premultiplied(uint32_t p)
{
    const uint32_t a = p >> 24;
    return a == 255 ? expand(p) : mul255(expand(p | 0xFF000000u), a);
}

// Back to a straight ARGB pixel.
inline uint32_t straight(uint64_t e)
{
    const uint32_t a = alphaOf(e);
    if (a == 255)
        return pack(e);
    if (a == 0)
        return 0;
    uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = uint32_t(e >> (shift * 2)) & 0xFF;
        out |= std::min<uint32_t>(255, (c * 255 + a / 2) / a) << shift;
    }
    return out;
}

} // namespace lanes
