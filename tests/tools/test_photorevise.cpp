/*
 * Drives the photo-correction dialog CPhotoRevise on one layer of the demo project with synthetic
 * mouse, wheel and key events, then checks its state, its rendered view and what OK or Cancel
 * leaves in the layer. PhotoFixture turns the demo's second layer into a stereo pair whose right
 * image (700 x 450) is larger than the 600 x 400 left image, so whatever is stored must be brought
 * to the left size. Its expected() builds a reference with the same photo::startCorrected and
 * drawCorrected calls for a given Transform, and the tests compare the dialog's output against
 * that. button() finds a dialog button by caption, and clickButton() presses it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include "dialog_helpers.h"
#include "model/demo.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "tools/photocorrection.h"
#include "tools/photorevise.h"

namespace {

// The demo's far hills (600 x 400) as a stereo pair with a larger right image.
struct PhotoFixture : ::testing::Test {
    // Owns the project that layer points into, so it must outlive every use of layer.
    CVemoDoc doc;
    // The layer after firstLayer; SetUp asserts its left image is 600 x 400, and every test relies
    // on that size.
    Layer* layer = nullptr;
    // Assigning it to layer->rightImage shares the QImage data, so the cacheKey checks can tell
    // whether the dialog replaced the layer's image or left the same data in place.
    QImage right;

    void SetUp() override
    {
        buildDemoProject(doc);
        layer = doc.firstLayer->next;
        ASSERT_EQ(layer->leftImage.size(), QSize(600, 400));
        // 700 x 450 exceeds 600 x 400 both ways, so an untouched right image can reach the left
        // size only by cropping.
        right = patternImage(700, 450);
        layer->rightImage = right;
        layer->kind = LayerKind::Pair;
    }

    // Reference corrected picture for t: a left-sized canvas from startCorrected, then the right
    // image drawn through t. Tests assert equality with this rather than with fixed pixel values.
    QImage expected(const photo::Transform& t) const
    {
        QImage out = photo::startCorrected(right, 600, 400);
        photo::drawCorrected(out, right, t);
        return out;
    }
};

// Returns the first QPushButton whose text equals the UTF-8 caption, or nullptr when none matches.
QPushButton* button(QWidget* dialog, const char* text)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(text))
            return b;
    return nullptr;
}

void clickButton(QPushButton* b)
{
    // An ASSERT here returns only from this helper, so a missing button fails the test without a
    // crash, but the caller keeps running.
    ASSERT_NE(b, nullptr);
    b->click();
}

} // namespace

TEST_F(PhotoFixture, OkWithoutChangeStoresTheTopLeftPart)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    clickButton(button(&dlg, "确定"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // With no rebuild, OK stores the first 600 x 400 pixels of the 700 x 450 source unchanged.
    EXPECT_EQ(layer->rightImage, right.copy(0, 0, 600, 400));
}

TEST_F(PhotoFixture, AfterOneRebuildTheRightImageIsScaledToTheLeftSize)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    // A click in overlay mode picks nothing; its release rebuilds.
    mousePress(dlg.frame(), {300, 200});
    mouseRelease(dlg.frame(), {300, 200});
    clickButton(button(&dlg, "确定"));
    EXPECT_EQ(layer->rightImage.size(), QSize(600, 400));
    // Even an identity Transform goes through drawCorrected and scales the whole 700 x 450 picture
    // to 600 x 400, so the result differs from the plain crop.
    EXPECT_EQ(layer->rightImage, expected(photo::Transform()));
    EXPECT_NE(layer->rightImage, right.copy(0, 0, 600, 400));
}

TEST_F(PhotoFixture, CancelLeavesTheLayerUntouched)
{
    const QImage left = layer->leftImage;
    CPhotoRevise dlg(*layer);
    dlg.show();
    // Shift and rotation are changed first so that Cancel has edits to discard.
    keyClick(dlg.frame(), Qt::Key_Right);
    wheel(dlg.frame(), {100, 100}, 2, Qt::ShiftModifier);
    clickButton(button(&dlg, "取消"));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // Equal cacheKeys show the layer still holds the very same image data, not just equal pixels.
    EXPECT_EQ(layer->rightImage.cacheKey(), right.cacheKey());
    EXPECT_EQ(layer->leftImage.cacheKey(), left.cacheKey());
}

TEST_F(PhotoFixture, ShiftWheelRotatesByAFraction)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    // One Shift+wheel step adds 0.05 to the angle and does not touch the zoom.
    wheel(dlg.frame(), {100, 100}, 1, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(dlg.state().angle, 0.05f);
    EXPECT_FLOAT_EQ(dlg.state().zoom, 1.0f);
    photo::Transform t;
    t.angle = 0.05f;
    EXPECT_EQ(dlg.correctedImage(), expected(t));
    // Three steps back from 0.05 give 0.05 - 3 * 0.05 = -0.1; EXPECT_NEAR absorbs the float
    // rounding from repeated additions.
    wheel(dlg.frame(), {100, 100}, -3, Qt::ShiftModifier);
    EXPECT_NEAR(dlg.state().angle, -0.1f, 1e-6);
}

TEST_F(PhotoFixture, CtrlWheelScales)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    wheel(dlg.frame(), {100, 100}, 2, Qt::ControlModifier);
    // Ctrl alone changes rightScale: two steps reach 1.002.
    EXPECT_NEAR(dlg.state().rightScale, 1.002f, 1e-6);
    // Other combinations do nothing.
    wheel(dlg.frame(), {100, 100}, 2, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Shift matches neither the Ctrl nor the Shift case, so scale, angle and zoom all keep
    // their values.
    EXPECT_NEAR(dlg.state().rightScale, 1.002f, 1e-6);
    EXPECT_FLOAT_EQ(dlg.state().angle, 0.0f);
    EXPECT_FLOAT_EQ(dlg.state().zoom, 1.0f);
}

TEST_F(PhotoFixture, TenRightArrowsShiftByTenPixels)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    for (int i = 0; i < 10; ++i)
        keyClick(dlg.frame(), Qt::Key_Right);
    keyClick(dlg.frame(), Qt::Key_Down);
    keyClick(dlg.frame(), Qt::Key_Up);
    keyClick(dlg.frame(), Qt::Key_Up);
    // Ten Right presses give shiftX 10. One Down and two Up presses give 1 - 2 = -1, so Down
    // counts positive and Up negative.
    EXPECT_EQ(dlg.state().shiftX, 10);
    EXPECT_EQ(dlg.state().shiftY, -1);
    clickButton(button(&dlg, "确定"));
    photo::Transform t;
    t.shiftX = 10;
    t.shiftY = -1;
    EXPECT_EQ(layer->rightImage, expected(t));
    // Shifting the picture 10 pixels right leaves columns 0 to 9 uncovered; x = 5 falls in that
    // strip.
    EXPECT_EQ(qAlpha(layer->rightImage.pixel(5, 100)), 0);   // uncovered strip at the left
}

TEST_F(PhotoFixture, KeysDoNotEndTheDialog)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    // Each key goes both to the dialog and to its OK button, where Qt would normally accept,
    // reject or click; the dialog must swallow all three keys.
    for (QWidget* target : {static_cast<QWidget*>(&dlg), static_cast<QWidget*>(button(&dlg, "确定"))}) {
        keyClick(target, Qt::Key_Return);
        keyClick(target, Qt::Key_Escape);
        keyClick(target, Qt::Key_Space);
    }
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    // The Space press and release sent by keyClick leave panning off.
    EXPECT_EQ(dlg.state().panning, 0);
    // Tab on a button toggles the mode instead of moving the focus.
    keyClick(button(&dlg, "取消"), Qt::Key_Tab);
    EXPECT_EQ(dlg.state().sideBySide, 1);
}

TEST_F(PhotoFixture, GuideLineNearestToThePress)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    keyClick(&dlg, Qt::Key_Tab);
    ASSERT_EQ(dlg.state().sideBySide, 1);
    struct Case { int y; int line; };
    // A press picks the nearest guide line at 20-pixel spacing, (y + 10) / 20: y 29 gives 1, 31
    // gives 2, 9 gives 0 and 10 gives 1.
    for (const Case c : {Case{29, 1}, Case{31, 2}, Case{9, 0}, Case{10, 1}}) {
        mousePress(dlg.frame(), {40, c.y});
        mouseRelease(dlg.frame(), {40, c.y});
        EXPECT_EQ(dlg.state().guideLine, c.line) << c.y;
        // Highlighted in green across both panes, the others black.
        const QImage& view = dlg.viewImage();
        EXPECT_EQ(view.pixel(3, 20 * c.line), 0xFF00FF00u) << c.y;
        EXPECT_EQ(view.pixel(view.width() - 3, 20 * c.line), 0xFF00FF00u) << c.y;
        // The next line down is still black, so only the picked line is highlighted.
        EXPECT_EQ(view.pixel(3, 20 * (c.line + 1)), 0xFF000000u) << c.y;
    }
    // The panes are divided by two blue columns.
    const int w = dlg.state().viewWidth;
    // Each pane is viewWidth wide, so columns w - 1 and w lie on either side of the boundary
    // between the panes.
    EXPECT_EQ(dlg.viewImage().pixel(w - 1, 45), 0xFF0000FFu);
    EXPECT_EQ(dlg.viewImage().pixel(w, 45), 0xFF0000FFu);
}

TEST_F(PhotoFixture, OverlayShowsRedFromLeftAndCyanFromRight)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    const CPhotoRevise::State& s = dlg.state();
    ASSERT_EQ(s.sideBySide, 0);
    ASSERT_LT(s.scrollX, 0);   // 600 pixels in a wider pane: centred
    // A negative scroll offset puts image x = 0 at view x = -scrollX, so this view point shows
    // image pixel (100, 50).
    const QPoint inPane(-s.scrollX + 100, -s.scrollY + 50);
    const QRgb shown = dlg.viewImage().pixel(inPane);
    // Red comes from the left image, while green and blue come from the right image at the same
    // image point.
    EXPECT_EQ(qRed(shown), qRed(layer->leftImage.pixel(100, 50)));
    EXPECT_EQ(qGreen(shown), qGreen(right.pixel(100, 50)));
    EXPECT_EQ(qBlue(shown), qBlue(right.pixel(100, 50)));
    // Outside the picture the view is black.
    EXPECT_EQ(dlg.viewImage().pixel(2, 2), 0xFF000000u);
}

TEST_F(PhotoFixture, DraggingAControlPointBendsOnRelease)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    keyClick(&dlg, Qt::Key_Tab);
    const CPhotoRevise::State& s = dlg.state();
    // Point 5 (column 1, row 1) at image (200, 133.3), shown in the right pane.
    const photo::ControlPoint p5 = s.controlPoints[5];
    // In the right pane, view x is viewWidth plus the image x minus the scroll; the float
    // coordinates are truncated.
    const QPoint at(s.viewWidth + int(p5.x) - s.scrollX, int(p5.y) - s.scrollY);
    mousePress(dlg.frame(), at);
    EXPECT_EQ(s.pickedPoint, 5);
    // Six moves of 5 pixels drag the point 30 pixels down in total; the extra 7 in x must have no
    // effect.
    for (int i = 1; i <= 6; ++i)
        mouseMove(dlg.frame(), at + QPoint(7, 5 * i));   // x is ignored
    EXPECT_EQ(s.warpActive, 1);
    EXPECT_FLOAT_EQ(s.controlPoints[5].y, p5.y + 30);
    EXPECT_FLOAT_EQ(s.controlPoints[5].x, p5.x);
    // Not yet applied: the picture changes only on release.
    EXPECT_EQ(dlg.correctedImage(), right.copy(0, 0, 600, 400));
    mouseRelease(dlg.frame(), at + QPoint(7, 30));
    EXPECT_EQ(s.pickedPoint, -1);
    const QImage unbent = expected(photo::Transform());
    // The rebuild on release equals the unbent correction passed through warpVertical with the
    // moved control points.
    EXPECT_EQ(dlg.correctedImage(), photo::warpVertical(unbent, s.controlPoints));
    EXPECT_NE(dlg.correctedImage(), unbent);
    // Later rebuilds keep the bend.
    keyClick(&dlg, Qt::Key_Left);
    photo::Transform t;
    t.shiftX = -1;
    // One Left key sets shiftX to -1 and rebuilds, and the stored control points bend the new
    // result again.
    EXPECT_EQ(dlg.correctedImage(), photo::warpVertical(expected(t), s.controlPoints));
}

TEST_F(PhotoFixture, PressesOutsideTheGridOrInOverlayPickNothing)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    const CPhotoRevise::State& s = dlg.state();
    // Overlay: no pick, and a drag without space changes nothing.
    drag(dlg.frame(), {300, 150}, {300, 250});
    EXPECT_EQ(s.warpActive, 0);
    EXPECT_EQ(s.guideLine, 0);
    // Side by side, left pane: guide line only.
    keyClick(&dlg, Qt::Key_Tab);
    drag(dlg.frame(), {100, 150}, {100, 250});
    EXPECT_EQ(s.warpActive, 0);
    // Right pane, far below the picture shrunk to zoom 0.5: row beyond 3.
    wheel(dlg.frame(), {100, 100}, -10);
    ASSERT_FLOAT_EQ(s.zoom, 0.5f);
    mousePress(dlg.frame(), {s.viewWidth + 100, s.viewHeight - 2});
    EXPECT_EQ(s.pickedPoint, -1);
    // Even without a pick, the guide line follows the same (y + 10) / 20 rule as in side-by-side
    // presses.
    EXPECT_EQ(s.guideLine, (s.viewHeight - 2 + 10) / 20);
    mouseRelease(dlg.frame(), {s.viewWidth + 100, s.viewHeight - 2});
}

TEST_F(PhotoFixture, SpaceDragPans)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    keyClick(&dlg, Qt::Key_Tab);   // 600-pixel image in a narrower pane: scrolls horizontally
    const CPhotoRevise::State& s = dlg.state();
    const int x0 = s.scrollX, y0 = s.scrollY;
    // While Space is held, panning is on and a drag scrolls instead of bending.
    keyPress(&dlg, Qt::Key_Space);
    EXPECT_EQ(s.panning, 1);
    drag(dlg.frame(), {300, 200}, {260, 190});
    // Dragging 40 left and 10 up raises the scroll offsets by 40 and 10, so the picture follows
    // the mouse.
    EXPECT_EQ(s.scrollX, x0 + 40);
    EXPECT_EQ(s.scrollY, y0 + 10);
    EXPECT_EQ(s.warpActive, 0);
    keyRelease(&dlg, Qt::Key_Space);
    EXPECT_EQ(s.panning, 0);
}

TEST_F(PhotoFixture, ZoomStaysWithinItsLimits)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    // 1 - 30 * 0.05 would be -0.5, so zoom is clamped at 0.1, and a further step keeps it there.
    wheel(dlg.frame(), {100, 100}, -30);
    EXPECT_FLOAT_EQ(dlg.state().zoom, 0.1f);
    wheel(dlg.frame(), {100, 100}, -1);
    EXPECT_FLOAT_EQ(dlg.state().zoom, 0.1f);
    // Small: centred, nothing to scroll.
    EXPECT_LT(dlg.state().scrollX, 0);
    EXPECT_FALSE(dlg.horizontalBar()->isEnabled());
    // A hundred steps up would pass 4, which is the upper clamp.
    wheel(dlg.frame(), {100, 100}, 100);
    EXPECT_FLOAT_EQ(dlg.state().zoom, 4.0f);
    wheel(dlg.frame(), {100, 100}, 1);
    EXPECT_FLOAT_EQ(dlg.state().zoom, 4.0f);
    // Large: scrollable, the offset inside the bar's range.
    EXPECT_TRUE(dlg.horizontalBar()->isEnabled());
    // At zoom 4 the pane shows viewWidth / 4 image pixels, so the maximum is 600 minus that,
    // truncated: the offset is counted in image pixels.
    EXPECT_EQ(dlg.horizontalBar()->maximum(), int(600 - dlg.state().viewWidth / 4.0f));
    EXPECT_GE(dlg.state().scrollX, 0);
    EXPECT_LE(dlg.state().scrollX, dlg.horizontalBar()->maximum());
    // A wheel with a mouse button held does nothing.
    QWheelEvent held(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::LeftButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // The event carries LeftButton as a held button and a 120-unit angle delta, which would
    // otherwise be one zoom step.
    QApplication::sendEvent(dlg.frame(), &held);
    EXPECT_FLOAT_EQ(dlg.state().zoom, 4.0f);
}

TEST_F(PhotoFixture, ScrollBarSteps)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    wheel(dlg.frame(), {100, 100}, 20);   // zoom 2: 1200 pixels wide
    QScrollBar* bar = dlg.horizontalBar();
    ASSERT_TRUE(bar->isEnabled());
    const int limit = bar->maximum();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The single step upward ends on the maximum, so the offset is clamped to the bar's range.
    EXPECT_EQ(dlg.state().scrollX, limit);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // The page step subtracts limit / 100 in integer division; for example, a maximum of 900 would
    // give 891.
    EXPECT_EQ(dlg.state().scrollX, limit - limit / 100);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dlg.state().scrollX, 0);
    // The bar's value follows scrollX down to 0.
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PhotoFixture, SmallerRightImageIsPlacedOnTransparency)
{
    // 300 x 200 is smaller than the left image in both directions.
    const QImage small = patternImage(300, 200);
    layer->rightImage = small;
    CPhotoRevise dlg(*layer);
    dlg.show();
    ASSERT_EQ(dlg.correctedImage().size(), QSize(600, 400));
    clickButton(button(&dlg, "确定"));
    EXPECT_EQ(layer->rightImage.copy(0, 0, 300, 200), small);
    // The small picture is copied unscaled into the top-left corner, and the rest of the 600 x 400
    // canvas, for example (450, 300), is all-zero, with alpha included.
    EXPECT_EQ(layer->rightImage.pixel(450, 300), 0u);
}

TEST_F(PhotoFixture, ResizingKeepsThePanesInStep)
{
    CPhotoRevise dlg(*layer);
    dlg.show();
    keyClick(&dlg, Qt::Key_Tab);
    dlg.resize(800, 500);
    QApplication::processEvents();
    EXPECT_EQ(dlg.state().viewHeight, 500 - 75);
    // The frame covers the dialog minus 17 columns and 75 rows. Side by side, each pane gets half
    // of that width: (800 - 17) / 2 = 391, and the view image spans 2 * 391 = 782.
    EXPECT_EQ(dlg.state().viewWidth, (800 - 17) / 2);
    EXPECT_EQ(dlg.viewImage().width(), 2 * dlg.state().viewWidth);
    EXPECT_EQ(dlg.frame()->geometry(), QRect(0, 0, 800 - 17, 500 - 75));
}
