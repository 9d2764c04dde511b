#pragma once
// What the contour tool draws over its two panes: the curves and anchor
// markers of a contour set, and the depth profile seen from the side.

#include <QImage>
#include <QPointF>

#include <functional>
#include <vector>

#include "model/layer.h"

namespace contourdraw {

// The curve points of one chain. A branch chain starts at the anchor it
// leaves; an anchor joined to another one takes that one in as an extra
// point; a link back to the chain's first anchor closes the chain.
struct Chain {
    const Anchor* first = nullptr;
    std::vector<const Anchor*> points;
    bool closed = false;
    // Whether the anchor belongs to the chain itself (not the anchor it leaves nor a joined one).
    bool holds(const Anchor* anchor) const;
};

// Every chain of the tree below root, the branch chains before the chains
// they leave. With closeBranchesToo false, only the main chain is closed by
// a link to its first anchor; a branch chain takes that anchor in as a point.
void forEachChain(const Anchor* root, bool closeBranchesToo, const std::function<void(const Chain&)>& visit);

// Curves of the set over the two panes: front positions on `front`, side
// positions on `side`; an image point (x, y) lands at ((x - sx) * zoom,
// (y - sy) * zoom). Both overlays are cleared first. With markers every
// anchor gets a small green circle and the current one a red disc; selected
// anchors always get a red disc on the side overlay.
void drawContourOverlays(const ContourSet& set, QImage& front, QImage& side, float zoom, int sx, int sy, bool markers);

// The depth profile: each anchor at (axis + scale * offset / tan 10 degrees,
// scale * frontY), axis a third of the way across, scale the overlay height
// over the image height. The working set is drawn when no sub-layer is
// selected; every contoured sub-layer is drawn, the selected one in red,
// the others in white; the chain holding the working set's current anchor
// is drawn opaque with a green circle on that anchor.
void drawDepthProfile(QImage& overlay, int imageHeight, const Layer& owner, const Layer* subLayer,
                      const ContourSet* working);

} // namespace contourdraw
