#pragma once
// The pixel work of the patch tool: a round soft brush and the dabs that
// clone, erase or set the transparency of the pixels under it. Dabs work on
// the worker's private copy of the picture; the changed part is then written
// back into the picture the dialog shows.

#include <QRect>
#include <QRgb>
#include <QtGlobal>

#include <cstdint>
#include <vector>

class QImage;

namespace patch {

// Rows of 4 x width bytes, each pixel blue, green, red, alpha.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    uint8_t* row(int y) { return bytes.data() + size_t(y) * 4 * size_t(width); }
    const uint8_t* row(int y) const { return bytes.data() + size_t(y) * 4 * size_t(width); }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Copies an ARGB32 picture; false (and empty pixels) when memory ran out.
bool copyPixels(const QImage& image, Pixels& out);

// n x n values, 0 = full effect, 255 = no effect.
struct BrushMask {
    int size = 0;
    std::vector<uint8_t> values;
    uint8_t at(int row, int column) const { return values[size_t(row) * size_t(size) + size_t(column)]; }
};

// About 48 screen pixels wide at every zoom, fully effective within 12
// screen pixels of its centre and fading to nothing at its edge.
BrushMask buildBrushMask(float zoom);

// The dab square's top-left corner for a brush centred on (cx, cy).
inline int dabOrigin(int centre, int size) { return centre - size / 2; }

// 0 grey; otherwise by the largest channel and the order of the other two
// (1, 2 blue largest; 3, 4 green; 5, 6 red).
int colourClass(int blue, int green, int red);
double luminance(int blue, int green, int red);

// Clears one pixel (bytes B, G, R, A) that is close to the key colour:
// same colour class and a luminance within the tolerance. Close pixels
// vanish; those in the outer half of the tolerance become grey with an
// alpha that rises across that band.
void colourMatchErase(uint8_t* px, QRgb key, int tolerance);

// Each dab returns the part of the picture it may have changed (the brush
// square clipped to the picture), empty when it lies wholly outside.
//
// Clone: pixel (x, y) takes from (x - ox, y - oy), reading the copy as it is
// being written.
QRect cloneDab(Pixels& px, const BrushMask& mask, int cx, int cy, int ox, int oy);
// Erase: without a key colour the mask scales the alpha; with one, every
// pixel of the square is matched against it.
QRect eraseDab(Pixels& px, const BrushMask& mask, int cx, int cy, QRgb keyColour, int tolerance);
// Transparency: the alpha moves towards level, all the way under the core.
QRect transparencyDab(Pixels& px, const BrushMask& mask, int cx, int cy, int level);

// Copies the area of the private pixels into the shown picture's bytes.
void writeBack(const Pixels& px, uint8_t* bits, qsizetype stride, const QRect& area);

} // namespace patch
