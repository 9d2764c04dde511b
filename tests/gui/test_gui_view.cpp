// The main view on real widgets: placement, scrolling, zoom, selection,
// moving and resizing, the frame, rendering.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "fixtures.h"
#include "guiharness.h"
#include "tests/view/viewpointproject.h"
#include "ui/commandids.h"
#include "view/render.h"

TEST(ViewGeometry, DefaultCanvasIsCentredAndScrollsVertically)
{
    ViewHarness h;
    ASSERT_EQ(h.view->viewport()->size(), QSize(1000, 500));
    EXPECT_EQ(h.view->composite.size(), QSize(432, 648));
    EXPECT_EQ(h.view->composite.dotsPerMeterX(), qRound(72 / 0.0254));
    EXPECT_EQ(h.view->originX, 284);
    EXPECT_EQ(h.view->originY, 0);
    EXPECT_EQ(h.view->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(h.view->verticalScrollBar()->minimum(), 0);
    EXPECT_EQ(h.view->verticalScrollBar()->maximum(), 148);

    // Scrolling moves the picture by whole pixels and only repaints.
    h.view->verticalScrollBar()->setValue(40);
    EXPECT_EQ(h.view->originY, -40);
    EXPECT_FALSE(h.view->isRendering());
    h.view->verticalScrollBar()->setValue(148);
    EXPECT_EQ(h.view->originY, -148);

    // A new project's canvas is shown black.
    EXPECT_EQ(h.view->composite.pixel(10, 10), 0xFF000000u);
}

TEST(ViewGeometry, WheelStepsTheZoomAndReportsItsPercentage)
{
    ViewHarness h;
    QSignalSpy spy(h.view.get(), &CVemoView::zoomChanged);
    h.wheel(-120);
    EXPECT_EQ(h.view->zoom, 0.9f);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 89);
    EXPECT_FALSE(h.view->isRendering());   // the stored picture is only repainted
    // 388 x 583 in 1000 x 500: centred across, scrolled down.
    EXPECT_EQ(h.view->originX, (1000 - 388) / 2);
    EXPECT_EQ(h.view->verticalScrollBar()->maximum(), 583 - 500);

    h.wheel(120);
    h.wheel(120);
    EXPECT_EQ(spy.last().at(0).toInt(), 110);

    h.view->zoom = 1.0f;
    for (int i = 0; i < 12; ++i)
        h.wheel(-30);   // any size of turn is one step
    EXPECT_EQ(h.view->zoom, float(0.1));
    EXPECT_EQ(spy.last().at(0).toInt(), 10);
    EXPECT_EQ(h.view->originY, (500 - int(648 * float(0.1))) / 2);
}

struct LayeredView : ViewHarness {
    Layer* back;
    Layer* layer;
    Layer* sub;
    LayeredView()
    {
        back = addTop(doc, "back", {0, 0, 6, 9}, solidImage(60, 90, 0xFF203040));
        layer = addTop(doc, "layer", {1, 1, 2, 2}, solidImage(20, 20, 0xFFFF0000));
        sub = addSub(layer, "sub", {1.5, 1.5, 0.5, 0.5}, solidImage(5, 5, 0xFF00FF00));
        relayout();
    }
};

TEST(ViewMouse, ClickSelectsTheTopmostLayerAndEmptyCanvasClears)
{
    LayeredView h;
    QSignalSpy selected(h.view.get(), &CVemoView::layerSelected);
    h.click(h.toClient({2, 2}));
    EXPECT_EQ(h.view->currentLayer, h.layer);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.first().at(0).value<Layer*>(), h.layer);
    h.click(h.toClient({5, 8}));
    EXPECT_EQ(h.view->currentLayer, h.back);
    h.click(QPoint(10, 10));   // grey area left of the canvas
    EXPECT_EQ(h.view->currentLayer, nullptr);
    EXPECT_EQ(h.doc.changed, 0);
}

