/*
 * Turns PSD sample rows into 8-bit B,G,R,A pixels. toEightBit first brings 1-, 16- and 32-bit
 * planes to 8 bits, removeWhiteMatte undoes white blending on stored rows, and convertRow or
 * convertLabRow then interleaves the planes of each colour mode into pixels. The sRGB curve used
 * for linear float colour and for Lab is a 65536-entry table built once on first use and shared by
 * both paths.
 */
#include "psdreader/colorconvert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace lamelo {

namespace {

// Computes a * b / 255 rounded, without a division: 255 * 255 gives 255 and 128 * 255 gives 128.
inline uint8_t mul255(unsigned a, unsigned b)
{
    const unsigned t = a * b + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

} // namespace

namespace {

constexpr size_t kCurveSteps = 65536;

double srgbEncode(double linear)
{
    // The sRGB transfer function: a linear segment near black and a 1/2.4 power above it.
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// The sRGB curve from linear 0..1 in 65536 steps to 8 bits: fine enough
// that no step of the result is skipped near black.
const std::array<uint8_t, kCurveSteps>& srgbCurve()
{
    // Built on the first call; a function-local static is initialised once, thread-safely, since
    // C++11.
    static const std::array<uint8_t, kCurveSteps> curve = [] {
        std::array<uint8_t, kCurveSteps> c{};
        for (size_t i = 0; i < kCurveSteps; ++i)
            c[i] = static_cast<uint8_t>(std::lround(srgbEncode(double(i) / (kCurveSteps - 1)) * 255.0));
        return c;
    }();
    return curve;
}

inline uint8_t linearToSrgb(double v, const std::array<uint8_t, kCurveSteps>& curve)
{
    if (!(v > 0.0)) // NaN too
        return 0;
    if (v >= 1.0)
        return 255;
    // Rounds to the nearest table index; any v below 1 gives at most index 65535.
    return curve[static_cast<size_t>(v * (kCurveSteps - 1) + 0.5)];
}

inline float floatAt(const uint8_t* p)
{
    // Reads a big-endian IEEE single from four bytes; memcpy reinterprets the bits without
    // aliasing problems.
    const uint32_t bits = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

const uint8_t* toEightBit(const uint8_t* src, int depth, size_t width, uint8_t* dst, Samples samples)
{
    switch (depth) {
    case 8:
        // 8-bit rows need no copy and dst is left untouched, so callers must use the returned
        // pointer.
        return src;
    case 1:
        for (size_t x = 0; x < width; ++x)
            dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
        return dst;
    case 32:
        if (samples == Samples::Color) {
            const auto& curve = srgbCurve();
            for (size_t x = 0; x < width; ++x)
                dst[x] = linearToSrgb(floatAt(src + 4 * x), curve);
        } else {
            for (size_t x = 0; x < width; ++x) {
                const float v = floatAt(src + 4 * x);
                // Coverage is scaled linearly with no curve: 0.5 gives 128.
                dst[x] = !(v > 0.0f) ? 0 : v >= 1.0f ? 255 : static_cast<uint8_t>(v * 255.0f + 0.5f);
            }
        }
        return dst;
    // Every other depth is taken as 16-bit big-endian.
    default:
        for (size_t x = 0; x < width; ++x) {
            const uint32_t v = uint32_t(src[2 * x]) << 8 | src[2 * x + 1];
            // Rounded to nearest: 65535 gives 255, 257 gives 1, 128 gives 0.
            dst[x] = static_cast<uint8_t>((v * 255 + 32767) / 65535);
        }
        return dst;
    }
}

void removeWhiteMatte(uint8_t* row, const uint8_t* alpha, int depth, size_t width)
{
    // c = c' * a + top * (1 - a), solved for c' and rounded.
    if (depth == 8) {
        for (size_t x = 0; x < width; ++x) {
            // Fully transparent pixels are skipped to avoid dividing by zero, and opaque ones
            // because nothing was blended.
            const int64_t a = alpha[x];
            if (a == 0 || a == 255)
                continue;
            // 8-bit form of c' = (c - 255 + a) * 255 / a: a = 128 and c = 200 give 145, and 145
            // blended with white at 128 gives about 200 again.
            const int64_t v = ((row[x] + a - 255) * 255 + a / 2) / a;
            // Clamped because a stored value below 255 - a solves to a negative colour.
            row[x] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
        }
        return;
    }
    for (size_t x = 0; x < width; ++x) {
        // int64 keeps (c + a - 65535) * 65535 in range, since it can approach 2^33 and overflow 32
        // bits.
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
    // With no alpha plane, every pixel is written opaque.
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

// CIE L*a*b* relative to D50 (the PSD Lab white) to sRGB, adapted to D65
// with the Bradford transform folded into the matrix. L in 0..100, a and b
// around 0.
void labToBgr(double L, double a, double b, const std::array<uint8_t, kCurveSteps>& curve, uint8_t* bgr)
{
    // Inverts the CIE L*a*b* relation, giving f values for Y, X and Z from L, a and b.
    const double fy = (L + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    auto inverse = [](double f) {
        constexpr double e = 6.0 / 29.0;
        // Cube above 6/29 and a linear segment below it, one for each part of the forward
        // function.
        return f > e ? f * f * f : 3.0 * e * e * (f - 4.0 / 29.0);
    };
    // X and Z are scaled by the D50 white point and Y by 1.
    const double X = 0.9642 * inverse(fx);
    const double Y = inverse(fy);
    const double Z = 0.8249 * inverse(fz);
    // The matrix rows are written in B, G, R order: the first goes to blue and the last to red.
    bgr[0] = linearToSrgb(0.0719453 * X - 0.2289914 * Y + 1.4052427 * Z, curve);
    bgr[1] = linearToSrgb(-0.9787684 * X + 1.9161415 * Y + 0.0334540 * Z, curve);
    bgr[2] = linearToSrgb(3.1338561 * X - 1.6168667 * Y - 0.4906146 * Z, curve);
}

} // namespace

void convertLabRow(const uint8_t* const* stored, int depth, const uint8_t* alpha, size_t width, uint8_t* bgra)
{
    const auto& curve = srgbCurve();
    const uint8_t* l = stored[0];
    const uint8_t* a = stored[1];
    const uint8_t* b = stored[2];
    if (depth == 16) {
        // Dividing 16-bit samples by 257 puts them on the 8-bit scale, so both depths share one
        // formula: 65535 gives 255, which is L 100, and 32896 gives 128, which is a = 0.
        auto at = [](const uint8_t* p, size_t x) { return double(unsigned(p[2 * x]) << 8 | p[2 * x + 1]) / 257.0; };
        interleave(width, alpha, bgra, [&](size_t x, uint8_t* p) {
            labToBgr(at(l, x) * (100.0 / 255.0), at(a, x) - 128.0, at(b, x) - 128.0, curve, p);
        });
    } else {
        // Any depth other than 16 is read as 8-bit planes.
        interleave(width, alpha, bgra, [&](size_t x, uint8_t* p) {
            labToBgr(l[x] * (100.0 / 255.0), int(a[x]) - 128, int(b[x]) - 128, curve, p);
        });
    }
}

void convertRow(ColorMode mode, const uint8_t* const* color, const uint8_t* alpha,
                const uint8_t* palette, size_t width, uint8_t* bgra)
{
    switch (mode) {
    case ColorMode::Rgb: {
        const uint8_t* __restrict r = color[0];
        const uint8_t* __restrict g = color[1];
        const uint8_t* __restrict b = color[2];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The most common case by far: whole pixels as one little-endian
        // word, which the compiler turns into vector shuffles.
        if (alpha) {
            const uint8_t* __restrict a = alpha;
            for (size_t x = 0; x < width; ++x) {
                // Blue goes in the low byte, so on little-endian memory the word is stored as B,
                // G, R, A.
                const uint32_t v = uint32_t(b[x]) | uint32_t(g[x]) << 8 | uint32_t(r[x]) << 16 | uint32_t(a[x]) << 24;
                std::memcpy(bgra + 4 * x, &v, 4);
            }
        } else {
            for (size_t x = 0; x < width; ++x) {
                const uint32_t v = uint32_t(b[x]) | uint32_t(g[x]) << 8 | uint32_t(r[x]) << 16 | 0xFF000000u;
                std::memcpy(bgra + 4 * x, &v, 4);
            }
        }
#else
        interleave(width, alpha, bgra, [=](size_t x, uint8_t* __restrict p) {
            p[0] = b[x];
            p[1] = g[x];
            p[2] = r[x];
        });
#endif
        break;
    }
    case ColorMode::Cmyk: {
        const uint8_t* __restrict c = color[0];
        const uint8_t* __restrict m = color[1];
        const uint8_t* __restrict y = color[2];
        const uint8_t* __restrict k = color[3];
        interleave(width, alpha, bgra, [=](size_t x, uint8_t* __restrict p) {
            // PSD CMYK is stored inverted, with 255 meaning no ink, so the product is already (1 -
            // Y)(1 - K) on 0..255: y = 255 and k = 255 give 255, which is white.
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
            // The palette holds 256 reds, then 256 greens, then 256 blues, so blue is at 512 + i.
            p[0] = palette[512 + i];
            p[1] = palette[256 + i];
            p[2] = palette[i];
        });
        break;
    }
    default: { // grayscale, bitmap, duotone, multichannel
        const uint8_t* __restrict v = color[0];
        interleave(width, alpha, bgra, [=](size_t x, uint8_t* __restrict p) {
            // The single plane is copied to all three channels.
            p[0] = v[x];
            p[1] = v[x];
            p[2] = v[x];
        });
        break;
    }
    }
}

} // namespace lamelo
