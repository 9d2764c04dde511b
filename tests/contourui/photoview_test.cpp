// The contour editing window: pen tools, anchor picking, offsets,
// selection, closing, the keyboard and the wheel.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>

#include <cmath>
#include <vector>

#include "toolfixture.h"

namespace {

std::vector<const Anchor*> mainChain(const ContourSet& set)
{
    std::vector<const Anchor*> out;
    for (const Anchor* a = set.root; a; a = a->next)
        out.push_back(a);
    return out;
}

// A free-pen chain of anchors at these image points.
void drawChain(ToolFixture& f, const std::vector<QPointF>& points)
{
    for (const QPointF& p : points)
        f.click(f.at(p.x(), p.y()));
}

} // namespace

TEST(PhotoView, FreePenClicksBuildAChainAndDragsMoveTheAnchorOrItsOffset)
{
    ToolFixture f;
    f.open();
    drawChain(f, {{30, 40}, {80, 40}, {80, 100}});
    ContourSet& set = f.set();
    ASSERT_EQ(set.anchorCount, 3);
    const auto chain = mainChain(set);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_FLOAT_EQ(chain[1]->frontX, 80);
    EXPECT_FLOAT_EQ(chain[1]->sideX, 80);

    // Dragging the middle anchor in the front pane moves both its positions.
    f.drag(f.at(80, 40), f.at(90, 45));
    EXPECT_FLOAT_EQ(chain[1]->frontX, 90);
    EXPECT_FLOAT_EQ(chain[1]->frontY, 45);
    EXPECT_FLOAT_EQ(chain[1]->offset(), 0);
    EXPECT_EQ(set.anchorCount, 3);

    // In the side pane the same drag changes only its offset; the status follows.
    f.drag(f.at(90, 45, true), f.at(97, 60, true));
    EXPECT_FLOAT_EQ(chain[1]->frontX, 90);
    EXPECT_FLOAT_EQ(chain[1]->sideX, 97);
    EXPECT_FLOAT_EQ(chain[1]->sideY, 45);
    EXPECT_EQ(f.dialog->anchorText, QStringLiteral("锚点 X:90 Y:45 偏移:7"));
    EXPECT_EQ(f.dialog->mouseText, QStringLiteral("鼠标 X:7 Y:15"));
    EXPECT_FLOAT_EQ(chain[0]->offset(), 0);
    EXPECT_FLOAT_EQ(chain[2]->offset(), 0);

    // A press on an anchor reports it with two blanks between the values.
    f.click(f.at(30, 40));
    EXPECT_EQ(set.current, chain[0]);
    EXPECT_EQ(f.dialog->anchorText, QStringLiteral("锚点 X:30  Y:40  偏移:0"));
}

TEST(PhotoView, ShiftClickInsertsAfterTheCurrentAnchor)
{
    ToolFixture f;
    f.open();
    drawChain(f, {{30, 40}, {120, 40}});
    f.click(f.at(30, 40));   // back to the first anchor
    f.click(f.at(75, 20), Qt::ShiftModifier);
    const auto chain = mainChain(f.set());
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_FLOAT_EQ(chain[1]->frontX, 75);
    EXPECT_FLOAT_EQ(chain[1]->frontY, 20);
    EXPECT_FLOAT_EQ(chain[2]->frontX, 120);
    EXPECT_EQ(f.set().current, chain[1]);
}

TEST(PhotoView, HitBoxIsSixteenScreenPixelsAtAnyZoom)
{
    ToolFixture f(400, 300);
    f.open();
    drawChain(f, {{100, 100}, {200, 100}});
    // Five notches down from 1.0.
    for (int i = 0; i < 5; ++i)
        f.wheel(f.at(150, 100), -120);
    ASSERT_FLOAT_EQ(f.view()->zoom, 0.5f);
    const Anchor* first = f.set().root;
    f.click(f.at(100, 100) + QPoint(3, 0));
    EXPECT_EQ(f.set().current, first);
    EXPECT_EQ(f.set().anchorCount, 2);   // picked, not appended
    // Nine screen pixels away is outside the box: a new anchor.
    f.click(f.at(100, 100) + QPoint(0, 9));
    EXPECT_EQ(f.set().anchorCount, 3);
}

