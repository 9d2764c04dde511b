/*
 * Turns the anchor trees of contour sets into curves on overlay images. chainStarts collects the
 * first anchor of each chain, forEachChain builds each chain's point list and closed flag and
 * hands it to a visitor, and the two drawing functions map those anchors to overlay pixels and
 * draw them through img::Surface. Nothing here changes a contour set; only the overlays passed in
 * are cleared and drawn on.
 */
#include "contour/contourdraw.h"

#include <QVector>

#include <algorithm>
#include <cmath>

#include "model/imaging.h"

namespace contourdraw {

namespace {

constexpr QRgb kCurve = 0x80FF0000u;
constexpr QRgb kBranchCurve = 0x80FFFFFFu;
constexpr QRgb kOtherLayer = 0x80FFFFFFu;
constexpr QRgb kMarker = 0xFF00FF00u;
constexpr QRgb kCurrent = 0xFFFF0000u;
constexpr QRgb kAxis = 0xFFFFFF00u;

QRectF markerRect(const QPointF& p)
{
    return QRectF(p.x() - 2, p.y() - 2, 4, 4);
}

void fillDisc(img::Surface& s, const QPointF& p)
{
    s.fillEllipse(markerRect(p), QColor::fromRgba(kCurrent));
}

// The first anchor of every chain, in pre-order.
std::vector<const Anchor*> chainStarts(const Anchor* root)
{
    std::vector<const Anchor*> starts;
    if (!root)
        return starts;
    starts.push_back(root);
    // The root starts the main chain, and each anchor's branch pointer starts one more chain, so a
    // tree with two branches gives three starts. The callback only reads, so the const_cast
    // changes nothing.
    forEachPreOrder(const_cast<Anchor*>(root), [&](Anchor* a) {
        if (a->branch)
            starts.push_back(a->branch);
    });
    return starts;
}

} // namespace

bool Chain::holds(const Anchor* anchor) const
{
    // Only next links from first are walked, so neither the anchor a branch leaves nor a joinTo
    // target added to points counts.
    for (const Anchor* a = first; a; a = a->next)
        if (a == anchor)
            return true;
    return false;
}

void forEachChain(const Anchor* root, bool closeBranchesToo, const std::function<void(const Chain&)>& visit)
{
    const std::vector<const Anchor*> starts = chainStarts(root);
    // Later starts in pre-order lie deeper or further along, so going
    // backwards draws every branch before the chain it leaves.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        Chain chain;
        chain.first = *it;
        // Example: with closeBranchesToo false, a branch whose last anchor joins its own first
        // anchor gets that anchor appended as a point and is drawn as an open curve that ends
        // where it began.
        const bool mayClose = closeBranchesToo || !chain.first->prev;
        // A branch chain's curve starts at the anchor it leaves, so it meets its parent chain.
        if (chain.first->prev)
            chain.points.push_back(chain.first->prev);
        for (const Anchor* a = chain.first; a; a = a->next) {
            chain.points.push_back(a);
            if (a->joinTo == chain.first && mayClose)
                chain.closed = true;
            else if (a->joinTo)
                chain.points.push_back(a->joinTo);
        }
        visit(chain);
    }
}

void drawContourOverlays(const ContourSet& set, QImage& front, QImage& side, float zoom, int sx, int sy, bool markers)
{
    front.fill(0);
    side.fill(0);
    img::Surface f(&front), s(&side);
    auto frontAt = [&](const Anchor* a) { return QPointF((a->frontX - sx) * zoom, (a->frontY - sy) * zoom); };
    auto sideAt = [&](const Anchor* a) { return QPointF((a->sideX - sx) * zoom, (a->sideY - sy) * zoom); };

    forEachChain(set.root, false, [&](const Chain& chain) {
        QVector<QPointF> fp, sp;
        for (const Anchor* a : chain.points) {
            fp.append(frontAt(a));
            sp.append(sideAt(a));
        }
        if (markers) {
            for (const Anchor* a = chain.first; a; a = a->next) {
                f.drawEllipse(markerRect(frontAt(a)), kMarker);
                s.drawEllipse(markerRect(sideAt(a)), kMarker);
            }
        }
        const QRgb colour = chain.closed || !chain.first->prev ? kCurve : kBranchCurve;
        f.drawCurve(fp, chain.closed, colour);
        s.drawCurve(sp, chain.closed, colour);
    });
    if (markers && set.current) {
        fillDisc(f, frontAt(set.current));
        fillDisc(s, sideAt(set.current));
    }
    // Selected anchors are marked on the side overlay only, whether or not markers is set.
    for (int i = 0; i < set.selectedCount; ++i)
        fillDisc(s, sideAt(set.selected[size_t(i)]));
}

void drawDepthProfile(QImage& overlay, int imageHeight, const Layer& owner, const Layer* subLayer,
                      const ContourSet* working)
{
    if (overlay.isNull())
        return;
    overlay.fill(0);
    const int ow = overlay.width(), oh = overlay.height();
    // A non-positive image height gives scale 0, which puts every point at (axis, 0).
    const float scale = imageHeight > 0 ? float(oh) / float(imageHeight) : 0.0f;
    const int axis = ow / 3;
    // The cotangent of 10 degrees, about 5.67: an offset of 2 image pixels at scale 0.5 lands
    // about 5.7 pixels right of the axis.
    const float depthPerOffset = float(1.0 / std::tan(10.0 * M_PI / 180.0));
    img::Surface s(&overlay);
    const Anchor* current = working ? working->current : nullptr;

    auto drawSet = [&](const ContourSet& set, QRgb colour) {
        auto at = [&](const Anchor* a) {
            return QPointF(axis + scale * (a->sideX - a->frontX) * depthPerOffset, scale * a->frontY);
        };
        forEachChain(set.root, true, [&](const Chain& chain) {
            QVector<QPointF> pts;
            for (const Anchor* a : chain.points)
                pts.append(at(a));
            const bool holdsCurrent = current && chain.holds(current);
            s.drawCurve(pts, chain.closed, holdsCurrent ? kCurrent : colour);
            if (holdsCurrent)
                s.drawEllipse(markerRect(at(current)), kMarker);
        });
    };

    // With a sub-layer selected, the working set is that sub-layer's own contour, which the loop
    // below draws, so it is skipped here rather than drawn twice.
    if (!subLayer && working)
        drawSet(*working, kCurve);
    for (const Layer* sub = owner.firstChild; sub; sub = sub->next)
        if (sub->contour)
            drawSet(*sub->contour, sub == subLayer ? kCurve : kOtherLayer);
    s.drawLine(QPointF(axis, 0), QPointF(axis, oh), kAxis, 2);
}

} // namespace contourdraw
