#pragma once
// Aligning the right photograph of a stereo pair to the left one: a rigid
// transform (rotation, scale, shift) drawn into a picture of the left
// image's size, a vertical bend through a 4 x 4 grid of control points, and
// the red-cyan mix used to compare the two.

#include <QImage>
#include <QPointF>

#include <array>

namespace photo {

struct ControlPoint {
    float x = 0;
    float y = 0;
};
// Point index = column + 4 x row.
using ControlGrid = std::array<ControlPoint, 16>;

// Evenly spaced grid whose outer points lie on the border of a w x h picture.
ControlGrid startGrid(int w, int h);

struct Transform {
    float angle = 0.0f;        // degrees, clockwise on screen for positive values
    float rightScale = 1.0f;   // right image size relative to the left image
    int shiftX = 0;            // image pixels
    int shiftY = 0;
};

// Where the whole right image is drawn in the corrected picture of size
// w x h: top-left, top-right and bottom-left corners of a parallelogram.
struct Parallelogram {
    QPointF topLeft, topRight, bottomLeft;
};
Parallelogram placement(const Transform& t, int w, int h);

// The corrected picture before any change: the top-left w x h part of the
// right image. A right image smaller than that sits at the top-left of a
// transparent picture. Null when memory ran out.
QImage startCorrected(const QImage& right, int w, int h);

// Clears the corrected picture and draws the right image into it with the
// transform; the picture keeps its size.
void drawCorrected(QImage& corrected, const QImage& right, const Transform& t);

// Bends the picture vertically: only the y of the control points count.
// Each source row of a column is spread over the destination interval the
// grid's Bezier patch maps it to; rows that would leave the picture are
// dropped, and destination pixels no row reaches stay transparent. The
// starting grid leaves every pixel where it was. Null when memory ran out.
QImage warpVertical(const QImage& source, const ControlGrid& grid);

// Red-cyan comparison: the blue and green bytes of the view are replaced by
// those of the right picture of the same size; red and alpha stay.
void overlayMix(QImage& view, const QImage& right);

} // namespace photo