TEST(ViewMouse, PressOnTheRightEdgeTakesTheHandleNotTheLayer)
{
    LayeredView h;
    h.click(h.toClient({2, 2}));
    ASSERT_EQ(h.view->currentLayer, h.layer);
    const QPoint edge = h.toClient({3, 2});   // right edge, half height
    h.press(edge);
    EXPECT_EQ(h.view->dragMode, 6);
    EXPECT_EQ(h.view->currentLayer, h.layer);   // not the back layer under the edge
    h.move(edge + QPoint(36, 20));
    EXPECT_FLOAT_EQ(h.layer->width, 2.5f);
    EXPECT_FLOAT_EQ(h.layer->height, 2.0f);
    h.release(edge + QPoint(36, 20));
    EXPECT_EQ(h.view->dragMode, 0);
    EXPECT_FLOAT_EQ(h.sub->width, 0.625f);   // scaled with its owner
    EXPECT_EQ(h.doc.changed, 1);

    // The corner handle keeps the proportions.
    h.press(h.toClient({3.5, 3}));
    EXPECT_EQ(h.view->dragMode, 5);
    h.move(h.toClient({3.5, 3}) + QPoint(0, 72));
    EXPECT_FLOAT_EQ(h.layer->height, 3.0f);
    EXPECT_FLOAT_EQ(h.layer->width, 3.75f);
    h.release(h.toClient({3.5, 3}) + QPoint(0, 72));

    // The bottom handle changes the height only.
    h.press(h.toClient({h.layer->x + h.layer->width / 2, 4}));
    EXPECT_EQ(h.view->dragMode, 4);
    h.release(h.toClient({h.layer->x + h.layer->width / 2, 4}));
}

TEST(ViewMouse, MovingALayerByAnInchOfPixelsMovesItsSubLayers)
{
    LayeredView h;
    const QPoint start = h.toClient({2.25, 2.25});
    h.press(start);
    EXPECT_EQ(h.view->dragMode, 9);
    h.move(start + QPoint(30, 0));
    EXPECT_FLOAT_EQ(h.sub->x, 1.5f);   // sub-layers follow at the release
    h.move(start + QPoint(72, 0));
    h.release(start + QPoint(72, 0));
    EXPECT_FLOAT_EQ(h.layer->x, 2.0f);
    EXPECT_FLOAT_EQ(h.layer->y, 1.0f);
    EXPECT_FLOAT_EQ(h.sub->x, 2.5f);
    EXPECT_FLOAT_EQ(h.sub->y, 1.5f);
    EXPECT_EQ(h.doc.changed, 1);
    h.view->finishRendering();
    // The picture shows the layer at its new place.
    EXPECT_EQ(h.view->composite.pixel(int(3.5 * 72), int(1.5 * 72)), 0xFFFF0000u);
    EXPECT_EQ(h.view->composite.pixel(int(1.5 * 72), int(1.5 * 72)), 0xFF203040u);
}

TEST(ViewMouse, PressAndReleaseAtOnePointChangesNothing)
{
    LayeredView h;
    h.click(h.toClient({2, 2}));
    h.view->finishRendering();
    QSignalSpy selected(h.view.get(), &CVemoView::layerSelected);
    const QPoint p = h.toClient({2.5, 2.5});
    h.press(p);
    EXPECT_EQ(selected.count(), 1);   // the press selects
    h.release(p);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_FALSE(h.view->isRendering());
    EXPECT_EQ(h.doc.changed, 0);
    EXPECT_FLOAT_EQ(h.layer->x, 1.0f);
    EXPECT_EQ(h.view->dragMode, 0);
}

TEST(ViewMouse, SubLayerOfAHiddenOwnerIsSelectedButNotDragged)
{
    LayeredView h;
    h.layer->visible = 0;
    h.relayout();
    const QPoint p = h.toClient({1.75, 1.75});
    h.press(p);
    EXPECT_EQ(h.view->currentLayer, h.sub);
    EXPECT_EQ(h.view->dragMode, 0);
    h.move(p + QPoint(50, 50));
    h.release(p + QPoint(50, 50));
    EXPECT_FLOAT_EQ(h.sub->x, 1.5f);
    EXPECT_EQ(h.doc.changed, 0);
}

