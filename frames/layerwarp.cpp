/*
 * Renders a contoured layer's frame k of n by handing it to renderLayerFrame unchanged.
 */
#include "frames/framesynth.h"

#include "contour/depthwarp.h"
#include "model/layer.h"

namespace frames {

QImage renderContouredLayer(const Layer& owner, const Layer& layer, int k, int n)
{
    return renderLayerFrame(owner, layer, k, n);
}

} // namespace frames
