#include "psdreader/colorconvert.h"

#include <algorithm>

namespace lamelo {

namespace {

inline uint8_t mul255(unsigned a, unsigned b)
{
    const unsigned t = a * b + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

} // namespace

const uint8_t* toEightBit(const uint8_t* src, int depth, size_t width, uint8_t* dst)
{
    if (depth == 8)
        return src;
    for (size_t x = 0; x < width; ++x) {
        const uint32_t v = uint32_t(src[2 * x]) << 8 | src[2 * x + 1];
        dst[x] = static_cast<uint8_t>((v * 255 + 32767) / 65535);
    }
    return dst;
}

void removeWhiteMatte(uint8_t* row, const uint8_t* alpha, int depth, size_t width)
{
    // c = c' * a + top * (1 - a), solved for c' and rounded.
    if (depth == 8) {
        for (size_t x = 0; x < width; ++x) {
            const int64_t a = alpha[x];
            if (a == 0 || a == 255)
                continue;
            const int64_t v = ((row[x] + a - 255) * 255 + a / 2) / a;
            row[x] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
        }
        return;
    }
    for (size_t x = 0; x < width; ++x) {
        const int64_t a = int64_t(alpha[2 * x]) << 8 | alpha[2 * x + 1];
        if (a == 0 || a == 65535)
            continue;
        const int64_t c = int64_t(row[2 * x]) << 8 | row[2 * x + 1];
        const int64_t v = std::clamp<int64_t>(((c + a - 65535) * 65535 + a / 2) / a, 0, 65535);
        row[2 * x] = static_cast<uint8_t>(v >> 8);
        row[2 * x + 1] = static_cast<uint8_t>(v);
    }
}

namespace {

// One loop per mode with the alpha written in the same pass; restrict lets
// the compiler keep the planes in registers.
template <typename Pixel>
void interleave(size_t width, const uint8_t* __restrict alpha, uint8_t* __restrict bgra, Pixel pixel)
{
    if (alpha) {
        for (size_t x = 0; x < width; ++x) {
            pixel(x, bgra + 4 * x);
            bgra[4 * x + 3] = alpha[x];
        }
    } else {
        for (size_t x = 0; x < width; ++x) {
            pixel(x, bgra + 4 * x);
            bgra[4 * x + 3] = 255;
        }
    }
}

} // namespace

void convertRow(ColorMode mode, const uint8_t* const* color, const uint8_t* alpha,
                const uint8_t* palette, size_t width, uint8_t* bgra)
{
    switch (mode) {
    case ColorMode::Rgb: {
        const uint8_t* __restrict r = color[0];
        const uint8_t* __restrict g = color[1];
        const uint8_t* __restrict b = color[2];
        interleave(width, alpha, bgra, [=](size_t x, uint8_t* __restrict p) {
            p[0] = b[x];
            p[1] = g[x];
            p[2] = r[x];
        });
        break;
    }
    case ColorMode::Cmyk: {
        const uint8_t* __restrict c = color[0];
        const uint8_t* __restrict m = color[1];
        const uint8_t* __restrict y = color[2];
        const uint8_t* __restrict k = color[3];
        interleave(width, alpha, bgra, [=](size_t x, uint8_t* __restrict p) {
            p[0] = mul255(y[x], k[x]);
            p[1] = mul255(m[x], k[x]);
            p[2] = mul255(c[x], k[x]);
        });
        break;
    }
    case ColorMode::Indexed: {
        const uint8_t* __restrict index = color[0];
        interleave(width, alpha, bgra, [=](size_t x, uint8_t* __restrict p) {
            const unsigned i = index[x];
            p[0] = palette[512 + i];
            p[1] = palette[256 + i];
            p[2] = palette[i];
        });
        break;
    }
    default: { // grayscale, duotone
        const uint8_t* __restrict v = color[0];
        interleave(width, alpha, bgra, [=](size_t x, uint8_t* __restrict p) {
            p[0] = v[x];
            p[1] = v[x];
            p[2] = v[x];
        });
        break;
    }
    }
}

} // namespace lamelo
