#pragma once
// Separation of a contoured sub-layer from its owner: the sub-layer gets
// its spans, its left image (the region cut out of the owner, or an edge
// strip), its right image (the left image warped by the full displacement)
// and its rectangle on the canvas.

#include <QImage>

#include <vector>

#include "contour/depthwarp.h"
#include "model/layer.h"

namespace SeparateResult {
constexpr int Separated = 1;
// A main-chain anchor lies at or beyond the image's right or bottom edge,
// or the spans do not fit the image ("锚点超界，请注意！").
constexpr int Refused = 0;
// The scratch pictures could not be made; the layer is as it was
// ("内存空间不够!请保存项目到文件后退出！").
constexpr int OutOfMemory = -1;
// The contour crosses no row of the image, so there is no region
// ("无布线操作或布线不完整！"); the layer keeps its images.
constexpr int NoRegion = -2;
} // namespace SeparateResult

// Separates the sub-layer from its owner (the top-level layer that holds
// it). See SeparateResult. A layer without contour anchors is left as it is
// and counts as separated.
int separateLayer(Layer& layer, const Layer& owner);

// Paints the region inside the closed curve through the front positions of
// the chain from `first` (branches and joins ignored): filled, then outlined
// with a 1-pixel pen, both in `colour`.
void drawRegionMask(const Anchor* first, QImage& mask, uint32_t colour);

// The box-sized picture of the region: the owner's left-image pixels where
// the mask's blue byte is set; where the mask also shows an earlier region
// (red byte set) and the owner has a right image, that image's pixel
// shifted by the row's current span shift. Reads outside an image are
// transparent.
QImage cutOutRegion(const QImage& ownerLeft, const QImage& ownerRight, const QImage& mask,
                    const std::vector<Span>& spans, const Box& box);

// A box-sized edge strip of `src` (the owner's image) from the first `rows`
// spans: mirrored, the picture right of the front line turned round; else
// the strip's own columns. Reads outside `src` are transparent.
QImage edgeStrip(const Layer& layer, const QImage& src, const std::vector<Span>& spans, bool mirrored, const Box& box,
                 int rows);
