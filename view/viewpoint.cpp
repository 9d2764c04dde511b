/*
 * Works out, for viewpoint k of n, which layers are drawn, in what order, from which picture and
 * at what horizontal shift. frameLayers flattens the layer list into drawing order, layerPicture
 * picks a warped, left or right picture, and viewpointLayer joins that choice with frameX into one
 * rectangle. viewpointLayers does this for every drawn layer. Nothing is kept between calls.
 */
#include "view/viewpoint.h"

#include "model/layer.h"

namespace frames {

double FrameShift(int depth, float canvasWidth, int k, int n)
{
    // Guards the division by n − 1; a single viewpoint never moves a layer.
    if (n <= 1)
        return 0.0;
    // Example: depth 10, canvas 8 inches, k = 1, n = 3 gives (10 × 8 × 1) / (2 × 200) = 0.2
    // inches.
    return ((double(depth) * double(canvasWidth)) * double(k)) / (double(n - 1) * 200.0);
}

float frameX(float x, int depth, float canvasWidth, int k, int n)
{
    return float(FrameShift(depth, canvasWidth, k, n) + double(x));
}

std::vector<FrameLayer> frameLayers(const Layer* firstLayer)
{
    std::vector<FrameLayer> out;
    for (const Layer* top = firstLayer; top; top = top->next) {
        if (top->visible)
            out.push_back({top, top});
        // Only one level of sub-layers is walked; children of sub-layers are not listed.
        for (const Layer* sub = top->firstChild; sub; sub = sub->next)
            if (sub->visible)
                out.push_back({sub, top});
    }
    return out;
}

bool isRightHalf(int k, int n)
{
    // k < n / 2 without rounding: of 15 viewpoints 0 … 7 are on the left.
    return 2LL * k >= n;
}

bool hasRelief(const Layer& layer)
{
    return layer.contour && !layer.spans.empty();
}

LayerPicture layerPicture(const Layer& layer, int k, int n)
{
    if (hasRelief(layer))
        return LayerPicture::Warped;
    // A depth map makes every viewpoint from the left picture; a pair's
    // right photograph would show the same relief a second time.
    if (!layer.depthMap.isNull())
        return LayerPicture::Left;
    // With the view's two viewpoints, k = 0 shows the left image and k = 1 the right one, since 2
    // × 1 ≥ 2.
    return !layer.rightImage.isNull() && isRightHalf(k, n) ? LayerPicture::Right : LayerPicture::Left;
}

const QImage& sideImage(const Layer& layer, bool right)
{
    return right && !layer.rightImage.isNull() ? layer.rightImage : layer.leftImage;
}

ViewpointLayer viewpointLayer(const FrameLayer& item, float canvasWidth, int k, int n)
{
    const Layer& l = *item.layer;
    ViewpointLayer out;
    out.layer = item.layer;
    out.owner = item.owner;
    out.picture = layerPicture(l, k, n);
    // A warped layer keeps a null image, and the caller must make its picture.
    if (out.picture != LayerPicture::Warped)
        out.image = &sideImage(l, out.picture == LayerPicture::Right);
    out.rect = QRectF(frameX(l.x, l.depth, canvasWidth, k, n), l.y, l.width, l.height);
    return out;
}

std::vector<ViewpointLayer> viewpointLayers(const Layer* firstLayer, float canvasWidth, int k, int n)
{
    std::vector<ViewpointLayer> out;
    for (const FrameLayer& item : frameLayers(firstLayer))
        out.push_back(viewpointLayer(item, canvasWidth, k, n));
    return out;
}

} // namespace frames
