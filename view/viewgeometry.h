#pragma once
// The arithmetic of the main view: where the composite lies in the client
// area, how client pixels map to canvas inches, zoom steps, which handle or
// layer a point hits, and how a drag or a rectangle change moves layers.
// Headless, so the numbers can be checked without a window.

#include <QPoint>
#include <QPointF>
#include <QRect>

class CVemoDoc;
struct Layer;
class QImage;

namespace viewgeo {

// Pixels per inch of the composite.
constexpr int kDpi = 72;

// What a left-button drag changes.
namespace Drag {
constexpr int None = 0;
constexpr int Bottom = 4;   // height
constexpr int Corner = 5;   // height, width in proportion
constexpr int Right = 6;    // width
constexpr int Move = 9;     // x and y
} // namespace Drag

// A layer rectangle in inches, as the view remembers it at a press.
struct RectF {
    float x = 0, y = 0, width = 0, height = 0;
};
RectF rectOf(const Layer& layer);

// Where the zoomed composite lies in the client area and how far each
// scroll bar may go (its minimum is always 0).
struct Placement {
    int originX = 0, originY = 0;
    int hMax = 0, vMax = 0;
    int zoomedWidth = 0, zoomedHeight = 0;
};
Placement placePicture(int compositeWidth, int compositeHeight, float zoom, int clientWidth, int clientHeight);

// One wheel step: +0.1 for a positive turn, -0.1 otherwise, never below 0.1.
float stepZoom(float zoom, bool up);
// The zoom as the panels show it: trunc(zoom x 100).
int zoomPercent(float zoom);

QPointF clientToCanvas(const QPoint& client, float zoom, int originX, int originY);

// The handles keep their size on screen at every zoom: kHandlePixels
// square, hanging below and right of the frame, and they take a press
// kHandleGrabPixels around them too.
constexpr int kHandlePixels = 9;
constexpr int kHandleGrabPixels = 3;

// 4, 5 or 6 for the bottom, corner or right handle of the layer under the
// canvas point, else 0.
int HitHandle(const Layer& current, const QPointF& p, float zoom);
// The topmost drawn layer under the point (what is drawn last is hit
// first), or null.
Layer* HitLayer(const CVemoDoc& doc, const QPointF& p);

// The layer's rectangle after the mouse moved from down to now in drag
// mode `mode`, starting from `start`.
void applyDrag(Layer& layer, int mode, const QPoint& down, const QPoint& now, const RectF& start, float zoom);

// Moves and scales the layer's sub-layers from the old rectangle to the
// layer's present one, and marks the project changed.
void ScaleSubLayers(CVemoDoc& doc, Layer& layer, const RectF& old);
// Divides every top-level layer's x and width by a and y and height by b,
// carrying the sub-layers along.
void ScaleAllLayers(CVemoDoc& doc, float a, float b);

// The selection frame of a layer in client pixels (its unshifted rectangle).
QRect selectionFrameRect(const Layer& layer, float zoom, int originX, int originY);
// The layer frame and its three handles, in client (logical) pixels; a
// target with a device pixel ratio gets them at that ratio, as sharp.
void DrawSelectionFrame(QImage& target, int left, int top, int width, int height);

} // namespace viewgeo
