// The main view's numbers and the layer edits, without a window.

#include <gtest/gtest.h>

#include <QPainter>

#include "fixtures.h"
#include "model/vemodoc.h"
#include "view/layeredit.h"
#include "view/rendersnapshot.h"
#include "view/viewgeometry.h"

using namespace viewgeo;

TEST(Placement, CentresANarrowPictureAndScrollsATallOne)
{
    // 6 x 9 inches at 72 dpi in a 1000 x 500 client.
    const Placement p = placePicture(432, 648, 1.0f, 1000, 500);
    EXPECT_EQ(p.originX, 284);
    EXPECT_EQ(p.hMax, 0);
    EXPECT_EQ(p.originY, 0);
    EXPECT_EQ(p.vMax, 148);

    // Zoomed to 0.5 it fits both ways.
    const Placement half = placePicture(432, 648, 0.5f, 1000, 500);
    EXPECT_EQ(half.zoomedWidth, 216);
    EXPECT_EQ(half.zoomedHeight, 324);
    EXPECT_EQ(half.originX, 392);
    EXPECT_EQ(half.originY, 88);
    EXPECT_EQ(half.vMax, 0);

    // No composite: nothing to scroll.
    const Placement none = placePicture(0, 0, 1.0f, 300, 200);
    EXPECT_EQ(none.hMax + none.vMax, 0);
}

TEST(Zoom, StepsAreFloatTenthsWithAFloor)
{
    EXPECT_EQ(zoomPercent(stepZoom(1.0f, false)), 89);
    EXPECT_EQ(zoomPercent(stepZoom(1.0f, true)), 110);
    float z = 1.0f;
    for (int i = 0; i < 8; ++i)
        z = stepZoom(z, false);
    EXPECT_GT(z, 0.1f);
    z = stepZoom(z, false);   // the ninth step falls below 0.1
    EXPECT_EQ(z, float(0.1));
    EXPECT_EQ(stepZoom(z, false), float(0.1));
    float up = 1.0f;
    for (int i = 0; i < 100; ++i)
        up = stepZoom(up, true);
    EXPECT_EQ(up, 10.0f);   // 1000 %, where the zoom field stops too
}

TEST(Mapping, ClientToCanvasUndoesTheZoomAndOrigin)
{
    const QPointF p = clientToCanvas(QPoint(284 + 144, 72), 2.0f, 284, 0);
    EXPECT_FLOAT_EQ(float(p.x()), 1.0f);
    EXPECT_FLOAT_EQ(float(p.y()), 0.5f);
}

TEST(Hits, HandlesAreTestedBottomCornerRight)
{
    Layer l;
    l.x = 1, l.y = 1, l.width = 2, l.height = 1;
    EXPECT_EQ(HitHandle(l, {2.0, 2.0}, 1.0f), Drag::Bottom);
    EXPECT_EQ(HitHandle(l, {3.0, 2.0}, 1.0f), Drag::Corner);
    EXPECT_EQ(HitHandle(l, {3.0, 1.5}, 1.0f), Drag::Right);
    // The handles keep their screen size, 9 pixels and 3 around them, at
    // every zoom: in inches they shrink as the zoom grows.
    for (float zoom : {0.25f, 1.0f, 2.0f, 8.0f}) {
        const double px = 1.0 / (72.0 * zoom);
        EXPECT_EQ(HitHandle(l, {3.0 + 11 * px, 1.5}, zoom), Drag::Right) << zoom;
        EXPECT_EQ(HitHandle(l, {3.0 + 12.5 * px, 1.5}, zoom), Drag::None) << zoom;
        EXPECT_EQ(HitHandle(l, {3.0 - 2.5 * px, 1.5}, zoom), Drag::Right) << zoom;   // a little inside the frame too
        EXPECT_EQ(HitHandle(l, {2.0, 2.0 + 11 * px}, zoom), Drag::Bottom) << zoom;
        EXPECT_EQ(HitHandle(l, {3.0 + 11 * px, 2.0 + 11 * px}, zoom), Drag::Corner) << zoom;
    }
}

