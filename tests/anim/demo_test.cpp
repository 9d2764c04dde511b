// The animation window: its size, the back-and-forth playback driven tick
// by tick, pausing by click, and closing.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>

#include "ui/scriptedprompter.h"
#include "frames/demo.h"
#include "model/imaging.h"
#include "tests/gui/fixtures.h"
#include "tests/waitfor.h"

namespace {

// Entry i is a picture of one colour that tells it apart.
QRgb colourOf(int i)
{
    // Red is 0x10 × (i + 1) and blue 0xFF − 0x10 × i at full alpha, so indices 0 to 14 each get
    // their own colour: i = 0 gives 0xFF1000FF, i = 2 gives 0xFF3000DF.
    return 0xFF000000u | QRgb(0x10 * (i + 1)) << 16 | QRgb(0xFF - 0x10 * i);
}

// Fills every slot below frameCount with a solid picture in that slot's colour, so one pixel tells
// which frame is drawn.
void fill(CDemo& demo, QSize size)
{
    for (int i = 0; i < demo.frameCount; ++i)
        demo.frames[size_t(i)] = solidImage(size.width(), size.height(), colourOf(i));
}

// Reads the number between the fixed prefix and the one-character suffix of the title; the bare
// title shown before the first tick has neither and gives -1.
int titleNumber(const CDemo& demo)
{
    const QString prefix = QStringLiteral("动画演示窗口 - 第");
    const QString title = demo.windowTitle();
    if (!title.startsWith(prefix) || !title.endsWith(QStringLiteral("帧")))
        return -1;
    return title.mid(prefix.size(), title.size() - prefix.size() - 1).toInt();
}

} // namespace

