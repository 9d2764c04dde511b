// The layer bar: the views' notifications, tree selections, the panels'
// edits with their units, formats and commit rules, and its layout.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QUndoStack>

#include "ui/commandids.h"
#include "barharness.h"
#include "fixtures.h"
#include "ui/panelfields.h"

namespace {

// A 6 x 9 inch project: layer L with sub-layer S, and layer M.
struct BarTest : ::testing::Test {
    BarHarness h;
    Layer* l = nullptr;
    Layer* s = nullptr;
    Layer* m = nullptr;

    // L sits at (1, 1) with size 2 x 3 and holds S, and M sits at (0.5, 4). Only L gets a depth,
    // 3. activate() must succeed before any panel can show this project.
    void SetUp() override
    {
        l = addTop(h.doc(), "L", {1, 1, 2, 3}, solidImage(8, 8, 0xFFFF0000));
        s = addSub(l, "S", {2, 2, 1, 1});
        m = addTop(h.doc(), "M", {0.5, 4, 1, 1}, solidImage(8, 8, 0xFF00FF00));
        l->depth = 3;
        h.announce();
        ASSERT_TRUE(h.activate());
    }

    QLineEdit* gratingEdit(int id) { return h.grating()->edit(id); }
    QLineEdit* valueEdit(int id) { return h.values()->edit(id); }
    QStringList gratingTexts()
    {
        // The order is LPI, width, height, scale, matching the lists the tests compare against.
        return {gratingEdit(CRaster::kLpiEdit)->text(), gratingEdit(CRaster::kWidthEdit)->text(),
                gratingEdit(CRaster::kHeightEdit)->text(), gratingEdit(CRaster::kScaleEdit)->text()};
    }
    QStringList valueTexts()
    {
        // The order is depth, x, y, width, height.
        return {valueEdit(CSetValue::kDepthEdit)->text(), valueEdit(CSetValue::kXEdit)->text(),
                valueEdit(CSetValue::kYEdit)->text(), valueEdit(CSetValue::kWidthEdit)->text(),
                valueEdit(CSetValue::kHeightEdit)->text()};
    }
    // Chooses a unit in the drop-down as the keyboard does.
    void chooseUnit(int unit)
    {
        // Index 0 is inches, 1 centimetres and 2 millimetres in these tests. The loops step one
        // item per key, so the change comes through the keyboard path.
        QComboBox* list = h.grating()->unitList();
        list->setFocus();
        while (list->currentIndex() < unit)
            QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex() > unit)
            QTest::keyClick(list, Qt::Key_Up);
    }
    void selectInTree(Layer* layer) { h.click(h.labelPoint(h.item(layer))); }
    // The reason a refused field shows; empty when it is not marked.
    static QString refusalOf(QLineEdit* edit) { return panelfields::isMarkedWrong(edit) ? edit->toolTip() : QString(); }
};

} // namespace

TEST_F(BarTest, AnActivatedViewShowsItsProjectInTheGratingPanel)
{
    EXPECT_EQ(h.bar.shownView(), h.view());
    EXPECT_TRUE(h.grating()->isVisible());
    EXPECT_FALSE(h.values()->isVisible());
    // LPI 32, the 6 x 9 inch canvas and scale 100 are shown while no layer is selected.
    EXPECT_EQ(gratingTexts(), (QStringList{"32", "6", "9", "100"}));
    EXPECT_EQ(h.grating()->unitList()->currentText(), QStringLiteral("英寸"));
    EXPECT_EQ(h.treeLabels(), (QStringList{"测试项目", "  L", "    S", "  M"}));
}

TEST_F(BarTest, ViewSelectionShowsTheLayerAndSelectsItsItem)
{
    // The point (0.75, 4.5) in inches lies inside M's {0.5, 4, 1, 1}.
    h.view()->HitLayer(QPointF(0.75, 4.5));   // the view's click on M
    EXPECT_EQ(h.bar.shownLayer(), m);
    EXPECT_TRUE(h.values()->isVisible());
    EXPECT_FALSE(h.grating()->isVisible());
    // Depth is shown as a whole number; positions and sizes are shown in inches with four
    // decimals.
    EXPECT_EQ(valueTexts(), (QStringList{"0", "0.5000", "4.0000", "1.0000", "1.0000"}));
    EXPECT_EQ(h.tree()->currentItem(), h.item(m));
}