TEST(Hits, TopmostDrawnLayerWinsSubLayersOverTheirOwner)
{
    CVemoDoc doc;
    Layer* back = addTop(doc, "back", {0, 0, 6, 9});
    Layer* front = addTop(doc, "front", {1, 1, 2, 2});
    Layer* sub = addSub(front, "sub", {1.5, 1.5, 0.5, 0.5});
    Layer* sub2 = addSub(front, "sub2", {1.6, 1.6, 0.5, 0.5});
    Layer* top = addTop(doc, "top", {1.9, 1.9, 0.5, 0.5});

    // A visible owner is drawn with its ticked sub-layers over it.
    EXPECT_EQ(HitLayer(doc, {1.7, 1.7}), sub2);    // the last sub-layer is drawn on top
    EXPECT_EQ(HitLayer(doc, {1.55, 1.55}), sub);
    EXPECT_EQ(HitLayer(doc, {2.5, 1.2}), front);   // the owner where no sub-layer lies
    EXPECT_EQ(HitLayer(doc, {2.0, 2.0}), top);     // a later top-level layer covers them all
    EXPECT_EQ(HitLayer(doc, {3.0, 1.5}), back);    // right edge of front is not inside it
    EXPECT_EQ(HitLayer(doc, {7.0, 1.5}), nullptr);

    front->visible = 0;
    EXPECT_EQ(HitLayer(doc, {1.7, 1.7}), sub2);
    EXPECT_EQ(HitLayer(doc, {2.5, 1.2}), back);    // the hidden owner's own area
    sub2->visible = 0;
    EXPECT_EQ(HitLayer(doc, {1.7, 1.7}), sub);
    front->visible = 1;
    EXPECT_EQ(HitLayer(doc, {2.05, 1.7}), front);  // an unticked sub-layer is not hit
}

TEST(Drag, EachModeChangesItsOwnValues)
{
    const RectF start{1, 1, 2, 1};
    auto dragged = [&](int mode, QPoint to, float zoom = 1.0f) {
        Layer l;
        l.x = start.x, l.y = start.y, l.width = start.width, l.height = start.height;
        applyDrag(l, mode, QPoint(100, 100), to, start, zoom);
        return l;
    };
    Layer moved = dragged(Drag::Move, {172, 64});
    EXPECT_FLOAT_EQ(moved.x, 2.0f);
    EXPECT_FLOAT_EQ(moved.y, 0.5f);
    EXPECT_FLOAT_EQ(moved.width, 2.0f);
    Layer taller = dragged(Drag::Bottom, {300, 136}, 2.0f);
    EXPECT_FLOAT_EQ(taller.height, 1.25f);
    EXPECT_FLOAT_EQ(taller.width, 2.0f);
    Layer wider = dragged(Drag::Right, {136, 0});
    EXPECT_FLOAT_EQ(wider.width, 2.5f);
    EXPECT_FLOAT_EQ(wider.height, 1.0f);
    Layer corner = dragged(Drag::Corner, {0, 172});
    EXPECT_FLOAT_EQ(corner.height, 2.0f);
    EXPECT_FLOAT_EQ(corner.width, 4.0f);   // keeps 2:1
    // Past the opposite edge the size goes negative; it is accepted.
    EXPECT_LT(dragged(Drag::Right, {-100, 100}).width, 0.0f);

    // A flat layer has no ratio to keep: the corner changes its height only.
    Layer flat;
    flat.width = 2, flat.height = 0;
    applyDrag(flat, Drag::Corner, {0, 0}, {0, 72}, {0, 0, 2, 0}, 1.0f);
    EXPECT_FLOAT_EQ(flat.height, 1.0f);
    EXPECT_FLOAT_EQ(flat.width, 2.0f);
}

TEST(SubLayers, FollowTheirOwnerInProportionAndMarkTheProject)
{
    CVemoDoc doc;
    Layer* owner = addTop(doc, "o", {1, 1, 2, 2});
    Layer* s = addSub(owner, "s", {2, 2, 1, 0.5});
    owner->x = 2, owner->width = 4;   // moved one inch right, twice as wide
    ScaleSubLayers(doc, *owner, {1, 1, 2, 2});
    EXPECT_FLOAT_EQ(s->x, 4.0f);
    EXPECT_FLOAT_EQ(s->width, 2.0f);
    EXPECT_FLOAT_EQ(s->y, 2.0f);
    EXPECT_FLOAT_EQ(s->height, 0.5f);
    EXPECT_EQ(doc.changed, 1);

    // A layer without sub-layers still marks the project.
    CVemoDoc other;
    Layer* lone = addTop(other, "lone", {0, 0, 1, 1});
    ScaleSubLayers(other, *lone, {0, 0, 1, 1});
    EXPECT_EQ(other.changed, 1);

    // An old rectangle without width leaves the sub-layers alone.
    ScaleSubLayers(doc, *owner, {0, 0, 0, 2});
    EXPECT_FLOAT_EQ(s->x, 4.0f);
    EXPECT_TRUE(std::isfinite(s->width));
}

TEST(SubLayers, ScaleAllDividesEveryTopLevelRectangle)
{
    CVemoDoc doc;
    Layer* a = addTop(doc, "a", {1, 2, 2, 4});
    Layer* s = addSub(a, "s", {2, 3, 1, 1});
    ScaleAllLayers(doc, 0.5f, 2.0f);   // canvas twice as wide, half as high
    EXPECT_FLOAT_EQ(a->x, 2.0f);
    EXPECT_FLOAT_EQ(a->width, 4.0f);
    EXPECT_FLOAT_EQ(a->y, 1.0f);
    EXPECT_FLOAT_EQ(a->height, 2.0f);
    EXPECT_FLOAT_EQ(s->x, 4.0f);
    EXPECT_FLOAT_EQ(s->y, 1.5f);
    EXPECT_FLOAT_EQ(s->width, 2.0f);
    EXPECT_FLOAT_EQ(s->height, 0.5f);
}

