#pragma once
// The pictures viewpoint k of n draws, warps done, ready for drawPlacements
// or a ScaledDraw. The view's left and right pictures, the anaglyph, the
// exports and the animation's frames all take their pictures from here, so
// the screen shows what the frames and the print show.

#include <QImage>

#include <functional>
#include <vector>

#include "view/scaledraw.h"

struct Layer;

namespace render {

// The contour warp of a layer for viewpoint k of a set whose last viewpoint
// is n (the owner is the layer itself at the top level); a null picture
// leaves the layer out of that viewpoint.
using LayerWarp = std::function<QImage(const Layer& owner, const Layer& layer, int k, int n)>;

// Every picture of viewpoint k of n, back to front, by the viewpoint rule
// (view/viewpoint.h): contoured layers warped by their contour (by warp,
// or by the depth warp when it is empty), layers with a depth map warped by
// it as well. Warped pictures are held by their placements. Throws
// std::bad_alloc when the list itself cannot be made; a warp that runs out
// of memory only leaves its layer out.
std::vector<Placement> viewpointPlacements(const Layer* firstLayer, float canvasWidth, int k, int n,
                                           const LayerWarp& warp = {});

// The view shows two viewpoints: its left picture is the first, its right
// picture the last.
constexpr int kViewViewpoints = 2;
inline int viewViewpoint(bool showLeft)
{
    return showLeft ? 0 : kViewViewpoints - 1;
}

} // namespace render