TEST_F(BarTest, TreeSelectionSetsAndClearsTheViewsCurrentLayer)
{
    selectInTree(s);
    // A tree click sets the view's current layer and switches the bar to the value panel.
    EXPECT_EQ(h.view()->currentLayer, s);
    EXPECT_EQ(h.bar.shownLayer(), s);
    EXPECT_TRUE(h.values()->isVisible());
    EXPECT_EQ(valueTexts(), (QStringList{"0", "2.0000", "2.0000", "1.0000", "1.0000"}));

    selectInTree(l);
    EXPECT_EQ(valueTexts(), (QStringList{"3", "1.0000", "1.0000", "2.0000", "3.0000"}));

    // The project item clears the current layer and brings back the grating panel.
    h.click(h.labelPoint(h.tree()->projectItem()));
    EXPECT_EQ(h.view()->currentLayer, nullptr);
    EXPECT_EQ(h.bar.shownLayer(), nullptr);
    EXPECT_TRUE(h.grating()->isVisible());
    EXPECT_FALSE(h.values()->isVisible());
}

TEST_F(BarTest, CentimetreWidthAskedAndYesScalesTheLayers)
{
    // In centimetres, 6 x 2.54 = 15.24 and 9 x 2.54 = 22.86. The unit is stored in the document
    // and marks it changed.
    chooseUnit(1);
    EXPECT_EQ(h.doc().unit, 1);
    EXPECT_EQ(gratingTexts(), (QStringList{"32", "15.24", "22.86", "100"}));
    EXPECT_EQ(h.doc().changed, 1);
    h.doc().changed = 0;

    h.prompter().answerYesNo(true);
    // 30.48 cm is 12 inches, twice the old 6-inch width.
    typeInto(gratingEdit(CRaster::kWidthEdit), QStringLiteral("30.48"));
    QTest::keyClick(gratingEdit(CRaster::kWidthEdit), Qt::Key_Return);

    // Exactly one question is asked, and the queued reply answers it with yes.
    ASSERT_EQ(h.prompter().questions(), QStringList{QStringLiteral("项目内容是否关联缩放？")});
    EXPECT_EQ(h.prompter().entries().last().title, QStringLiteral("提示"));
    EXPECT_EQ(h.prompter().unexpected(), 0);
    // Yes scales horizontal positions and widths by 12 / 6 = 2: L's x goes from 1 to 2 and its
    // width from 2 to 4, M's x from 0.5 to 1, and S's x from 2 to 4. The height is unchanged, so y
    // and height stay.
    EXPECT_FLOAT_EQ(h.doc().canvasWidth, 12.0f);
    EXPECT_FLOAT_EQ(h.doc().canvasHeight, 9.0f);
    EXPECT_FLOAT_EQ(l->x, 2.0f);
    EXPECT_FLOAT_EQ(l->width, 4.0f);
    EXPECT_FLOAT_EQ(l->y, 1.0f);
    EXPECT_FLOAT_EQ(l->height, 3.0f);
    EXPECT_FLOAT_EQ(m->x, 1.0f);
    EXPECT_FLOAT_EQ(m->width, 2.0f);
    EXPECT_FLOAT_EQ(s->x, 4.0f);
    EXPECT_FLOAT_EQ(s->width, 2.0f);
    EXPECT_EQ(h.doc().changed, 1);
    EXPECT_EQ(h.view()->quietFocus, 0);
    // The composite is 72 pixels per inch at zoom 1, so 12 inches give 864.
    EXPECT_EQ(h.view()->composite.width(), 12 * 72);
    // Enter moved on to the next field.
    EXPECT_EQ(QApplication::focusWidget(), gratingEdit(CRaster::kHeightEdit));
    // The width field keeps the text as typed.
    EXPECT_EQ(gratingTexts(), (QStringList{"32", "30.48", "22.86", "100"}));

    // One step undoes the canvas and the layers scaled with it; the panel
    // and the picture follow.
    h.doc().undoStack()->undo();
    // A single undo restores the canvas and every scaled layer together.
    EXPECT_FLOAT_EQ(h.doc().canvasWidth, 6.0f);
    EXPECT_FLOAT_EQ(l->x, 1.0f);
    EXPECT_FLOAT_EQ(l->width, 2.0f);
    EXPECT_FLOAT_EQ(s->x, 2.0f);
    EXPECT_EQ(h.view()->composite.width(), 6 * 72);
    EXPECT_EQ(gratingTexts(), (QStringList{"32", "15.24", "22.86", "100"}));
}