TEST(ViewPaint, FrameFollowsTheZoom)
{
    LayeredView h;
    h.layer->height = 1;   // (1, 1) inch, 2 x 1 inch
    h.view->zoom = 2.0f;
    h.view->LayoutCanvas(false);
    h.view->setCurrentLayer(h.layer);
    const QRect frame = viewgeo::selectionFrameRect(*h.layer, h.view->zoom, h.view->originX, h.view->originY);
    EXPECT_EQ(frame, QRect(144 + h.view->originX, 144 + h.view->originY, 288, 144));

    const QImage buffer = h.view->backBuffer();
    ASSERT_EQ(buffer.size(), QSize(1000, 500));
    const QPoint inside(frame.x() + 40, frame.y() + 40);
    const QRgb plain = buffer.pixel(inside);
    EXPECT_EQ(plain, 0xFFFF0000u);   // the composite at twice its size
    // The frame's top edge blends light red over the picture.
    const QRgb onEdge = buffer.pixel(frame.x() + 40, frame.y());
    EXPECT_NE(onEdge, plain);
    EXPECT_GT(qGreen(onEdge), 40);
    // The grey background around the picture.
    EXPECT_EQ(buffer.pixel(2, 2), 0xFF666666u);
}

TEST(ViewPaint, LayoutFailureSaysSoAndKeepsNoPicture)
{
    ViewHarness h;
    h.doc.canvasWidth = 1e7f;
    h.doc.canvasHeight = 1e7f;
    EXPECT_FALSE(h.view->LayoutCanvas(true));
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("光栅设置太大，内存申请失败！"));
    EXPECT_TRUE(h.view->composite.isNull());
    h.view->Recompose();   // nothing to render into, nothing happens
    EXPECT_FALSE(h.view->isRendering());
    h.setClient(QSize(900, 450));   // a size change does not ask again
    EXPECT_EQ(h.prompter.messages().size(), 1);
    EXPECT_EQ(h.view->backBuffer().pixel(500, 250), 0xFF666666u);
}

TEST(ViewRender, ANewRenderSupersedesOneInFlight)
{
    LayeredView h;
    h.view->Recompose();
    h.layer->x = 4;
    h.view->Recompose();
    h.view->finishRendering();
    EXPECT_FALSE(h.view->isRendering());
    EXPECT_EQ(h.view->composite.pixel(int(4.5 * 72), int(1.5 * 72)), 0xFFFF0000u);
    // Its old place shows the back layer (its sub-layer, not moved along, still shows too).
    EXPECT_EQ(h.view->composite.pixel(int(1.2 * 72), int(1.2 * 72)), 0xFF203040u);
    EXPECT_EQ(h.view->composite.pixel(int(1.7 * 72), int(1.7 * 72)), 0xFF00FF00u);
}

// The picture the view would draw in a mode, rendered here without it.
static QImage expectedPicture(const CVemoDoc& doc, CVemoView::ViewMode mode)
{
    QImage image = testlayers::target(216, 144, 72);
    const bool drawn = mode == CVemoView::AnaglyphMode
                           ? RenderAnaglyph(doc, image, {}, anaglyph::preferredMethod())
                           : RenderComposite(doc, mode == CVemoView::LeftMode, image);
    EXPECT_TRUE(drawn);
    return image;
}

