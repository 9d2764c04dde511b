#pragma once
// Cutting the background out of a layer's pictures, in place.
//
// KeyTransparent removes every pixel close to the colour of the top-left
// pixel (same alpha, same top three bits in each colour channel), removes
// specks of at most five pixels left between transparent ones in a row and
// fades both ends of longer runs (alpha AND 0x50, 0xA0).
//
// KeyBlue removes blue by chrominance: strongly blue pixels become fully
// transparent, weakly blue ones partly, against a running mean of the blue
// measure that is carried from the left picture into the right one.

#include <QImage>

struct Layer;

namespace keying {

constexpr QRgb kKeyMask = 0xFFE0E0E0u;

// One picture. False (and nothing changed) when the picture is not a
// usable 32-bit ARGB bitmap.
bool keyTransparent(QImage& image);

// The chrominance of one pixel as the blue keying sees it, each value
// computed in double precision and kept as a 32-bit float.
struct BlueMeasure {
    float u = 0;
    float v = 0;
    bool isBlue() const { return u > 0 && v < u; }
    float d() const { return u - v; }
};
inline BlueMeasure blueMeasure(QRgb p)
{
    const double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return {float(0.436 * b - (0.147 * r + 0.289 * g)), float(0.615 * r - 0.515 * g + 0.1 * b)};
}

// The alpha byte a weakly blue pixel (d ≤ strength) keeps:
// the low byte of trunc(255 − (d − strength) × 255 / strength).
int blueAlpha(float d, float strength);

// One picture, with the running mean carried in and out.
bool keyBlue(QImage& image, float& blueStrength);

} // namespace keying

// which: -1 the left picture, 1 the right picture; an absent picture is left alone.
bool KeyTransparent(int which, Layer& layer);
// The left picture, then the right one; stops at the first that is absent.
void KeyBlue(Layer& layer);