TEST_F(BarTest, NoKeepsTheLayersWhereTheyAre)
{
    // With no, only the canvas changes; L keeps y 1 and height 3.
    h.prompter().answerYesNo(false);
    typeInto(gratingEdit(CRaster::kHeightEdit), QStringLiteral("4.5"));
    QTest::keyClick(gratingEdit(CRaster::kHeightEdit), Qt::Key_Tab);
    EXPECT_EQ(h.prompter().questions().size(), 1);
    EXPECT_FLOAT_EQ(h.doc().canvasHeight, 4.5f);
    EXPECT_FLOAT_EQ(l->y, 1.0f);
    EXPECT_FLOAT_EQ(l->height, 3.0f);
    // 4.5 inches x 72 = 324 pixels, written here as 4 * 72 + 36.
    EXPECT_EQ(h.view()->composite.height(), 4 * 72 + 36);
}

TEST_F(BarTest, LpiAloneAsksNothingAndCountsOnlyWithEnterOrTab)
{
    QLineEdit* lpi = gratingEdit(CRaster::kLpiEdit);
    lpi->setFocus();
    typeInto(lpi, QStringLiteral("40"));
    // Leaving with the mouse commits nothing.
    QTest::mouseClick(gratingEdit(CRaster::kScaleEdit), Qt::LeftButton);
    // The mouse moved the focus to the scale field without committing 40.
    EXPECT_EQ(QApplication::focusWidget(), gratingEdit(CRaster::kScaleEdit));
    EXPECT_FLOAT_EQ(h.doc().lpi, 32.0f);

    // Return commits 40, and no question is asked.
    QTest::keyClick(lpi, Qt::Key_Return);
    EXPECT_FLOAT_EQ(h.doc().lpi, 40.0f);
    EXPECT_TRUE(h.prompter().questions().isEmpty());
    EXPECT_EQ(h.prompter().unexpected(), 0);
}

TEST_F(BarTest, ScaleFiftySetsTheZoomAndLaysTheViewOut)
{
    h.view()->finishRendering();
    // The origin is recorded at zoom 1 once the render has settled.
    const int wideOrigin = h.view()->originX;
    typeInto(gratingEdit(CRaster::kScaleEdit), QStringLiteral("50"));
    QTest::keyClick(gratingEdit(CRaster::kScaleEdit), Qt::Key_Tab);
    // Scale 50 sets zoom 0.5. The origin below works out to (1000 - 216) / 2 = 392, where 216 = 6
    // x 72 x 0.5.
    EXPECT_FLOAT_EQ(h.view()->zoom, 0.5f);
    // A 6-inch canvas at half size in the 1000-pixel client: 216 pixels, centred.
    EXPECT_EQ(h.view()->originX, (1000 - 216) / 2);
    EXPECT_NE(h.view()->originX, wideOrigin);
    EXPECT_TRUE(h.prompter().questions().isEmpty());

    // Below the wheel's own limit the zoom is refused, and the field says so.
    typeInto(gratingEdit(CRaster::kScaleEdit), QStringLiteral("0"));
    QTest::keyClick(gratingEdit(CRaster::kScaleEdit), Qt::Key_Return);
    // 0% is refused: the zoom stays 0.5, the typed text stays, and the reason goes into the
    // field's tooltip.
    EXPECT_FLOAT_EQ(h.view()->zoom, 0.5f);
    EXPECT_EQ(gratingEdit(CRaster::kScaleEdit)->text(), QStringLiteral("0"));
    EXPECT_EQ(refusalOf(gratingEdit(CRaster::kScaleEdit)), QStringLiteral("缩放必须在 10% 到 1000% 之间"));
}

TEST_F(BarTest, WheelZoomShowsInTheGratingPanel)
{
    // One wheel notch of 120 raises the scale from 100 to 110.
    h.vh.wheel(120);
    EXPECT_EQ(gratingEdit(CRaster::kScaleEdit)->text(), QStringLiteral("110"));
    h.vh.wheel(-120);
    h.vh.wheel(-120);
    // After two notches down, the field is compared with zoomPercent() of the resulting zoom
    // rather than with a fixed number.
    EXPECT_EQ(gratingEdit(CRaster::kScaleEdit)->text(), QString::number(viewgeo::zoomPercent(h.view()->zoom)));

    // The wheel over another project's window does not change what this one shows.
    ViewHarness other;
    // The other view's zoom signal reaches the bar, which is expected to ignore a view it is not
    // showing.
    QObject::connect(other.view.get(), &CVemoView::zoomChanged, &h.bar, &CResourceTree::zoomChanged);
    const QString shown = gratingEdit(CRaster::kScaleEdit)->text();
    other.wheel(120);
    EXPECT_EQ(gratingEdit(CRaster::kScaleEdit)->text(), shown);
}