TEST(PhotoView, WheelZoomStopsAtItsLimitsAndKeepsThePointUnderTheCursor)
{
    ToolFixture f(1600, 1200);
    f.open();
    CPhotoView* v = f.view();
    const QPoint cursor(200, 150);
    const double gx = (cursor.x() + v->scrollX) / v->zoom;
    f.wheel(cursor, 120);
    EXPECT_FLOAT_EQ(v->zoom, 1.1f);
    EXPECT_NEAR((cursor.x() + v->scrollX) / v->zoom, gx, 1.0);
    for (int i = 0; i < 50; ++i)
        f.wheel(cursor, 120);
    EXPECT_FLOAT_EQ(v->zoom, 4.0f);
    for (int i = 0; i < 60; ++i)
        f.wheel(cursor, -120);
    EXPECT_FLOAT_EQ(v->zoom, 0.1f);
}

TEST(PhotoView, ScrollBarArrowsJumpToTheEnds)
{
    ToolFixture f(1600, 1200);
    f.open();
    QScrollBar* bar = f.view()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(f.view()->scrollX, bar->maximum());
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(f.view()->scrollX, bar->maximum() - bar->maximum() / 100);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(f.view()->scrollX, 0);
}

TEST(PhotoView, LineStrokeOfHundredPixelsGetsAnchorsAtTwentyFiftyEightyAndHundred)
{
    ToolFixture f;
    f.open();
    f.click(f.at(20, 50));
    f.chooseFromMenu(penCmd::Line);
    EXPECT_EQ(f.view()->tool, PenTool::LineTool);
    f.drag(f.at(60, 80), f.at(120, 50));
    EXPECT_EQ(f.view()->tool, PenTool::FreePen);   // one shot
    std::vector<float> xs;
    for (const Anchor* a : mainChain(f.set())) {
        xs.push_back(a->frontX);
        EXPECT_FLOAT_EQ(a->frontY, 50);
    }
    EXPECT_EQ(xs, (std::vector<float>{20, 40, 70, 100, 120}));
}

TEST(PhotoView, RectangleAndEllipseMakeClosedShapesAndOnlyStartAContour)
{
    struct Case {
        int command;
        PenTool tool;
        int anchors;
    };
    for (const Case c : {Case{penCmd::Rectangle, PenTool::RectangleTool, 0}, Case{penCmd::Ellipse, PenTool::EllipseTool, 12}}) {
        ToolFixture f;
        f.open();
        f.chooseFromMenu(c.command);
        EXPECT_EQ(f.view()->tool, c.tool);
        f.press(f.at(40, 30));
        f.move(f.at(90, 60));
        // While drawn, the window shows the shape between the two corners.
        EXPECT_EQ(f.set().anchorCount, 2);
        f.move(f.at(140, 110));
        f.release(f.at(140, 110));
        EXPECT_EQ(f.view()->tool, PenTool::FreePen);
        ContourSet& set = f.set();
        ASSERT_TRUE(set.current);
        EXPECT_EQ(set.current->joinTo, set.root);   // closed
        if (c.anchors)
            EXPECT_EQ(set.anchorCount, c.anchors);
        EXPECT_EQ(classifyContour(set, f.owner->leftImage), ContourClass::Region);

        // With an anchor in the set, the shape entries are disabled.
        f.rightClick(f.at(1, 1));
        EXPECT_FALSE(f.view()->menuAction(penCmd::Rectangle)->isEnabled());
        EXPECT_FALSE(f.view()->menuAction(penCmd::Ellipse)->isEnabled());
        EXPECT_TRUE(f.view()->menuAction(penCmd::Line)->isEnabled());
        EXPECT_TRUE(f.view()->menuAction(penCmd::Track)->isEnabled());
        EXPECT_TRUE(f.view()->menuAction(penCmd::FreePen)->isChecked());
        f.view()->popupMenu()->close();
    }
}

TEST(PhotoView, TrackStrokePlacesAnAnchorEveryThirtyTwoPixels)
{
    ToolFixture f(300, 150);
    f.open();
    f.chooseFromMenu(penCmd::Track);
    f.drag(f.at(20, 60), f.at(220, 60), {}, 200);   // slowly: one pixel per move
    EXPECT_EQ(f.view()->tool, PenTool::FreePen);
    const auto chain = mainChain(f.set());
    ASSERT_GE(chain.size(), 6u);
    for (size_t i = 1; i + 1 < chain.size(); ++i)
        EXPECT_NEAR(chain[i]->frontX - chain[i - 1]->frontX, 33, 1.5) << i;
}

