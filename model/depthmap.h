#pragma once
// A layer's relief as a grey picture: every pixel of the layer gets a depth
// of its own, `near` where the map is white and `far` where it is black,
// linear in between, on top of the layer's own depth. The map may have any
// size; it is stretched over the layer's picture.

#include <QImage>
#include <QPointF>
#include <QString>

#include <cstdint>

struct DepthMap {
    QImage picture;       // Format_Grayscale8 or Format_Grayscale16; null: the layer has no map
    int32_t near = 0;     // depth of white
    int32_t far = 0;      // depth of black
    // A map read for its size only (as the project's pictures can be): its
    // header's size and grey depth, while the picture stays null.
    QSize headerSize;
    int headerBits = 0;

    bool isNull() const { return picture.isNull(); }
    bool operator==(const DepthMap& o) const { return near == o.near && far == o.far && picture == o.picture; }
    bool operator!=(const DepthMap& o) const { return !(*this == o); }
};

namespace depthmap {

// The depths a map starts with when nothing gives them: black stays at the
// layer's own depth, white comes 10 nearer. The user changes them after.
constexpr int kDefaultNear = -10;
constexpr int kDefaultFar = 0;

// Ramps are made no larger than this on their long side: they are smooth,
// and stretching them over the picture is exact for a linear ramp.
constexpr int kMaxRampSide = 1024;

// A grey map picture from any decoded picture: 8- and 16-bit grey stay as
// they are, deeper colour becomes 16-bit grey, the rest 8-bit grey (by
// luminance; transparent pixels count as black, i.e. far).
QImage greyPicture(const QImage& image);

// Reads a map file (PNG, JPEG, BMP...); null with a message when it cannot.
QImage readMapFile(const QString& path, QString* message);

// The size a ramp for a picture of this size is made at.
QSize rampSize(int pictureWidth, int pictureHeight);

// A 16-bit linear ramp over the whole picture: white (near) on one side,
// black (far) on the opposite one. angleDegrees is the direction from white
// to black on the screen, clockwise from left-to-right: 0 white on the left,
// 90 white at the top.
QImage linearRamp(QSize size, double angleDegrees);

// A 16-bit radial ramp: white (near) at the centre, black (far) from the
// radius on. Centre and radius are fractions of the picture's width and
// height, so radius 0.5 at the middle is the ellipse touching its edges.
QImage radialRamp(QSize size, QPointF centre, double radius);

// The grey level of a map pixel as a fraction: 0 black, 1 white.
inline double levelScale(const QImage& picture)
{
    return picture.format() == QImage::Format_Grayscale16 ? 1.0 / 65535.0 : 1.0 / 255.0;
}

} // namespace depthmap