// The window takes the first picture's size and starts a 100 ms timer at frame 0; the final check
// waits on that real timer rather than calling OnTimer.
TEST(DemoWindow, OpensAtThePictureSizeCentredWithTheClockRunning)
{
    CDemo demo(3);
    fill(demo, QSize(120, 80));
    demo.show();
    EXPECT_EQ(demo.windowTitle(), QStringLiteral("动画演示窗口"));
    EXPECT_EQ(demo.pictureWidth, 120);
    EXPECT_EQ(demo.pictureHeight, 80);
    EXPECT_EQ(demo.size(), QSize(120, 80));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window is centred using integer halves of the spare room: on a 1920 × 1080 screen at the
    // origin it sits at (900, 500).
    EXPECT_EQ(demo.pos(), QPoint(screen.x() + (screen.width() - 120) / 2, screen.y() + (screen.height() - 80) / 2));
    EXPECT_TRUE(demo.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(demo.timer().isActive());
    EXPECT_EQ(demo.timer().interval(), 100);
    EXPECT_EQ(demo.frameIndex, 0);
    EXPECT_EQ(demo.playState, 0);
    ASSERT_EQ(demo.backBuffer.size(), QSize(120, 80));
    // Nothing is drawn before the first tick.
    EXPECT_EQ(img::pixelAt(demo.backBuffer, 60, 40), 0u);

    // The clock itself moves the pictures on.
    VEMO_TRY_VERIFY(titleNumber(demo) >= 1, 5000);
}

TEST(DemoWindow, ThreePicturesPlayBackAndForth)
{
    CDemo demo(3);
    fill(demo, QSize(40, 30));
    demo.show();
    // With three frames the index turns at both ends without showing an end frame twice: 1, 2, 1,
    // 0, 1, 2, 1.
    for (int expected : {1, 2, 1, 0, 1, 2, 1}) {
        demo.OnTimer();
        EXPECT_EQ(demo.frameIndex, expected);
        EXPECT_EQ(titleNumber(demo), expected);
        EXPECT_EQ(img::pixelAt(demo.backBuffer, 20, 15), colourOf(expected));
    }
    // The window shows the back buffer.
    EXPECT_EQ(demo.grab().toImage().pixel(5, 5), colourOf(1));
}

TEST(DemoWindow, FifteenFramesRunUpAndBackDown)
{
    CDemo demo(15);
    fill(demo, QSize(20, 30));
    demo.show();
    std::vector<int> shown;
    for (int i = 0; i < 30; ++i) {
        demo.OnTimer();
        shown.push_back(titleNumber(demo));
    }
    // Thirty ticks: fourteen up to 14, then fourteen back down to 0, so a round trip is 2 × (15 −
    // 1) = 28 ticks and ticks 29 and 30 show 1 and 2.
    std::vector<int> expected;
    for (int k = 1; k <= 14; ++k)
        expected.push_back(k);
    for (int k = 13; k >= 0; --k)
        expected.push_back(k);
    expected.push_back(1);
    expected.push_back(2);
    EXPECT_EQ(shown, expected);
}

TEST(DemoWindow, AMissingPictureShowsBlackAtTheSizeOfTheFirst)
{
    CDemo demo(3);
    demo.frames[0] = solidImage(40, 30, colourOf(0));
    demo.frames[1] = solidImage(10, 10, colourOf(1));   // drawn scaled to the window's size
    demo.show();
    demo.OnTimer();
    // Frame 1 is only 10 × 10 but is stretched over the whole 40 × 30 buffer, so its far corner
    // pixel still has frame 1's colour.
    EXPECT_EQ(img::pixelAt(demo.backBuffer, 39, 29), colourOf(1));
    demo.OnTimer();
    EXPECT_EQ(demo.frameIndex, 2);
    // The null frame 2 paints opaque black, both in the buffer and on screen.
    EXPECT_EQ(img::pixelAt(demo.backBuffer, 20, 15), 0xFF000000u);
    EXPECT_EQ(demo.grab().toImage().pixel(20, 15), 0xFF000000u);
}

TEST(DemoWindow, AClickPausesAndASecondResumesInTheSameDirection)
{
    CDemo demo(4);
    fill(demo, QSize(40, 30));
    demo.show();
    for (int i = 0; i < 4; ++i)
        demo.OnTimer();   // 1, 2, 3, 2: now going backwards
    // Four ticks on four frames give 1, 2, 3, 2, so playback is now running backwards.
    ASSERT_EQ(demo.frameIndex, 2);
    QTest::mouseClick(&demo, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(demo.playState, 101);
    for (int i = 0; i < 5; ++i)
        demo.OnTimer();
    EXPECT_EQ(demo.frameIndex, 2);
    EXPECT_EQ(titleNumber(demo), 2);
    // Another button does not resume.
    QTest::mouseClick(&demo, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    demo.OnTimer();
    EXPECT_EQ(demo.frameIndex, 2);
    QTest::mouseClick(&demo, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    // While paused, playState is 101 and the frame holds at 2; after the second left click it is
    // 1, and the next tick goes back to 1.
    EXPECT_EQ(demo.playState, 1);
    demo.OnTimer();
    EXPECT_EQ(demo.frameIndex, 1);
}

TEST(DemoWindow, EnterAndEscCloseItAndStopTheClock)
{
    // Key_Return is the main Enter key and Key_Enter the keypad one; each key gets a fresh window.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        CDemo demo(2);
        fill(demo, QSize(20, 20));
        demo.show();
        ASSERT_TRUE(demo.timer().isActive());
        QTest::keyClick(&demo, Qt::Key(key));
        EXPECT_FALSE(demo.isVisible()) << key;
        EXPECT_FALSE(demo.timer().isActive()) << key;
    }
}

TEST(DemoWindow, SaveButtonWritesThePicturesAsTheyPlay)
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    CDemo demo(3);
    fill(demo, QSize(400, 300));
    demo.show();
    ASSERT_TRUE(demo.saveButton()->isVisible());
    EXPECT_TRUE(QRect(0, 0, 400, 300).contains(demo.saveButton()->geometry()));
    const QString path = dir.filePath(QStringLiteral("wiggle.gif"));
    prompter.answerSave(path);
    QTest::mouseClick(demo.saveButton(), Qt::LeftButton);
    EXPECT_EQ(demo.playState, 0);   // the click saved; it did not pause
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.lastMessage().toStdString();
    QImageReader gif(path);
    ASSERT_EQ(gif.imageCount(), 4);   // 0 1 2 1, then round again
    for (int k : {0, 1, 2, 1}) {
        // Alpha is forced opaque before comparing, so only the colour channels read back from the
        // GIF count.
        EXPECT_EQ(gif.read().pixel(100, 100) | 0xFF000000u, colourOf(k));
        EXPECT_EQ(gif.nextImageDelay(), 100);   // each picture for one tick of the window's clock
    }

    // Cancelling the file dialog writes nothing; Enter still closes the window.
    QTest::mouseClick(demo.saveButton(), Qt::LeftButton);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    QTest::keyClick(&demo, Qt::Key_Return);
    EXPECT_FALSE(demo.isVisible());
    EXPECT_EQ(demo.result(), QDialog::Accepted);
}

TEST(DemoWindow, SmallPicturesKeepTheirCorner)
{
    CDemo demo(2);
    fill(demo, QSize(60, 40));
    demo.show();
    // At 60 × 40 the save button is not shown, unlike at 400 × 300.
    EXPECT_FALSE(demo.saveButton()->isVisible());
}