TEST(PhotoView, CtrlClickSelectsInTheSidePaneAndCtrlDragRampsOrTranslates)
{
    ToolFixture f;
    f.open();
    drawChain(f, {{20, 50}, {60, 50}, {100, 50}, {140, 50}});
    const auto chain = mainChain(f.set());
    ContourSet& set = f.set();

    // Without a selection a Ctrl-drag in the side pane moves every side position.
    f.drag(f.at(30, 120, true), f.at(36, 120, true), Qt::ControlModifier);
    for (const Anchor* a : chain) {
        EXPECT_FLOAT_EQ(a->offset(), 6);
        EXPECT_FLOAT_EQ(a->sideY, 50);
    }
    f.keyUp(Qt::Key_Control);

    // Two anchors picked with Ctrl: the first stays, the second moves by
    // the whole drag and the others in proportion.
    f.click(f.at(26, 50, true), Qt::ControlModifier);
    f.click(f.at(106, 50, true), Qt::ControlModifier);
    ASSERT_EQ(set.selectedCount, 2);
    EXPECT_EQ(set.selected[0], chain[0]);
    EXPECT_EQ(set.selected[1], chain[2]);
    f.drag(f.at(30, 120, true), f.at(34, 120, true), Qt::ControlModifier);
    EXPECT_FLOAT_EQ(chain[0]->offset(), 6);
    EXPECT_FLOAT_EQ(chain[1]->offset(), 8);
    EXPECT_FLOAT_EQ(chain[2]->offset(), 10);
    EXPECT_FLOAT_EQ(chain[3]->offset(), 12);

    // A Ctrl-click that misses drops the current anchor; releasing Ctrl
    // clears the selection.
    f.click(f.at(80, 130, true), Qt::ControlModifier);
    EXPECT_EQ(set.current, nullptr);
    EXPECT_EQ(set.selectedCount, 2);
    f.keyUp(Qt::Key_Control);
    EXPECT_EQ(set.selectedCount, 0);
}

TEST(PhotoView, SelectToolBandTogglesTheAnchorsInsideInEitherDirection)
{
    ToolFixture f;
    f.open();
    drawChain(f, {{20, 50}, {60, 50}, {100, 50}, {140, 50}});
    f.chooseFromMenu(penCmd::SelectAnchors);
    f.drag(f.at(110, 70, true), f.at(50, 30, true));   // up and to the left
    EXPECT_EQ(f.view()->tool, PenTool::FreePen);
    ASSERT_EQ(f.set().selectedCount, 2);
    EXPECT_FLOAT_EQ(f.set().selected[0]->frontX, 60);
    EXPECT_FLOAT_EQ(f.set().selected[1]->frontX, 100);
    // Alt arms the select tool while it is held.
    f.key(Qt::Key_Alt);
    EXPECT_EQ(f.view()->tool, PenTool::SelectTool);
    f.keyUp(Qt::Key_Alt);
    EXPECT_EQ(f.view()->tool, PenTool::FreePen);
}

TEST(PhotoView, DoubleClickOnTheFirstAnchorClosesTheChain)
{
    ToolFixture f;
    f.open();
    drawChain(f, {{30, 30}, {120, 30}, {120, 110}});
    ContourSet& set = f.set();
    const Anchor* last = set.current;
    f.doubleClick(f.at(30, 30));
    EXPECT_EQ(last->joinTo, set.root);
    EXPECT_EQ(set.previous, nullptr);
    EXPECT_EQ(set.anchorCount, 3);
    EXPECT_EQ(classifyContour(set, f.owner->leftImage), ContourClass::Region);

    // A double click on the current anchor itself joins nothing.
    ToolFixture g;
    g.open();
    drawChain(g, {{30, 30}, {120, 30}});
    g.doubleClick(g.at(120, 30));
    for (const Anchor* a : mainChain(g.set()))
        EXPECT_EQ(a->joinTo, nullptr);
}

