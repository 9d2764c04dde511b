/*
 * Brush work on a separate copy of an ARGB32 picture, whose bytes are read as blue, green, red,
 * alpha. copyPixels makes the copy and buildBrushMask makes a square mask for a zoom. Each dab
 * function changes the mask's square around a centre, clipped to the picture, and returns that
 * area for writeBack to copy into the picture's bits. Mask values run from 0, full effect, to 255,
 * no effect.
 */
#include "tools/patchbrush.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace patch {

namespace {

QRect dabSquare(const Pixels& px, const BrushMask& mask, int cx, int cy)
{
    const QRect square(dabOrigin(cx, mask.size), dabOrigin(cy, mask.size), mask.size, mask.size);
    return square.intersected(QRect(0, 0, px.width, px.height));
}

} // namespace

bool copyPixels(const QImage& image, Pixels& out)
{
    // On a null or non-ARGB32 picture, or when the copy cannot be allocated, this returns false
    // and leaves out empty.
    out = Pixels();
    if (image.isNull() || image.format() != QImage::Format_ARGB32)
        return false;
    try {
        out.bytes.resize(size_t(image.width()) * size_t(image.height()) * 4);
    } catch (const std::bad_alloc&) {
        out.bytes.clear();
        return false;
    }
    out.width = image.width();
    out.height = image.height();
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.row(y), image.constScanLine(y), size_t(out.width) * 4);
    return true;
}

BrushMask buildBrushMask(float zoom)
{
    BrushMask mask;
    // The zoom moves in float steps of 0.2, so 0.4 may be stored a hair
    // above 0.4; the slack keeps such a zoom from losing a pixel of brush.
    constexpr double kSlack = 1e-3;
    // Zoom 1 gives size 49, half 24 and core 12.001; zoom 2 gives 25, 12 and 6.001; the size never
    // drops below one.
    mask.size = std::max(int(48.0 / double(zoom) + 1.0 + kSlack), 1);
    const double core = 12.0 / double(zoom) + kSlack;
    const int half = mask.size / 2;
    mask.values.resize(size_t(mask.size) * size_t(mask.size));
    for (int r = 0; r < mask.size; ++r) {
        for (int c = 0; c < mask.size; ++c) {
            const double dx = half - c, dy = half - r;
            const double d = std::sqrt(dx * dx + dy * dy);
            int value = 0;
            // The value is 0 within the core, then rises with the square root of the distance past
            // it: at zoom 1, distance 18 gives 255 × √0.5 ≈ 180, and corners beyond half clamp to
            // 255.
            if (d > core)
                value = half > core ? int(255.0 * std::sqrt((d - core) / (half - core))) : 255;
            mask.values[size_t(r) * size_t(mask.size) + size_t(c)] = uint8_t(std::min(value, 255));
        }
    }
    return mask;
}

// Returns 0 for grey, else 1 to 6 by the largest channel (blue 1–2, green 3–4, red 5–6) and the
// order of the other two.
int colourClass(int b, int g, int r)
{
    if (b == g && g == r)
        return 0;
    if (b >= g && b >= r)
        return g >= r ? 1 : 2;
    if (g >= r)
        return r >= b ? 3 : 4;
    return b >= g ? 5 : 6;
}

namespace {
// Luminance in thousandths, so that greys and equal steps on all three
// channels compare exactly.
inline int luminance1000(int b, int g, int r) { return 299 * r + 587 * g + 114 * b; }
} // namespace

double luminance(int b, int g, int r) { return luminance1000(b, g, r) / 1000.0; }

void colourMatchErase(uint8_t* px, QRgb key, int tolerance)
{
    const int kb = qBlue(key), kg = qGreen(key), kr = qRed(key);
    if (colourClass(kb, kg, kr) != colourClass(px[0], px[1], px[2]))
        return;
    const int lp = luminance1000(px[0], px[1], px[2]);
    const double d = std::abs(luminance1000(kb, kg, kr) - lp) / 1000.0;
    // Only pixels of the key's class are touched, and d is their luminance gap on the 0–255 scale:
    // from the tolerance up the pixel stays, below half of it the pixel is cleared, and in between
    // it fades.
    if (d >= tolerance)
        return;
    if (d < tolerance / 2) {
        px[0] = px[1] = px[2] = px[3] = 0;
        return;
    }
    // Tolerance 40 and d = 30 give alpha (60 − 40) × 255 / 40 + 0.5 = 128; the clamp catches the
    // negative ramp that an odd tolerance's truncated half can give.
    const uint8_t grey = uint8_t(lp / 1000);
    px[0] = px[1] = px[2] = grey;
    // The ramp (2d - t) / t runs from 0 to 1 across the band.
    const double alpha = (2.0 * d - tolerance) * 255.0 / tolerance;
    px[3] = uint8_t(std::clamp(alpha + 0.5, 0.0, 255.0));
}

