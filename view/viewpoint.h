#pragma once
// What the project looks like from viewpoint k of n, from the left view
// (k = 0) to the right view (k = n − 1): which layers are drawn, in which
// order, from which of their pictures and where. The animation's frames,
// the frame files, the interlaced print and the print preview all draw
// their viewpoints by this one rule, so that none shows a different
// picture from the others or from the view.

#include <QImage>
#include <QRectF>

#include <vector>

struct Layer;

namespace frames {

// How far viewpoint k of n moves a layer of this depth, in inches:
// ((depth × canvasWidth) × k) / ((n − 1) × 200), 0 when n ≤ 1. A positive
// depth moves right towards the right view (behind the print surface), a
// negative one left (in front of it).
double FrameShift(int depth, float canvasWidth, int k, int n);
// The layer's left edge in viewpoint k of n: FrameShift + x, kept as a float.
float frameX(float x, int depth, float canvasWidth, int k, int n);

// A layer a viewpoint draws, and the top-level layer that holds it (the
// layer itself at the top level), which the depth warp needs.
struct FrameLayer {
    const Layer* layer;
    const Layer* owner;
};
// The layers every viewpoint draws, back to front. A visible top-level
// layer is drawn, as the view shows it, and its visible sub-layers over it:
// cut-outs move over their own photograph, which shows where they move away.
// An invisible top-level layer is replaced by its visible sub-layers.
std::vector<FrameLayer> frameLayers(const Layer* firstLayer);

// Whether a layer is warped by its contour: it has a contour and the spans
// its separation made. A contour not separated yet has no relief, and the
// layer is drawn flat rather than left out.
bool hasRelief(const Layer& layer);
// Which picture of a layer a viewpoint shows: a layer with relief is warped
// for the viewpoint; a layer with a right image (a stereo pair) shows its
// left image in the left half of the viewpoints (k < n / 2) and its right
// image in the right half; any other layer its left image. A layer with a
// depth map shows its left (or contour-warped) picture in every viewpoint,
// and whoever draws it warps that picture by the map as well.
enum class LayerPicture { Left, Right, Warped };
bool isRightHalf(int k, int n);
LayerPicture layerPicture(const Layer& layer, int k, int n);
// The unwarped picture a layer shows on one side: the right image on the
// right when it has one, else the left image.
const QImage& sideImage(const Layer& layer, bool right);

// One layer as viewpoint k of n draws it.
struct ViewpointLayer {
    const Layer* layer = nullptr;
    const Layer* owner = nullptr;
    LayerPicture picture = LayerPicture::Left;
    const QImage* image = nullptr;   // the left or right image; null when warped
    QRectF rect;                     // inches on the canvas, moved by FrameShift
};
ViewpointLayer viewpointLayer(const FrameLayer& item, float canvasWidth, int k, int n);
// Every layer of viewpoint k of n, back to front.
std::vector<ViewpointLayer> viewpointLayers(const Layer* firstLayer, float canvasWidth, int k, int n);

} // namespace frames
