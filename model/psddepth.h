#pragma once
// A PSD may carry the relief of a layer as a grey layer of its own, named
// after it: "<name> 深度" or "<name>_depth". On import such a layer becomes
// the depth map of its sibling "<name>" instead of a layer.

#include <QString>

#include "model/depthmap.h"

#include <memory>
#include <vector>

struct Layer;

namespace psddepth {

// The depths a map taken from a PSD starts with.
constexpr int kNear = depthmap::kDefaultNear;
constexpr int kFar = depthmap::kDefaultFar;

// The name of the layer whose map a layer with this name is; empty when
// the name follows neither convention.
QString mappedName(const QString& depthLayerName);

// Moves every depth layer among the sub-layers into its sibling's map and
// drops it from the list. Pictures are placed by their rectangles (inches at
// pixelsPerInch), so the map lines up with the sibling wherever the two
// layers lie; where the depth layer has no pixels the map is black (far).
// A depth layer without a sibling stays an ordinary layer.
void attachDepthMaps(std::vector<std::unique_ptr<Layer>>& subLayers, double pixelsPerInch);

} // namespace psddepth