QRect cloneDab(Pixels& px, const BrushMask& mask, int cx, int cy, int ox, int oy)
{
    // Blends the pixel at (x − ox, y − oy) of the same buffer over each square pixel, weighted by
    // 255 − mask and by source alpha; sources that lie outside, are transparent or sit under mask
    // 255 are skipped.
    const QRect area = dabSquare(px, mask, cx, cy);
    const int left = dabOrigin(cx, mask.size), top = dabOrigin(cy, mask.size);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int sy = y - oy;
        if (sy < 0 || sy >= px.height)
            continue;
        uint8_t* dst = px.row(y);
        const uint8_t* src = px.row(sy);
        for (int x = area.left(); x <= area.right(); ++x) {
            const int sx = x - ox;
            const int m = mask.at(y - top, x - left);
            if (sx < 0 || sx >= px.width || m == 255)
                continue;
            const uint8_t* s = src + 4 * sx;
            if (s[3] == 0)
                continue;
            uint8_t* d = dst + 4 * x;
            // Source weight w = W / 255 and destination weight q = dA (255 - w) / 255,
            // kept as exact fractions so that the truncations are exact too.
            const int64_t W = int64_t(255 - m) * s[3];
            const int64_t rest = 65025 - W;              // 255 (255 - w)
            const int64_t dq = int64_t(d[3]) * rest;     // 65025 q
            // Source 200 at alpha 128 under mask 0, over 100 at alpha 255, gives W 32640 and rest
            // 32385, so colour 150 and alpha 255.
            for (int b = 0; b < 3; ++b)
                d[b] = uint8_t((int64_t(s[b]) * W * 255 + int64_t(d[b]) * dq) / 16581375);
            d[3] = uint8_t((16581375 - rest * (255 - d[3])) / 65025);
        }
    }
    return area;
}

QRect eraseDab(Pixels& px, const BrushMask& mask, int cx, int cy, QRgb keyColour, int tolerance)
{
    const QRect area = dabSquare(px, mask, cx, cy);
    const int left = dabOrigin(cx, mask.size), top = dabOrigin(cy, mask.size);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uint8_t* row = px.row(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            uint8_t* p = row + 4 * x;
            if (p[3] == 0)
                continue;
            // With a nonzero key, the mask plays no part and every pixel of the square is tested
            // by colour; otherwise alpha is scaled by mask / 255. Transparent pixels never change.
            if (keyColour != 0)
                colourMatchErase(p, keyColour, tolerance);
            else
                p[3] = uint8_t(mask.at(y - top, x - left) * p[3] / 255);
        }
    }
    return area;
}

QRect transparencyDab(Pixels& px, const BrushMask& mask, int cx, int cy, int level)
{
    const QRect area = dabSquare(px, mask, cx, cy);
    const int left = dabOrigin(cx, mask.size), top = dabOrigin(cy, mask.size);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uint8_t* row = px.row(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            uint8_t* p = row + 4 * x;
            if (p[3] == 0)
                continue;
            const int m = mask.at(y - top, x - left);
            // Alpha moves toward level by (255 − mask) / 255: alpha 255, level 0 and mask 128 give
            // 128, and a level above alpha raises it.
            p[3] = uint8_t(p[3] - ((255 - m) * (p[3] - level)) / 255);
        }
    }
    return area;
}

void writeBack(const Pixels& px, uint8_t* bits, qsizetype stride, const QRect& area)
{
    // Only the part inside the picture is copied, with rows stride bytes apart; a null bits
    // pointer does nothing.
    const QRect a = area.intersected(QRect(0, 0, px.width, px.height));
    if (a.isEmpty() || !bits)
        return;
    for (int y = a.top(); y <= a.bottom(); ++y)
        std::memcpy(bits + stride * y + 4 * a.left(), px.row(y) + 4 * a.left(), size_t(a.width()) * 4);
}

} // namespace patch