TEST(ViewRender, EveryModeDrawsTickedSubLayersOverTheirVisibleOwner)
{
    ViewHarness h;
    const testlayers::ViewpointProject p(h.doc);
    ASSERT_TRUE(p.separated);
    h.relayout();
    // The PSD-like sub-layer's middle; depth 10 on 3 inches moves it 0.15 inch.
    const QPoint psd(int(2.0 * 72), int(0.7 * 72)), psdRight = psd + QPoint(int(0.15 * 72), 0);
    const QRgb green = testlayers::ViewpointProject::kPsdColour;

    ASSERT_EQ(h.view->viewMode(), CVemoView::LeftMode);
    EXPECT_EQ(h.view->composite.pixel(psd), green);
    EXPECT_EQ(h.view->composite.pixel(int(1.65 * 72), psd.y()), green);
    // The picture rendered on the view's worker from its snapshot is the
    // one rule's picture, warped region and mapped layer included.
    EXPECT_EQ(h.view->composite, expectedPicture(h.doc, CVemoView::LeftMode));

    h.command(cmd::RightView);
    ASSERT_EQ(h.view->viewMode(), CVemoView::RightMode);
    EXPECT_EQ(h.view->composite.pixel(psdRight), green);
    EXPECT_NE(h.view->composite.pixel(int(1.65 * 72), psd.y()), green);   // its left edge moved away
    EXPECT_EQ(h.view->composite, expectedPicture(h.doc, CVemoView::RightMode));

    h.command(cmd::AnaglyphView);
    ASSERT_EQ(h.view->viewMode(), CVemoView::AnaglyphMode);
    const int grey = anaglyphLuminance(green);   // green in both views
    EXPECT_EQ(h.view->composite.pixel(psdRight - QPoint(2, 0)), qRgb(grey, grey, grey));
    EXPECT_EQ(h.view->composite, expectedPicture(h.doc, CVemoView::AnaglyphMode));
}

TEST(ViewMouse, AClickHitsWhatIsDrawnOnTop)
{
    ViewHarness h;
    const testlayers::ViewpointProject p(h.doc);
    ASSERT_TRUE(p.separated);
    h.relayout();
    QSignalSpy selected(h.view.get(), &CVemoView::layerSelected);
    const struct {
        const char* where;
        QPointF inches;
        Layer* expected;
    } cases[] = {
        {"the PSD-like sub-layer over its owner", {2.0, 0.7}, p.psd},
        {"the contoured region over its owner", {p.region->x + p.region->width / 2, p.region->y + 0.05}, p.region},
        {"the owner where no sub-layer lies", {1.2, 1.8}, p.photo},
        {"the pair over the owner", {0.6, 1.55}, p.pair},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        QTest::mouseClick(h.view->viewport(), Qt::LeftButton, Qt::NoModifier, h.toClient(c.inches));
        EXPECT_EQ(h.view->currentLayer, c.expected);
        ASSERT_FALSE(selected.isEmpty());
        EXPECT_EQ(selected.last().at(0).value<Layer*>(), c.expected);
    }
    // A sub-layer is selected, never dragged: its owner stays put too.
    const QPoint down = h.toClient({2.0, 0.7});
    QTest::mousePress(h.view->viewport(), Qt::LeftButton, Qt::NoModifier, down);
    QTest::mouseMove(h.view->viewport(), down + QPoint(40, 0));
    QTest::mouseRelease(h.view->viewport(), Qt::LeftButton, Qt::NoModifier, down + QPoint(40, 0));
    EXPECT_EQ(h.view->currentLayer, p.psd);
    EXPECT_FLOAT_EQ(p.psd->x, 1.6f);
    EXPECT_FLOAT_EQ(p.photo->x, 0.0f);
    EXPECT_EQ(h.doc.changed, 0);
}

TEST(ViewFocus, GainingFocusAnnouncesTheViewUnlessQuiet)
{
    ViewHarness h;
    QSignalSpy active(h.view.get(), &CVemoView::viewActivated);
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(h.view.get(), &in);
    EXPECT_EQ(active.count(), 1);
    h.view->quietFocus = 1;
    QApplication::sendEvent(h.view.get(), &in);
    EXPECT_EQ(active.count(), 1);
}

TEST(ViewFocus, DestructionIsAnnounced)
{
    CVemoDoc doc;
    auto* view = new CVemoView(&doc);
    QSignalSpy gone(view, &CVemoView::viewDestroyed);
    CVemoView* seen = nullptr;
    QObject::connect(view, &CVemoView::viewDestroyed, [&](CVemoView* v) { seen = v; });
    delete view;
    EXPECT_EQ(seen, view);
}