TEST_F(BarTest, MillimetresShowTheCanvasIn152Point4)
{
    chooseUnit(2);
    // In millimetres, 6 x 25.4 = 152.4 and 9 x 25.4 = 228.6.
    EXPECT_EQ(gratingEdit(CRaster::kWidthEdit)->text(), QStringLiteral("152.4"));
    EXPECT_EQ(gratingEdit(CRaster::kHeightEdit)->text(), QStringLiteral("228.6"));
    // The value panel follows the unit.
    selectInTree(m);
    // M in millimetres: x is 0.5 x 25.4 = 12.7, y is 4 x 25.4 = 101.6, and width and height are
    // 25.4. Depth has no unit and stays 0.
    EXPECT_EQ(valueTexts(), (QStringList{"0", "12.7000", "101.6000", "25.4000", "25.4000"}));
    // Returns the unit to inches before the test ends.
    chooseUnit(0);
}

TEST_F(BarTest, XOnePointFiveWithEnterMovesTheLayer)
{
    selectInTree(m);
    QLineEdit* x = valueEdit(CSetValue::kXEdit);
    x->setFocus();
    typeInto(x, QStringLiteral("1.5"));
    // Cleared after typing so the check below sees only the commit.
    h.doc().changed = 0;
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_FLOAT_EQ(m->x, 1.5f);
    // The committed value is shown again with four decimals, and Return moves the focus on to Y.
    EXPECT_EQ(x->text(), QStringLiteral("1.5000"));
    EXPECT_EQ(QApplication::focusWidget(), valueEdit(CSetValue::kYEdit));
    EXPECT_EQ(h.doc().changed, 1);
    EXPECT_TRUE(h.view()->isRendering());
}

TEST_F(BarTest, ValuesInCentimetresReachTheModelInInches)
{
    chooseUnit(1);
    selectInTree(l);
    QLineEdit* x = valueEdit(CSetValue::kXEdit);
    x->setFocus();
    typeInto(x, QStringLiteral("5.08"));
    // Key_Enter commits like Return; 5.08 cm / 2.54 = 2 inches.
    QTest::keyClick(x, Qt::Key_Enter);
    // L moves from 1 to 2. S, checked next, moves by the same inch, from 2 to 3, and its y is
    // untouched.
    EXPECT_FLOAT_EQ(l->x, 2.0f);
    // The sub-layer moves with its layer.
    EXPECT_FLOAT_EQ(s->x, 3.0f);
    EXPECT_FLOAT_EQ(s->y, 2.0f);
}

TEST_F(BarTest, LettersInWidthAreRefusedOnLeavingAndKept)
{
    selectInTree(m);
    QLineEdit* width = valueEdit(CSetValue::kWidthEdit);
    width->setFocus();
    typeInto(width, QStringLiteral("abc"));
    // Leaving by mouse checks the field. The letters are refused, the width stays 1, and the text
    // is kept with the reason in the tooltip.
    QTest::mouseClick(valueEdit(CSetValue::kHeightEdit), Qt::LeftButton);
    EXPECT_FLOAT_EQ(m->width, 1.0f);
    EXPECT_EQ(width->text(), QStringLiteral("abc"));
    EXPECT_EQ(refusalOf(width), QStringLiteral("请输入一个数字。图层宽度必须在 -1000 到 1000 英寸之间"));
    // Said in the field, not in a box that would take the focus.
    EXPECT_TRUE(h.prompter().messages().isEmpty());

    // Text after a number is no number either; corrected, both are taken.
    typeInto(valueEdit(CSetValue::kHeightEdit), QStringLiteral("2.25in"));
    // A number followed by letters is refused too, so the height stays 1.
    QTest::mouseClick(valueEdit(CSetValue::kDepthEdit), Qt::LeftButton);
    EXPECT_FLOAT_EQ(m->height, 1.0f);
    // After both fields are corrected, one leave commits width 3 and height 2.25 and clears the
    // mark.
    typeInto(width, QStringLiteral("3"));
    typeInto(valueEdit(CSetValue::kHeightEdit), QStringLiteral("2.25"));
    QTest::mouseClick(valueEdit(CSetValue::kYEdit), Qt::LeftButton);
    EXPECT_FLOAT_EQ(m->width, 3.0f);
    EXPECT_FLOAT_EQ(m->height, 2.25f);
    EXPECT_EQ(refusalOf(width), QString());
}