TEST(Frame, RectangleRoundsAndHandlesLieOutside)
{
    Layer l;
    l.x = 1, l.y = 1, l.width = 2, l.height = 1;
    EXPECT_EQ(selectionFrameRect(l, 2.0f, 10, 20), QRect(154, 164, 288, 144));

    QImage target(400, 300, QImage::Format_ARGB32);
    target.fill(0xFF000000);
    DrawSelectionFrame(target, 10, 20, 200, 100);
    auto lit = [&](int x, int y) { return qRed(target.pixel(x, y)) > 0; };
    EXPECT_TRUE(lit(10, 20));        // frame corner
    EXPECT_TRUE(lit(100, 20));       // top edge
    EXPECT_FALSE(lit(100, 60));      // inside stays untouched
    auto anyLit = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (lit(x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE(anyLit(QRect(10 + 201, 20 + 101, 5, 5)));    // corner handle beyond the frame
    EXPECT_TRUE(anyLit(QRect(10 + 201, 20 + 47, 5, 5)));     // right handle
    EXPECT_TRUE(anyLit(QRect(10 + 97, 20 + 101, 5, 5)));     // bottom handle
    EXPECT_FALSE(anyLit(QRect(10 + 201, 20 + 20, 5, 20)));   // beside the frame, between handles
    EXPECT_FALSE(lit(9, 19));
    // Opaque light red on the line, a dark halo either side of it.
    EXPECT_EQ(target.pixel(100, 20), 0xFFFF8080u);
    target.fill(0xFFFFFFFF);
    DrawSelectionFrame(target, 10, 20, 200, 100);
    EXPECT_LT(qGreen(target.pixel(100, 19)), 160);   // visible on white too
    EXPECT_LT(qGreen(target.pixel(100, 21)), 160);

    // On a screen of twice the density everything doubles, sharp.
    QImage dense(800, 600, QImage::Format_ARGB32);
    dense.setDevicePixelRatio(2);
    dense.fill(0xFF000000);
    DrawSelectionFrame(dense, 10, 20, 200, 100);
    EXPECT_EQ(dense.pixel(200, 40), 0xFFFF8080u);   // the top edge at device row 40
    EXPECT_TRUE(qRed(dense.pixel(2 * 210 + 9, 2 * 120 + 9)) > 0);   // inside the corner handle
    EXPECT_EQ(dense.pixel(200, 100), 0xFF000000u);
}

TEST(Edit, FitToGratingFillsTheCanvasHeight)
{
    CVemoDoc doc;   // 6 x 9 inches
    Layer* l = addTop(doc, "p", {0, 0, 1, 1}, coordImage(400, 300));
    Layer* s = addSub(l, "s", {0.5, 0.5, 0.5, 0.5});
    ASSERT_TRUE(layeredit::fitToGrating(doc, *l));
    EXPECT_FLOAT_EQ(l->width, 12.0f);
    EXPECT_FLOAT_EQ(l->height, 9.0f);
    EXPECT_FLOAT_EQ(l->x, -3.0f);
    EXPECT_FLOAT_EQ(l->y, 0.0f);
    EXPECT_FLOAT_EQ(s->x, 3.0f);      // (0.5 - 0) * 12 / 1 - 3
    EXPECT_FLOAT_EQ(s->height, 4.5f);
    EXPECT_EQ(doc.changed, 1);

    CVemoDoc other;
    Layer* empty = addTop(other, "e", {0, 0, 1, 1});
    EXPECT_FALSE(layeredit::fitToGrating(other, *empty));   // no image, no proportions
    EXPECT_FALSE(layeredit::fitToGrating(doc, *s));         // sub-layers are not fitted
}

TEST(Edit, ExtendEdgesAddsAWhiteMarginAndKeepsThePicturePlace)
{
    CVemoDoc doc;
    const QImage left = coordImage(1000, 500);
    Layer* l = addTop(doc, "p", {1, 1, 5, 2.5}, left, solidImage(1000, 500, 0xFF00FF00));
    Layer* s = addSub(l, "s", {1, 1, 1, 1});
    s->contour = std::make_unique<ContourSet>();
    auto* a = new Anchor;
    a->frontX = 10, a->frontY = 20, a->sideX = 12, a->sideY = 20;
    auto* b = new Anchor;
    b->frontX = 30, b->frontY = 40, b->sideX = 30, b->sideY = 40;
    a->branch = b;
    s->contour->root = a;
    s->contour->anchorCount = 2;

    ASSERT_EQ(layeredit::extendEdges(*l), layeredit::Result::Done);
    EXPECT_EQ(l->leftImage.size(), QSize(1200, 550));
    EXPECT_EQ(l->rightImage.size(), QSize(1200, 550));
    EXPECT_EQ(l->leftImage.pixel(99, 25), 0xFFFFFFFFu);
    EXPECT_EQ(l->leftImage.pixel(100, 24), 0xFFFFFFFFu);
    EXPECT_EQ(l->leftImage.pixel(100, 25), left.pixel(0, 0));
    EXPECT_EQ(l->leftImage.pixel(1099, 524), left.pixel(999, 499));
    EXPECT_EQ(l->leftImage.pixel(1100, 300), 0xFFFFFFFFu);
    EXPECT_EQ(l->rightImage.pixel(600, 300), 0xFF00FF00u);
    EXPECT_FLOAT_EQ(l->x, 0.5f);
    EXPECT_FLOAT_EQ(l->y, 0.875f);
    EXPECT_FLOAT_EQ(l->width, 6.0f);
    EXPECT_FLOAT_EQ(l->height, 2.75f);
    // Anchors of the branch too move onto the same picture points; the
    // sub-layer's rectangle stays.
    EXPECT_FLOAT_EQ(a->frontX, 110.0f);
    EXPECT_FLOAT_EQ(a->sideX, 112.0f);
    EXPECT_FLOAT_EQ(b->frontY, 65.0f);
    EXPECT_FLOAT_EQ(b->sideY, 65.0f);
    EXPECT_FLOAT_EQ(s->x, 1.0f);
}

TEST(Edit, SplitPairSqueezesAnOddWidthIntoTwoHalves)
{
    Layer l;
    l.x = 1, l.width = 4;
    QImage wide(1001, 400, QImage::Format_ARGB32);
    {
        wide.fill(0xFFFF0000);
        QPainter p(&wide);
        p.fillRect(QRect(501, 0, 500, 400), QColor(0, 0, 255));
    }
    l.leftImage = wide;
    ASSERT_EQ(layeredit::splitPair(l), layeredit::Result::Done);
    EXPECT_EQ(l.leftImage.size(), QSize(500, 400));
    EXPECT_EQ(l.rightImage.size(), QSize(500, 400));
    EXPECT_EQ(l.leftImage.pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(l.rightImage.pixel(490, 10), 0xFF0000FFu);
    EXPECT_FLOAT_EQ(l.width, 4.0f);   // the rectangle stays

    Layer narrow;
    narrow.leftImage = coordImage(1, 5);
    EXPECT_EQ(layeredit::splitPair(narrow), layeredit::Result::NoImage);
    EXPECT_TRUE(narrow.rightImage.isNull());
}

TEST(Edit, SwapExchangesTheLayerAndItsSubLayers)
{
    CVemoDoc doc;
    const QImage a = solidImage(4, 4, 0xFF111111), b = solidImage(4, 4, 0xFF222222), c = solidImage(2, 2, 0xFF333333);
    Layer* l = addTop(doc, "l", {0, 0, 1, 1}, a, b);
    Layer* s = addSub(l, "s", {0, 0, 1, 1}, c);
    layeredit::swapImages(*l);
    EXPECT_EQ(l->leftImage, b);
    EXPECT_EQ(l->rightImage, a);
    EXPECT_TRUE(s->leftImage.isNull());
    EXPECT_EQ(s->rightImage, c);
    layeredit::swapImages(*l);
    EXPECT_EQ(l->leftImage, a);
    EXPECT_EQ(l->rightImage, b);
    EXPECT_EQ(s->leftImage, c);
    EXPECT_TRUE(s->rightImage.isNull());
}

TEST(Snapshot, CopiesTheTreeAndIsUntouchedByLaterEdits)
{
    CVemoDoc doc;
    doc.canvasWidth = 7;
    Layer* l = addTop(doc, "l", {1, 1, 2, 2}, solidImage(8, 8, 0xFF0000FF));
    addSub(l, "s", {1, 1, 1, 1}, solidImage(2, 2, 0xFFFFFFFF));
    auto snap = snapshotForRendering(doc);
    l->leftImage.fill(0xFF00FF00);
    l->x = 5;
    ASSERT_NE(snap->firstLayer, nullptr);
    EXPECT_FLOAT_EQ(snap->canvasWidth, 7.0f);
    EXPECT_FLOAT_EQ(snap->firstLayer->x, 1.0f);
    EXPECT_EQ(snap->firstLayer->leftImage.pixel(0, 0), 0xFF0000FFu);
    ASSERT_NE(snap->firstLayer->firstChild, nullptr);
    EXPECT_EQ(snap->firstLayer->firstChild->ownerName, QStringLiteral("l"));
}
