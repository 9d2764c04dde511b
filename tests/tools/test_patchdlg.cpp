#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include "dialog_helpers.h"
#include "model/demo.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "tools/patchbrush.h"
#include "tools/patchdlg.h"

namespace {

// A 600 x 400 picture in the dialog's starting area of 703 x 476 pixels:
// centred, so area point (x, y) shows image pixel (x - 51, y - 38).
constexpr int kOffX = 51;
constexpr int kOffY = 38;
QPoint area(int ix, int iy) { return {ix + kOffX, iy + kOffY}; }

struct PatchFixture : ::testing::Test {
    QImage original = patternImage(600, 400);
    std::unique_ptr<CPatch> dlg;

    void open(const QImage& image)
    {
        dlg = std::make_unique<CPatch>(image);
        dlg->show();
        ASSERT_EQ(dlg->state().viewWidth, 703);
        ASSERT_EQ(dlg->state().viewHeight, 476);
        ASSERT_EQ(dlg->state().scrollX, -kOffX);
        ASSERT_EQ(dlg->state().scrollY, -kOffY);
    }
    void SetUp() override { open(original); }
    QWidget* frame() const { return dlg->frame(); }
    // The picture being edited, as the worker has left it.
    QImage picture()
    {
        dlg->brushSize();
        return dlg->image(dlg->picture());
    }
};

bool sameOutside(const QImage& a, const QImage& b, const QRect& except)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!except.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

} // namespace

TEST_F(PatchFixture, CloneWithoutSourcePaintsNothing)
{
    drag(frame(), area(300, 200), area(350, 220));
    EXPECT_EQ(picture(), original);
    EXPECT_EQ(dlg->state().state, CPatch::None);
}

TEST_F(PatchFixture, CloneCopiesFromTheSourceWithTheSameOffsetInLaterStrokes)
{
    mousePress(frame(), area(100, 100), Qt::ControlModifier);
    mouseRelease(frame(), area(100, 100));
    EXPECT_EQ(dlg->state().state, CPatch::CloneReady);
    EXPECT_EQ(dlg->state().crossX, area(100, 100).x());

    // First stroke from (300, 200): offset (200, 100).
    mousePress(frame(), area(300, 200));
    EXPECT_EQ(picture(), original);   // the press itself paints nothing
    mouseMove(frame(), area(300, 200));
    mouseRelease(frame(), area(300, 200));
    QImage now = picture();
    EXPECT_EQ(now.pixel(300, 200), original.pixel(100, 100));
    EXPECT_EQ(now.pixel(290, 195), original.pixel(90, 95));
    EXPECT_TRUE(sameOutside(now, original, QRect(300 - 24, 200 - 24, 49, 49)));
    // The cross follows the brush at the source offset.
    EXPECT_EQ(dlg->state().crossX, area(100, 100).x());

    // A later stroke elsewhere keeps the offset.
    mousePress(frame(), area(450, 300));
    mouseMove(frame(), area(450, 300));
    mouseRelease(frame(), area(450, 300));
    now = picture();
    EXPECT_EQ(now.pixel(450, 300), original.pixel(250, 200));
    EXPECT_EQ(dlg->state().anchorX, area(300, 200).x() + dlg->state().scrollX);
}

TEST_F(PatchFixture, EraseAndTransparencyStrokes)
{
    keyClick(&*dlg, Qt::Key_S);
    EXPECT_EQ(dlg->state().mode, CPatch::EraseMode);
    EXPECT_TRUE(dlg->modeButton(CPatch::EraseMode)->isChecked());
    drag(frame(), area(200, 100), area(200, 100), 1);
    QImage now = picture();
    EXPECT_EQ(qAlpha(now.pixel(200, 100)), 0);
    EXPECT_EQ(qAlpha(now.pixel(200, 100 + 24)), 255);   // edge of the brush
    EXPECT_EQ(dlg->state().state, CPatch::Pressed);

    keyClick(&*dlg, Qt::Key_D);
    for (int i = 0; i < 31; ++i)
        keyClick(&*dlg, Qt::Key_Minus);
    EXPECT_EQ(dlg->state().level, 100);
    drag(frame(), area(400, 300), area(400, 300), 1);
    now = picture();
    EXPECT_EQ(qAlpha(now.pixel(400, 300)), 100);
    EXPECT_EQ(qAlpha(now.pixel(200, 100)), 0);   // alpha 0 is left alone
}