TEST_F(BarTest, ADepthThatIsNoWholeNumberIsRefused)
{
    selectInTree(l);
    QLineEdit* depth = valueEdit(CSetValue::kDepthEdit);
    depth->setFocus();
    typeInto(depth, QStringLiteral("x7"));
    typeInto(valueEdit(CSetValue::kXEdit), QStringLiteral("2.5"));
    // The depth and x 2.5 are checked together when the focus leaves, and the refused depth blocks
    // the x as well.
    QTest::mouseClick(valueEdit(CSetValue::kYEdit), Qt::LeftButton);
    EXPECT_EQ(refusalOf(depth), QStringLiteral("请输入一个整数。深度必须在 -1000 到 1000 之间"));
    EXPECT_EQ(depth->text(), QStringLiteral("x7"));
    EXPECT_EQ(l->depth, 3);
    // Nothing of the refused set was applied.
    EXPECT_FLOAT_EQ(l->x, 1.0f);
}

TEST_F(BarTest, ANonNumberInTheGratingPanelIsRefused)
{
    gratingEdit(CRaster::kLpiEdit)->setFocus();
    // The LPI text is no number, while the scale field holds a valid 50.
    typeInto(gratingEdit(CRaster::kLpiEdit), QStringLiteral("4O"));
    typeInto(gratingEdit(CRaster::kScaleEdit), QStringLiteral("50"));
    // Return on the refused LPI keeps the focus there. Neither the LPI nor the scale typed beside
    // it is applied.
    QTest::keyClick(gratingEdit(CRaster::kLpiEdit), Qt::Key_Return);
    EXPECT_EQ(refusalOf(gratingEdit(CRaster::kLpiEdit)), QStringLiteral("请输入一个数字。LPI 必须在 1 到 1000 之间"));
    EXPECT_FLOAT_EQ(h.doc().lpi, 32.0f);
    // The field keeps the focus; nothing else was applied.
    EXPECT_EQ(QApplication::focusWidget(), gratingEdit(CRaster::kLpiEdit));
    EXPECT_FLOAT_EQ(h.view()->zoom, 1.0f);
    EXPECT_FLOAT_EQ(h.doc().canvasWidth, 6.0f);
}

TEST_F(BarTest, DeletingTheSelectedLayerClearsTheValuePanel)
{
    h.view()->HitLayer(QPointF(0.75, 4.5));
    ASSERT_EQ(h.bar.shownLayer(), m);
    // Deleting M through the view's command empties the value panel to zeros and drops M from the
    // tree.
    h.vh.command(cmd::DeleteLayer);
    EXPECT_EQ(h.bar.shownLayer(), nullptr);
    EXPECT_EQ(valueTexts(), (QStringList{"0", "0.0000", "0.0000", "0.0000", "0.0000"}));
    EXPECT_EQ(h.treeLabels(), (QStringList{"测试项目", "  L", "    S"}));
    // A later edit in the panel reaches no layer.
    typeInto(valueEdit(CSetValue::kXEdit), QStringLiteral("3"));
    // Calling the panel commit directly, with no shown layer, must leave L where it was.
    h.bar.OnPanelChanged(1, 0);
    EXPECT_FLOAT_EQ(l->x, 1.0f);
}

