/*
 * Turns the viewpoint rule into drawable placements. Each layer from frameLayers goes through
 * viewpointLayer; contoured layers are rendered by the given warp or by renderLayerFrame, and
 * layers with a depth map are warped again by that map. Layers whose picture ends up null are
 * skipped.
 */
#include "view/viewpointdraw.h"

#include "contour/depthmapwarp.h"
#include "contour/depthwarp.h"
#include "view/viewpoint.h"
#include "model/layer.h"

namespace render {

std::vector<Placement> viewpointPlacements(const Layer* firstLayer, float canvasWidth, int k, int n,
                                           const LayerWarp& warp)
{
    std::vector<Placement> out;
    for (const frames::FrameLayer& item : frames::frameLayers(firstLayer)) {
        const frames::ViewpointLayer v = frames::viewpointLayer(item, canvasWidth, k, n);
        Placement placed{v.image, v.rect};
        if (v.picture == frames::LayerPicture::Warped) {
            // The warp takes the index of the last viewpoint, so n − 1 is passed rather than the
            // count.
            QImage warped = warp ? warp(*v.owner, *v.layer, k, n - 1) : renderLayerFrame(*v.owner, *v.layer, k, n - 1);
            placed = Placement::holding(std::move(warped), v.rect);
        }
        // A warp that returned a null picture drops the layer here.
        if (!placed.image || placed.image->isNull())
            continue;
        if (!v.layer->depthMap.isNull()) {
            // The map's relief adds to the contour's, on the picture the viewpoint shows.
            const QImage& picture = *placed.image;
            mapwarp::Placed mapped =
                mapwarp::warpPlaced(picture, 0, picture.height(), v.rect, v.layer->depthMap, canvasWidth, k, n - 1);
            if (mapped.image.isNull())
                continue;
            placed = Placement::holding(std::move(mapped.image), mapped.rect);
        }
        out.push_back(std::move(placed));
    }
    return out;
}

} // namespace render
