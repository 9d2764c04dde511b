#include "frames/framesynth.h"

#include "model/layer.h"

namespace frames {

QImage renderContouredLayer(const Layer& owner, const Layer& layer, int k, int n)
{
    // The depth warp is not linked in yet: a contoured layer is drawn
    // unwarped, as in frame 0.
    (void)owner;
    (void)k;
    (void)n;
    return layer.leftImage;
}

} // namespace frames
