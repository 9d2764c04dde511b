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

void convertRow(ColorMode mode, const uint8_t* const* color, const uint8_t* alpha,
                const uint8_t* palette, size_t width, uint8_t* bgra)
{
    switch (mode) {
    case ColorMode::Rgb:
        for (size_t x = 0; x < width; ++x) {
            bgra[4 * x] = color[2][x];
            bgra[4 * x + 1] = color[1][x];
            bgra[4 * x + 2] = color[0][x];
        }
        break;
    case ColorMode::Cmyk:
        for (size_t x = 0; x < width; ++x) {
            const unsigned k = color[3][x];
            bgra[4 * x] = mul255(color[2][x], k);
            bgra[4 * x + 1] = mul255(color[1][x], k);
            bgra[4 * x + 2] = mul255(color[0][x], k);
        }
        break;
    case ColorMode::Indexed:
        for (size_t x = 0; x < width; ++x) {
            const unsigned i = color[0][x];
            bgra[4 * x] = palette[512 + i];
            bgra[4 * x + 1] = palette[256 + i];
            bgra[4 * x + 2] = palette[i];
        }
        break;
    default: // grayscale, duotone
        for (size_t x = 0; x < width; ++x) {
            const uint8_t v = color[0][x];
            bgra[4 * x] = v;
            bgra[4 * x + 1] = v;
            bgra[4 * x + 2] = v;
        }
        break;
    }
    for (size_t x = 0; x < width; ++x)
        bgra[4 * x + 3] = alpha ? alpha[x] : 255;
}

} // namespace lamelo