TEST_F(BarTest, ClosingTheShownWindowEmptiesTheBar)
{
    selectInTree(l);
    // Destroying the view is what the bar reacts to. It forgets the view and the layer, clears the
    // tree and falls back to an empty grating panel.
    h.vh.view.reset();
    EXPECT_EQ(h.bar.shownView(), nullptr);
    EXPECT_EQ(h.bar.shownLayer(), nullptr);
    EXPECT_EQ(h.tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(h.grating()->isVisible());
    EXPECT_FALSE(h.values()->isVisible());
    EXPECT_EQ(gratingTexts(), (QStringList{"0", "0", "0", "100"}));
    // With no project shown, edits go nowhere.
    typeInto(gratingEdit(CRaster::kLpiEdit), QStringLiteral("50"));
    // Return with no shown project leaves the document's LPI at 32.
    QTest::keyClick(gratingEdit(CRaster::kLpiEdit), Qt::Key_Return);
    EXPECT_FLOAT_EQ(h.doc().lpi, 32.0f);
}

TEST_F(BarTest, ClosingAnotherWindowLeavesTheBar)
{
    {
        // The other view is destroyed at the end of this block, after its destruction signal has
        // been wired to the bar.
        ViewHarness other;
        QObject::connect(other.view.get(), &CVemoView::viewDestroyed, &h.bar, &CResourceTree::viewDestroyed);
    }
    EXPECT_EQ(h.bar.shownView(), h.view());
    EXPECT_EQ(h.tree()->topLevelItemCount(), 1);
    // The bar still shows the first project unchanged.
    EXPECT_EQ(gratingTexts(), (QStringList{"32", "6", "9", "100"}));
}

TEST_F(BarTest, AnotherProjectsActivationForgetsTheShownLayer)
{
    selectInTree(m);
    ViewHarness other;
    other.doc.projectName = QStringLiteral("另一个");
    // Activating another project drops the shown layer and shows the other project's name.
    h.bar.viewActivated(other.view.get());
    EXPECT_EQ(h.bar.shownLayer(), nullptr);
    EXPECT_EQ(h.tree()->projectItem()->text(0), QStringLiteral("另一个"));
    // A late commit of the value panel cannot reach the first project's layer.
    typeInto(valueEdit(CSetValue::kXEdit), QStringLiteral("3"));
    // A commit through the value panel must now leave M where it was, at x 0.5.
    h.bar.OnPanelChanged(1, 0);
    EXPECT_FLOAT_EQ(m->x, 0.5f);
    // Tells the bar the other view is gone, since its destruction signal is not connected in this
    // test.
    h.bar.viewDestroyed(other.view.get());
}

TEST_F(BarTest, LayoutFollowsTheBarsHeight)
{
    const int p = h.bar.panelHeight();
    ASSERT_GT(p, 0);
    for (int height : {500, 800}) {
        // kWidth is the fixed width of 189 checked below.
        h.bar.resize(CResourceTree::kWidth, height);
        QApplication::processEvents();
        EXPECT_EQ(h.bar.width(), 189);
        // The tree starts at (1, 10), is 183 wide and ends with one free row above the panels.
        // Both panels share one rectangle of height p at the bottom.
        EXPECT_EQ(h.tree()->geometry(), QRect(1, 10, 183, height - p - 11));
        EXPECT_EQ(h.grating()->geometry(), QRect(1, height - p, 183, p));
        EXPECT_EQ(h.values()->geometry(), QRect(1, height - p, 183, p));
    }
}

TEST_F(BarTest, PanelsHandleTheirOwnRightButton)
{
    // The two panels carry vemoOwnMouse and the tree does not. This matches the frame test, where
    // a right press opens the context menu over the tree only.
    EXPECT_TRUE(h.values()->property("vemoOwnMouse").toBool());
    EXPECT_TRUE(h.grating()->property("vemoOwnMouse").toBool());
    EXPECT_FALSE(h.tree()->property("vemoOwnMouse").toBool());
}

TEST_F(BarTest, DepthMapNearAndFarAreEditedWithTheLayer)
{
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(128);
    // M gets a 4 x 4 grey depth map with near -6 and far 2.
    m->depthMap = {grey, -6, 2};
    selectInTree(l);   // no map: no fields for it
    // isVisibleTo() is measured against the value panel, so the check holds whether or not the
    // panel is on screen.
    EXPECT_FALSE(valueEdit(CSetValue::kNearEdit)->isVisibleTo(h.values()));
    selectInTree(m);
    QLineEdit* nearEdit = valueEdit(CSetValue::kNearEdit);
    QLineEdit* farEdit = valueEdit(CSetValue::kFarEdit);
    ASSERT_TRUE(nearEdit->isVisibleTo(h.values()));
    EXPECT_EQ(nearEdit->text(), QStringLiteral("-6"));
    EXPECT_EQ(farEdit->text(), QStringLiteral("2"));

    nearEdit->setFocus();
    typeInto(nearEdit, QStringLiteral("-12"));
    QTest::keyClick(nearEdit, Qt::Key_Enter);
    // Enter commits the near value only, and far stays 2.
    EXPECT_EQ(m->depthMap.near, -12);
    EXPECT_EQ(m->depthMap.far, 2);

    // Depths of a map are whole numbers too.
    typeInto(farEdit, QStringLiteral("3.5"));
    QTest::keyClick(farEdit, Qt::Key_Enter);
    // 3.5 is refused with the whole-number message, and far keeps 2.
    EXPECT_TRUE(refusalOf(farEdit).startsWith(QStringLiteral("请输入一个整数。"))) << refusalOf(farEdit).toStdString();
    EXPECT_EQ(m->depthMap.far, 2);
}
