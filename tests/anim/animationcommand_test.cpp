// The animation command end to end: which dialogs it opens on which
// project, and what the animation window then plays.

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "animfixture.h"
#include "ui/commandids.h"
#include "app/commandtable.h"
#include "app/documentmanager.h"
#include "app/mainframe.h"
#include "frames/animationcommand.h"
#include "frames/demo.h"
#include "frames/runframe.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "tests/gui/fixtures.h"
#include "tests/waitfor.h"
#include "tests/gui/guiharness.h"

namespace {

// The three squares lie on a diagonal without overlapping, so a sample at one square's centre can
// only show that square's layer.
const Square kRed{{0, 0, 2, 2}, 0xFFFF0000u};
const Square kGreen{{2, 3, 2, 2}, 0xFF00FF00u};
const Square kBlue{{4, 6, 2, 2}, 0xFF0000FFu};

// Runs a dialog the way the program would, but returns control to the test
// while it is open; gives up after a while instead of hanging.
int runUntilClosed(QDialog& dialog, const std::function<void()>& whileOpen = {})
{
    // The dialog is opened without a nested exec, so whileOpen can act on it. The loop below then
    // runs events until the dialog hides, giving up after 20 seconds. The result is returned even
    // then.
    dialog.open();
    if (whileOpen)
        whileOpen();
    if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 20000))
        ADD_FAILURE() << "dialog still open: " << dialog.windowTitle().toStdString();
    return dialog.result();
}

// Shows the window, ticks it as the clock would, and records for every
// tick the picture index and the colour at the centre of each square.
struct Playback {
    // What play saw: shown holds frameIndex after each tick, frames is a copy of the window's
    // pictures, and dpi comes from the first picture and stays 0 when there is none.
    int frameCount = 0;
    QSize picture;
    double dpi = 0;
    std::vector<int> shown;
    std::vector<QImage> frames;
};

// When the dialog is not the animation window, a failure is recorded and an empty Playback is
// returned, so the test's frameCount checks fail as well. With ticks 0 only the pictures are
// taken.
Playback play(QDialog& dialog, int ticks)
{
    Playback out;
    auto* demo = qobject_cast<CDemo*>(&dialog);
    if (!demo) {
        ADD_FAILURE() << "not the animation window: " << dialog.windowTitle().toStdString();
        return out;
    }
    demo->show();
    out.frameCount = demo->frameCount;
    out.picture = QSize(demo->pictureWidth, demo->pictureHeight);
    out.frames = demo->frames;
    if (!demo->frames.empty() && !demo->frames[0].isNull())
        out.dpi = wholeDpi(demo->frames[0]);
    for (int i = 0; i < ticks; ++i) {
        demo->OnTimer();
        out.shown.push_back(demo->frameIndex);
    }
    // Escape closes the window that was shown above, so no window stays open after the test.
    QTest::keyClick(demo, Qt::Key_Escape);
    return out;
}

} // namespace

TEST(AnimationCommand, ThreePlainLayersFlipFromTheLastToTheFirst)
{
    DrivingPrompter prompter;
    CVemoDoc doc;
    addSquare(doc, kRed);
    addSquare(doc, kGreen);
    addSquare(doc, kBlue);
    Playback seen;
    std::vector<QRgb> centres;   // the colour shown at each tick, in the square of that picture
    // Frame entry 0 holds the last layer added (blue), so entry i is sampled inside byEntry[i].
    const Square byEntry[] = {kBlue, kGreen, kRed};
    // Six ticks are sampled from the back buffer while the window is open. play(d, 0) then copies
    // the pictures without ticking any further.
    prompter.onExec = [&](QDialog& d) {
        auto* demo = qobject_cast<CDemo*>(&d);
        if (demo) {
            demo->show();
            for (int i = 0; i < 6; ++i) {
                demo->OnTimer();
                centres.push_back(pixelAtCentre(demo->backBuffer, byEntry[demo->frameIndex].inches, 72));
            }
        }
        seen = play(d, 0);
        return int(QDialog::Rejected);
    };
    OnAnimation(doc, nullptr);
    EXPECT_EQ(prompter.dialogTitles(), QStringList{QStringLiteral("动画演示窗口")});
    ASSERT_EQ(seen.frameCount, 3);
    // A 6 × 9 inch canvas at 72 dpi gives 432 × 648.
    EXPECT_EQ(seen.picture, QSize(432, 648));
    EXPECT_EQ(seen.dpi, 72);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pixelAtCentre(seen.frames[size_t(i)], byEntry[i].inches), byEntry[i].colour) << i;
    // Shown 1, 2, 1, 0, 1, 2: middle, first, middle, last, middle, first.
    EXPECT_EQ(centres, (std::vector<QRgb>{kGreen.colour, kRed.colour, kGreen.colour, kBlue.colour,
                                          kGreen.colour, kRed.colour}));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// The hidden layer keeps its entry, but that entry's picture is null, so the layers that are shown