TEST(PhotoView, KeyboardTable)
{
    ToolFixture f;
    f.open();
    drawChain(f, {{30, 30}, {80, 30}, {130, 30}});
    ContourSet& set = f.set();
    const auto chain = mainChain(set);

    // Arrows shift the current anchor's offset; the worker is woken.
    const int passes = f.dialog->worker().passCount();
    f.key(Qt::Key_Right);
    f.key(Qt::Key_Right);
    f.key(Qt::Key_Left);
    EXPECT_FLOAT_EQ(chain[2]->offset(), 1);
    f.settle();
    EXPECT_GT(f.dialog->worker().passCount(), passes);

    // Up and Down walk the chain; Down follows joinTo at a chain's end.
    f.key(Qt::Key_Up);
    EXPECT_EQ(set.current, chain[1]);
    f.key(Qt::Key_Up);
    f.key(Qt::Key_Up);
    EXPECT_EQ(set.current, chain[0]);
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    EXPECT_EQ(set.current, chain[2]);
    f.doubleClick(f.at(30, 30));   // closes the chain: the last anchor joins the first
    ASSERT_EQ(chain[2]->joinTo, chain[0]);
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    EXPECT_EQ(set.current, chain[0]);

    // Tab toggles the side view and the radio buttons follow.
    auto* side = f.dialog->findChild<QRadioButton*>(QStringLiteral("radio1015"));
    f.key(Qt::Key_Tab);
    EXPECT_EQ(f.view()->sideView, 1);
    EXPECT_EQ(f.dialog->viewChoice, 1);
    EXPECT_TRUE(side->isChecked());
    f.key(Qt::Key_Tab);
    EXPECT_EQ(f.view()->sideView, 0);
    EXPECT_FALSE(side->isChecked());

    // Space held: a drag pans instead of editing.
    f.key(Qt::Key_Space);
    EXPECT_EQ(f.view()->panning, 1);
    const int scrollX = f.view()->scrollX;
    const float x0 = chain[0]->frontX;
    f.drag(f.at(30, 30), f.at(40, 30));
    EXPECT_EQ(f.view()->scrollX, scrollX - 10);
    EXPECT_FLOAT_EQ(chain[0]->frontX, x0);
    f.keyUp(Qt::Key_Space);
    EXPECT_EQ(f.view()->panning, 0);
}

TEST(PhotoView, DeleteRefusesAnchorsWithABranchAndSaysWhenThereIsNothing)
{
    ToolFixture f;
    f.open();
    drawChain(f, {{30, 30}, {120, 30}});
    f.click(f.at(30, 30));
    f.click(f.at(30, 110));   // the first anchor has a next: this starts a branch
    ContourSet& set = f.set();
    ASSERT_TRUE(set.root->branch);
    f.click(f.at(30, 30));
    f.key(Qt::Key_Delete);
    EXPECT_EQ(f.prompter.lastMessage(), QStringLiteral("锚点有分支，不能删除！"));
    EXPECT_EQ(set.anchorCount, 3);

    f.click(f.at(120, 30));
    f.key(Qt::Key_Delete);
    EXPECT_EQ(set.anchorCount, 2);
    EXPECT_EQ(set.current, set.root);

    f.click(f.at(90, 130, true), Qt::ControlModifier);   // a miss drops the current anchor
    f.keyUp(Qt::Key_Control);
    f.key(Qt::Key_Delete);
    EXPECT_EQ(f.prompter.lastMessage(), QStringLiteral("没有锚点可以删除！"));
    EXPECT_EQ(f.prompter.messages().size(), 2);
}

TEST(PhotoView, MenuCommandsResetOffsetsClearAnchorsAndToggleSnap)
{
    ToolFixture f;
    f.open();
    drawChain(f, {{30, 30}, {120, 30}});
    f.key(Qt::Key_Right);
    ASSERT_FLOAT_EQ(f.set().current->offset(), 1);
    f.chooseFromMenu(penCmd::ResetOffsets);
    EXPECT_FLOAT_EQ(f.set().current->offset(), 0);
    f.chooseFromMenu(penCmd::Snap);
    EXPECT_EQ(f.view()->snap, 1);
    EXPECT_TRUE(f.view()->menuAction(penCmd::Snap)->isChecked());
    const int nextId = f.set().nextId;
    f.chooseFromMenu(penCmd::ClearAnchors);
    EXPECT_EQ(f.set().anchorCount, 0);
    EXPECT_EQ(f.set().root, nullptr);
    EXPECT_EQ(f.set().nextId, nextId);
}

TEST(PhotoView, OverlaysMarkAnchorsInTheirColours)
{
    ToolFixture f;
    f.open();
    drawChain(f, {{40, 40}, {120, 40}});
    const QImage picture = f.view()->composedPicture();
    // The current anchor is a red disc on both panes; the other has a green circle.
    EXPECT_EQ(picture.pixel(f.at(120, 40)), 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(f.at(120, 40, true)), 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(f.at(40, 40) + QPoint(0, -2)), 0xFF00FF00u);
    // The panes are divided by a blue line.
    EXPECT_EQ(picture.pixel(f.view()->paneWidth - 1, 5), 0xFF0000FFu);
}