TEST_F(PatchFixture, PlusAndMinusStayWithinTheirRanges)
{
    keyClick(&*dlg, Qt::Key_S);
    for (int i = 0; i < 90; ++i)
        keyClick(&*dlg, Qt::Key_Plus);
    EXPECT_EQ(dlg->state().tolerance, 100);
    for (int i = 0; i < 150; ++i)
        keyClick(&*dlg, Qt::Key_Minus);
    EXPECT_EQ(dlg->state().tolerance, 0);
    EXPECT_EQ(dlg->state().level, 255);   // untouched in erase mode

    keyClick(&*dlg, Qt::Key_D);
    keyClick(&*dlg, Qt::Key_Plus);
    EXPECT_EQ(dlg->state().level, 255);
    for (int i = 0; i < 60; ++i)
        keyClick(&*dlg, Qt::Key_Minus);
    EXPECT_EQ(dlg->state().level, 0);
    for (int i = 0; i < 50; ++i)
        keyClick(&*dlg, Qt::Key_Equal);
    EXPECT_EQ(dlg->state().level, 250);
    keyClick(&*dlg, Qt::Key_Plus);
    EXPECT_EQ(dlg->state().level, 255);

    // In patch mode they change nothing; A returns to it.
    keyClick(&*dlg, Qt::Key_A);
    keyClick(&*dlg, Qt::Key_Minus);
    EXPECT_EQ(dlg->state().level, 255);
    EXPECT_EQ(dlg->state().tolerance, 0);
    EXPECT_TRUE(dlg->modeButton(CPatch::PatchMode)->isChecked());
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(PatchFixture, WheelStepsAndBrushSize)
{
    EXPECT_EQ(dlg->brushSize(), 49);
    struct Step { float zoom; int brush; };
    const Step down[] = {{0.8f, 61}, {0.6f, 81}, {0.4f, 121}, {0.2f, 241}, {0.1f, 481}};
    for (const Step& s : down) {
        wheel(frame(), {300, 200}, -1);
        EXPECT_NEAR(dlg->state().zoom, s.zoom, 1e-5);
        EXPECT_EQ(dlg->brushSize(), s.brush) << s.zoom;
    }
    wheel(frame(), {300, 200}, -1);
    EXPECT_NEAR(dlg->state().zoom, 0.1f, 1e-5);
    // Up from 0.1: 0.3, then 0.5 with a brush of 97.
    wheel(frame(), {300, 200}, 2);
    EXPECT_NEAR(dlg->state().zoom, 0.5f, 1e-6);
    EXPECT_EQ(dlg->brushSize(), 97);
    // No upper limit.
    wheel(frame(), {300, 200}, 30);
    EXPECT_NEAR(dlg->state().zoom, 6.5f, 1e-4);
}

TEST_F(PatchFixture, WheelKeepsThePointUnderTheCursorAndClearsTheClone)
{
    mousePress(frame(), area(100, 100), Qt::ControlModifier);
    ASSERT_EQ(dlg->state().state, CPatch::CloneReady);
    // From zoom 2 on the picture (1200 x 800) is larger than the area, and
    // the picture point under the cursor stays there.
    const QPoint cursor = area(300, 200);
    wheel(frame(), cursor, 5);
    const CPatch::State& s = dlg->state();
    EXPECT_NEAR(s.zoom, 2.0f, 1e-5);
    EXPECT_EQ(s.sourceX, -1);
    EXPECT_EQ(s.anchorX, -1);
    EXPECT_EQ(s.state, CPatch::None);
    const double ix = (s.scrollX + cursor.x()) / s.zoom, iy = (s.scrollY + cursor.y()) / s.zoom;
    wheel(frame(), cursor, 1);
    EXPECT_NEAR((s.scrollX + cursor.x()) / s.zoom, ix, 1.5);   // both truncated
    EXPECT_NEAR((s.scrollY + cursor.y()) / s.zoom, iy, 1.5);
    // The area shows the picture at that zoom.
    const QRgb shown = dlg->viewImage().pixel(cursor);
    const QRgb want = original.pixel(int((s.scrollX + cursor.x()) / s.zoom), int((s.scrollY + cursor.y()) / s.zoom));
    EXPECT_NEAR(qRed(shown), qRed(want), 6);
    EXPECT_NEAR(qGreen(shown), qGreen(want), 6);
}

TEST_F(PatchFixture, SpaceDragPans)
{
    keyPress(&*dlg, Qt::Key_Space);
    EXPECT_EQ(dlg->state().state, CPatch::Panning);
    const int x0 = dlg->state().scrollX, y0 = dlg->state().scrollY;
    drag(frame(), {300, 300}, {250, 280}, 5);
    EXPECT_EQ(dlg->state().scrollX, x0 + 50);
    EXPECT_EQ(dlg->state().scrollY, y0 + 20);
    EXPECT_EQ(picture(), original);
    keyRelease(&*dlg, Qt::Key_Space);
    EXPECT_EQ(dlg->state().state, CPatch::None);
}

TEST_F(PatchFixture, KeyColourErasesMatchingPixelsOnly)
{
    QImage halves = img::create(600, 400);
    halves.fill(qRgba(200, 60, 40, 255));
    for (int y = 0; y < 400; ++y)
        for (int x = 300; x < 600; ++x)
            halves.setPixel(x, y, qRgba(40, 60, 200, 255));
    open(halves);
    keyClick(&*dlg, Qt::Key_S);
    mousePress(frame(), area(100, 100), Qt::ControlModifier);
    mouseRelease(frame(), area(100, 100));
    EXPECT_EQ(dlg->state().keyColour, qRgba(200, 60, 40, 255));
    drag(frame(), area(300, 200), area(300, 200), 1);
    const QImage now = picture();
    EXPECT_EQ(now.pixel(290, 200), 0u);                  // same colour: gone
    EXPECT_EQ(now.pixel(276, 176), 0u);                  // even in the square's corner
    EXPECT_EQ(now.pixel(310, 200), halves.pixel(310, 200));   // other colour: kept
    EXPECT_EQ(now.pixel(250, 200), halves.pixel(250, 200));   // outside the square
}

TEST_F(PatchFixture, SliderButtonsSetToleranceAndLevel)
{
    QSlider* slider = dlg->slider();
    EXPECT_FALSE(slider->isVisible());
    dlg->toleranceButton()->click();
    EXPECT_EQ(dlg->state().mode, CPatch::EraseMode);
    EXPECT_TRUE(slider->isVisible());
    EXPECT_EQ(slider->geometry(), QRect(100, 20, 130, 20));
    EXPECT_EQ(slider->value(), 20);
    slider->setValue(55);
    EXPECT_EQ(dlg->state().tolerance, 55);
    slider->setSliderDown(true);
    slider->setSliderDown(false);
    EXPECT_FALSE(slider->isVisible());

    for (int i = 0; i < 3; ++i)
        keyClick(&*dlg, Qt::Key_D), keyClick(&*dlg, Qt::Key_Minus);   // level 240
    dlg->levelButton()->click();
    EXPECT_EQ(dlg->state().mode, CPatch::TransparentMode);
    EXPECT_EQ(slider->geometry(), QRect(170, 20, 130, 20));
    EXPECT_EQ(slider->value(), 240 * 100 / 255);
    EXPECT_EQ(dlg->state().level, 240);   // opening the slider does not round the level
    slider->setValue(40);
    EXPECT_EQ(dlg->state().level, 102);
    EXPECT_EQ(dlg->state().tolerance, 55);
}

TEST_F(PatchFixture, ReadOutShowsTheDistanceFromTheAnchor)
{
    mousePress(frame(), {120, 80});
    EXPECT_EQ(dlg->readOut()->text(), QStringLiteral("X: 121,Y:  81"));
    mousePress(frame(), area(10, 10), Qt::ControlModifier);
    mousePress(frame(), {200, 100});
    // The anchor is in content coordinates (area plus scroll offset).
    EXPECT_EQ(dlg->state().anchorX, 200 - kOffX);
    mouseMove(frame(), {230, 90}, Qt::NoButton);
    EXPECT_EQ(dlg->readOut()->text(), QStringLiteral("X:  81,Y:  28"));
}

TEST_F(PatchFixture, OkAndCancelEndTheDialogWithThePicture)
{
    keyClick(&*dlg, Qt::Key_S);
    drag(frame(), area(200, 100), area(260, 100), 3);
    QPushButton* ok = nullptr;
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("确定"))
            ok = b;
    ASSERT_NE(ok, nullptr);
    ok->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(qAlpha(dlg->image().pixel(230, 100)), 0);
    // Ended: later input reaches no worker and changes nothing.
    const QImage after = dlg->image().copy();
    drag(frame(), area(400, 300), area(420, 300), 2);
    EXPECT_EQ(dlg->image(), after);

    open(original);
    keyClick(&*dlg, Qt::Key_S);
    drag(frame(), area(200, 100), area(260, 100), 3);
    keyClick(&*dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(PatchFixture, ClosingMidStrokeEndsTheWorkerWithEveryDabWritten)
{
    // At zoom 0.1 the brush covers the whole picture, so each dab takes the
    // worker a while. Enter ends the dialog while the button is still down
    // and the worker is inside the last dab: the result must hold that dab,
    // as a stroke waited out to its end does.
    const auto stroke = [this] {
        keyClick(&*dlg, Qt::Key_D);   // transparency: every dab changes alpha
        for (int i = 0; i < 60; ++i)
            keyClick(&*dlg, Qt::Key_Minus);
        wheel(frame(), {351, 238}, -5);
        EXPECT_EQ(dlg->brushSize(), 481);
        mousePress(frame(), {340, 238});
        for (int i = 0; i < 20; ++i)
            mouseMove(frame(), {340 + i, 238});
    };
    stroke();
    mouseRelease(frame(), {359, 238});
    const QImage waitedOut = picture();
    ASSERT_NE(waitedOut, original);

    open(original);
    stroke();
    keyClick(&*dlg, Qt::Key_Return);
    ASSERT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->image(), waitedOut);

    // Destroyed mid-stroke, the dialog waits for its worker before the
    // picture goes (the sanitizer build sees a write into freed memory).
    open(original);
    stroke();
    dlg.reset();
}

// A stereo pair: both pictures are edited, one at a time.
struct PairFixture : PatchFixture {
    QImage right = patternImage(600, 400).mirrored(true, false);

    void SetUp() override
    {
        dlg = std::make_unique<CPatch>(original, right);
        dlg->show();
    }
    void choose(int picture)
    {
        QAbstractButton* button = dlg->pictureButton(picture);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
        ASSERT_EQ(dlg->picture(), picture);
    }
    // One dab of the current mode at picture pixel (ix, iy).
    void dab(int ix, int iy) { drag(frame(), area(ix, iy), area(ix, iy), 1); }
};

TEST_F(PatchFixture, ASinglePictureOffersNoChoice)
{
    EXPECT_FALSE(dlg->hasRightPicture());
    EXPECT_EQ(dlg->pictureButton(CPatch::LeftPicture), nullptr);
    EXPECT_EQ(dlg->findChildren<QRadioButton*>().size(), 3);
    EXPECT_EQ(dlg->minimumWidth(), 520);
}

TEST_F(PairFixture, EachPictureKeepsItsOwnEdits)
{
    EXPECT_TRUE(dlg->pictureButton(CPatch::LeftPicture)->isChecked());
    EXPECT_EQ(dlg->picture(), CPatch::LeftPicture);
    keyClick(&*dlg, Qt::Key_S);
    dab(200, 100);
    wheel(frame(), area(300, 200), 1);   // zoom 1.2
    const CPatch::State before = dlg->state();

    choose(CPatch::RightPicture);
    // Same zoom and place: the area shows the right picture there.
    EXPECT_EQ(dlg->state().zoom, before.zoom);
    EXPECT_EQ(dlg->state().scrollX, before.scrollX);
    EXPECT_EQ(dlg->state().scrollY, before.scrollY);
    const CPatch::State& s = dlg->state();
    const QPoint at(350, 250);
    const QRgb shown = dlg->viewImage().pixel(at);
    const QRgb want = right.pixel(int((s.scrollX + at.x()) / s.zoom), int((s.scrollY + at.y()) / s.zoom));
    EXPECT_NEAR(qRed(shown), qRed(want), 6);
    EXPECT_NEAR(qBlue(shown), qBlue(want), 6);
    EXPECT_EQ(s.mode, CPatch::EraseMode);   // the tool stays as it was

    // Transparency on the right picture only.
    keyClick(&*dlg, Qt::Key_D);
    for (int i = 0; i < 31; ++i)
        keyClick(&*dlg, Qt::Key_Minus);
    const int ix = int((s.scrollX + at.x()) / s.zoom), iy = int((s.scrollY + at.y()) / s.zoom);
    drag(frame(), at, at, 1);
    EXPECT_EQ(qAlpha(picture().pixel(200, 100)), 255);   // this is the right one

    choose(CPatch::LeftPicture);
    EXPECT_EQ(qAlpha(picture().pixel(200, 100)), 0);       // the left dab is still there
    EXPECT_EQ(qAlpha(picture().pixel(ix, iy)), 255);
    clickButton(&*dlg, "确定");
    ASSERT_EQ(dlg->result(), QDialog::Accepted);

    const QImage& left = dlg->image(CPatch::LeftPicture);
    const QImage& edited = dlg->image(CPatch::RightPicture);
    EXPECT_TRUE(dlg->edited(CPatch::LeftPicture));
    EXPECT_TRUE(dlg->edited(CPatch::RightPicture));
    EXPECT_EQ(qAlpha(edited.pixel(ix, iy)), 100);
    EXPECT_EQ(qAlpha(left.pixel(ix, iy)), 255);
    EXPECT_TRUE(sameOutside(edited, right, QRect(ix - 24, iy - 24, 49, 49)));
    EXPECT_TRUE(sameOutside(left, original, QRect(200 - 24, 100 - 24, 49, 49)));
}

// The same strokes give the same pixels, alpha included, on either picture.
TEST_F(PairFixture, TheRightPictureTakesEveryModeAsTheLeftDoes)
{
    const auto strokes = [this] {
        mousePress(frame(), area(100, 100), Qt::ControlModifier);   // clone source
        dab(300, 200);
        keyClick(&*dlg, Qt::Key_S);
        dab(150, 300);
        mousePress(frame(), area(400, 50), Qt::ControlModifier);    // key colour
        dab(400, 60);
        keyClick(&*dlg, Qt::Key_D);
        for (int i = 0; i < 20; ++i)
            keyClick(&*dlg, Qt::Key_Minus);
        dab(500, 300);
        dab(150, 300);   // alpha 0 stays 0
        dlg->accept();
    };
    right = original;
    SetUp();
    strokes();
    const QImage left = dlg->image(CPatch::LeftPicture);
    ASSERT_NE(left, original);
    EXPECT_EQ(qAlpha(left.pixel(150, 300)), 0);
    EXPECT_EQ(qAlpha(left.pixel(500, 300)), 155);
    EXPECT_EQ(left.pixel(300, 200), original.pixel(100, 100));

    SetUp();
    choose(CPatch::RightPicture);
    strokes();
    EXPECT_EQ(dlg->image(CPatch::RightPicture), left);
    EXPECT_EQ(dlg->image(CPatch::LeftPicture), original);
    EXPECT_FALSE(dlg->edited(CPatch::LeftPicture));
}

TEST_F(PairFixture, AClonePaintsFromThePictureItIsOn)
{
    choose(CPatch::RightPicture);
    mousePress(frame(), area(100, 100), Qt::ControlModifier);
    dab(300, 200);
    EXPECT_EQ(picture().pixel(300, 200), right.pixel(100, 100));
    // Back on the left, the source is gone: no clone until a new Ctrl+click.
    choose(CPatch::LeftPicture);
    EXPECT_EQ(dlg->state().sourceX, -1);
    EXPECT_EQ(dlg->state().state, CPatch::None);
    dab(300, 200);
    EXPECT_EQ(picture(), original);
    dlg->reject();
    EXPECT_FALSE(dlg->edited(CPatch::LeftPicture));
    // Ended: a click on the choice starts no worker on the other picture.
    QTest::mouseClick(dlg->pictureButton(CPatch::RightPicture), Qt::LeftButton, Qt::NoModifier, QPoint(8, 10));
    EXPECT_EQ(dlg->picture(), CPatch::LeftPicture);
}

TEST_F(PairFixture, PicturesOfOtherSizesAreCentredWhenShown)
{
    right = patternImage(1400, 900);
    SetUp();
    EXPECT_EQ(dlg->minimumWidth(), 640);
    const int leftScrollX = dlg->state().scrollX;
    choose(CPatch::RightPicture);
    EXPECT_EQ(dlg->state().scrollX, (1400 - 703) / 2);
    EXPECT_EQ(dlg->state().scrollY, (900 - 476) / 2);
    choose(CPatch::LeftPicture);
    EXPECT_EQ(dlg->state().scrollX, leftScrollX);
}

TEST(PatchDemo, DemoLayerOverCheckerboard)
{
    CVemoDoc doc;
    buildDemoProject(doc);
    Layer* hills = doc.firstLayer->next->next;   // 近山: transparent above the hills
    CPatch dlg(hills->leftImage.copy());
    dlg.show();
    const CPatch::State& s = dlg.state();
    // A transparent corner of the picture shows the grey and white tiles.
    const QPoint a(-s.scrollX + 2, -s.scrollY + 2), b(-s.scrollX + 12, -s.scrollY + 2);
    ASSERT_EQ(qAlpha(hills->leftImage.pixel(2, 2)), 0);
    const QRgb ta = dlg.viewImage().pixel(a), tb = dlg.viewImage().pixel(b);
    EXPECT_NE(ta, tb);
    EXPECT_TRUE(ta == 0xFF808080u || ta == 0xFFFFFFFFu);
    EXPECT_TRUE(tb == 0xFF808080u || tb == 0xFFFFFFFFu);
}