// shift forward by one.
TEST(AnimationCommand, AHiddenMiddleLayerLeavesTheLastEntryBlack)
{
    DrivingPrompter prompter;
    CVemoDoc doc;
    addSquare(doc, kRed);
    addSquare(doc, kGreen)->visible = 0;
    addSquare(doc, kBlue);
    std::vector<QRgb> corner;
    Playback seen;
    prompter.onExec = [&](QDialog& d) {
        auto* demo = qobject_cast<CDemo*>(&d);
        demo->show();
        for (int i = 0; i < 2; ++i)
            demo->OnTimer();   // 1, 2
        corner.push_back(img::pixelAt(demo->backBuffer, 1, 1));
        corner.push_back(pixelAtCentre(demo->backBuffer, kRed.inches, 72));
        seen = play(d, 0);
        return int(QDialog::Rejected);
    };
    OnAnimation(doc, nullptr);
    ASSERT_EQ(seen.frameCount, 3);
    EXPECT_EQ(pixelAtCentre(seen.frames[0], kBlue.inches), kBlue.colour);
    EXPECT_EQ(pixelAtCentre(seen.frames[1], kRed.inches), kRed.colour);
    EXPECT_TRUE(seen.frames[2].isNull());
    EXPECT_EQ(corner, (std::vector<QRgb>{0xFF000000u, 0xFF000000u}));
}

TEST(AnimationCommand, FlipBookPicturesFollowTheCanvas)
{
    struct Case {
        float w, h;
        QSize size;
        double dpi;
    };
    // Picture size is canvas inches times dpi: 6 × 72 = 432 by 9 × 72 = 648, and 12 × 50 = 600 by
    // 16 × 50 = 800. The larger canvas is drawn at a lower dpi.
    for (const Case& c : {Case{6, 9, {432, 648}, 72}, Case{12, 16, {600, 800}, 50}}) {
        DrivingPrompter prompter;
        CVemoDoc doc;
        doc.canvasWidth = c.w;
        doc.canvasHeight = c.h;
        addSquare(doc, kRed);
        addSquare(doc, kGreen);
        Playback seen;
        prompter.onExec = [&](QDialog& d) {
            seen = play(d, 1);
            return int(QDialog::Rejected);
        };
        OnAnimation(doc, nullptr);
        EXPECT_EQ(seen.picture, c.size) << c.w;
        EXPECT_EQ(seen.dpi, c.dpi) << c.w;
        for (const QImage& f : seen.frames)
            EXPECT_EQ(f.size(), c.size) << c.w;
    }
}

TEST(AnimationCommand, NoVisibleLayerOpensNothing)
{
    DrivingPrompter prompter;
    CVemoDoc doc;
    addSquare(doc, kRed)->visible = 0;
    addSquare(doc, kGreen)->visible = 0;
    OnAnimation(doc, nullptr);
    // When no layer is visible, the user gets a message and no window opens.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("没有可显示的图层！")});
    EXPECT_TRUE(prompter.dialogTitles().isEmpty());
}

TEST(AnimationCommand, AnEmptyProjectDoesNothing)
{
    DrivingPrompter prompter;
    CVemoDoc doc;
    OnAnimation(doc, nullptr);
    // An empty project gets neither a message nor a dialog.
    EXPECT_TRUE(prompter.entries().isEmpty());
}

TEST(AnimationCommand, SubLayersComputeFifteenFramesThenPlayThem)
{
    DrivingPrompter prompter;
    CVemoDoc doc;
    addContouredOwner(doc);
    addSquare(doc, kRed)->depth = 10;   // in front of the owner's photograph
    Playback seen;
    prompter.onExec = [&](QDialog& d) {
        // The frame computation dialog comes first. It is left to finish and close by itself.
        if (qobject_cast<CRunFrame*>(&d)) {
            auto* run = static_cast<CRunFrame*>(&d);
            EXPECT_EQ(run->frameCount, 15);
            EXPECT_EQ(run->firstLayer, doc.firstLayer);
            return runUntilClosed(d);
        }
        // 29 ticks go from frame 0 up to 14, back down to 0 and up to 1 again. The end frames are
        // shown once per pass.
        seen = play(d, 29);
        return int(QDialog::Rejected);
    };
    OnAnimation(doc, nullptr);
    EXPECT_EQ(prompter.dialogTitles(), (QStringList{QStringLiteral("帧计算"), QStringLiteral("动画演示窗口")}));
    ASSERT_EQ(seen.frameCount, 15);
    // Computed frames are 400 × 600, not the 432 × 648 that the plain flip book gives on the same
    // default canvas.
    EXPECT_EQ(seen.picture, QSize(400, 600));
    for (const QImage& f : seen.frames)
        EXPECT_FALSE(f.isNull());
    std::vector<int> expected;
    for (int k = 1; k <= 14; ++k)
        expected.push_back(k);
    for (int k = 13; k >= 0; --k)
        expected.push_back(k);
    expected.push_back(1);
    EXPECT_EQ(seen.shown, expected);
    // The deep layer moves between the first and the last frame.
    EXPECT_NE(seen.frames[0], seen.frames[14]);
}

