#pragma once
// Rectified stereo pairs with known disparity, rendered: textured surfaces
// (planes, slanted or not, cut to rectangles or ellipses) at their own
// disparities, the nearest one seen where they overlap, so occlusions,
// thin objects and uncovered background come out as a camera pair has
// them. Each view gets its own sensor noise and a slightly different
// exposure. Disparity is left x − right x of one scene point.

#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

namespace scene {

struct Surface {
    double disparity = 0;           // at the picture's centre
    double perX = 0, perY = 0;      // change per pixel across and down (a slanted plane)
    QRectF box;                     // where it lies in the left view; empty: everywhere
    bool ellipse = false;
    uint32_t seed = 1;
    double grain = 6;               // texture feature size in pixels (large: nearly plain)
};

struct Scene {
    QString name;
    int width = 640, height = 480;
    std::vector<Surface> surfaces;
    double noise = 2.0;             // sensor noise, grey levels
};

struct Pair {
    QImage left, right;
    std::vector<float> truth;       // the left view's disparity, row after row
    float truthAt(int x, int y) const { return truth[size_t(y) * size_t(left.width()) + size_t(x)]; }
};

Pair render(const Scene& s);

// A scene of boxes, poles and an ellipse on a slanted background, all
// moved by `offset` pixels of disparity: a camera file sits around −100 at
// 640 pixels, a benchmark scene around +40.
Scene objects(const QString& name, int width, int height, double offset);
// A ground plane rising to the horizon with things standing on it, of
// both signs around zero.
Scene ground(const QString& name, int width, int height, double offset);

} // namespace scene