TEST(AnimationCommand, FramesShowAPairBySideAndAnOwnerBehindItsSubLayer)
{
    DrivingPrompter prompter;
    CVemoDoc doc;
    Layer* pair = addSquare(doc, kRed);   // red for the left eye, blue for the right
    pair->kind = LayerKind::Pair;
    pair->rightImage = solidImage(16, 16, kBlue.colour);
    // A green photograph with a part of it that moves 0.6 inch right.
    Layer* photo = addSquare(doc, kGreen);
    // The part is a white strip 0.5 inch wide. With depth 20 it is drawn away from its place in
    // every frame after the first.
    Layer* part = addSub(photo, QStringLiteral("part"), {2, 3, 0.5, 2}, solidImage(4, 4, 0xFFFFFFFFu));
    part->depth = 20;
    Playback seen;
    prompter.onExec = [&](QDialog& d) {
        if (qobject_cast<CRunFrame*>(&d))
            return runUntilClosed(d);
        seen = play(d, 0);
        return int(QDialog::Rejected);
    };
    OnAnimation(doc, nullptr);
    ASSERT_EQ(seen.frameCount, 15);
    for (int k = 0; k < 15; ++k) {
        // The pair's left picture is used for frames 0 to 7 and its right picture for frames 8 to
        // 14.
        EXPECT_EQ(pixelAtCentre(seen.frames[size_t(k)], kRed.inches), k < 8 ? kRed.colour : kBlue.colour) << k;
        // Where the part was, the photograph shows once it has moved away.
        EXPECT_EQ(pixelAtCentre(seen.frames[size_t(k)], {2, 3, 0.04, 2}),
                  k == 0 ? 0xFFFFFFFFu : kGreen.colour) << k;
    }
}

TEST(AnimationCommand, ASingleLayerIsComputedToo)
{
    DrivingPrompter prompter;
    CVemoDoc doc;
    // A nonzero depth alone is enough to send a single plain layer through the computation.
    addSquare(doc, kRed)->depth = 20;
    Playback seen;
    prompter.onExec = [&](QDialog& d) {
        if (qobject_cast<CRunFrame*>(&d))
            return runUntilClosed(d);
        seen = play(d, 0);
        return int(QDialog::Rejected);
    };
    OnAnimation(doc, nullptr);
    EXPECT_EQ(prompter.dialogTitles(), (QStringList{QStringLiteral("帧计算"), QStringLiteral("动画演示窗口")}));
    EXPECT_EQ(seen.frameCount, 15);
}

TEST(AnimationCommand, InterruptingTheComputationLeavesNoWindow)
{
    DrivingPrompter prompter;
    FrameGate gate;
    CVemoDoc doc;
    addContouredOwner(doc);
    prompter.onExec = [&](QDialog& d) {
        auto* run = qobject_cast<CRunFrame*>(&d);
        if (!run) {
            ADD_FAILURE() << "a window opened";
            return int(QDialog::Rejected);
        }
        // The gate's warp replaces the dialog's own, so each frame blocks until the gate lets it
        // pass.
        run->warp = gate.warp();
        gate.release(3);
        return runUntilClosed(d, [&] {
            // Three permits let three frames through. The fourth call is counted and then blocks,
            // so a count of 4 means the worker is held inside its fourth frame.
            VEMO_TRY_COMPARE(gate.calls(), 4, 20000);
            // Return reaches the dialog while the worker is still held, before the computation can
            // finish. Opening the gate afterwards lets every waiting and later frame through.
            QTest::keyClick(&d, Qt::Key_Return);
            gate.open();
            // Esc closes the dialog once the worker has left its frame.
            QTest::keyClick(&d, Qt::Key_Escape);
        });
    };
    OnAnimation(doc, nullptr);
    // Only the computation dialog was opened: the animation window never appears, and no message
    // is shown.
    EXPECT_EQ(prompter.dialogTitles(), QStringList{QStringLiteral("帧计算")});
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST(AnimationCommand, TheMainFrameRoutesItsCommandToTheProject)
{
    DrivingPrompter prompter;
    AppHarness h;
    setPrompter(&prompter);   // the harness installed its own
    ASSERT_TRUE(h.started);
    CVemoDoc* doc = h.docs()->documents().first();
    addSquare(*doc, kRed);
    addSquare(*doc, kGreen);
    Playback seen;
    prompter.onExec = [&](QDialog& d) {
        seen = play(d, 1);
        return int(QDialog::Rejected);
    };
    // The command is triggered through the main frame's first action for it, the way a menu would
    // run it.
    QAction* action = h.frame()->commands()->actions(cmd::Animation).first();
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_EQ(prompter.dialogTitles(), QStringList{QStringLiteral("动画演示窗口")});
    // Two plain layers play as two frames with no computation.
    EXPECT_EQ(seen.frameCount, 2);
    EXPECT_TRUE(prompter.messages().isEmpty());
}
