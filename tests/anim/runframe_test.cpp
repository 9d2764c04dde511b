// The frame computation dialog on a real worker: progress, the end with OK,
// interrupting, the busy message, a restart and the memory failure. A gate
// in the warp holds the worker inside a chosen frame.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <thread>

#include "animfixture.h"
#include "frames/runframe.h"
#include "model/vemodoc.h"
#include "tests/gui/fixtures.h"
#include "tests/waitfor.h"

namespace {

struct RunFrameTest : ::testing::Test {
    DrivingPrompter prompter;
    CVemoDoc doc;
    std::vector<QImage> frames = std::vector<QImage>(15);
    FrameGate gate;   // declared before the dialog: opened before the dialog joins its worker
    std::unique_ptr<CRunFrame> dialog;
    std::vector<int> progress;

    void SetUp() override
    {
        addContouredOwner(doc);
        dialog = std::make_unique<CRunFrame>();
        dialog->frameCount = 15;
        dialog->firstLayer = doc.firstLayer;
        dialog->canvasWidth = doc.canvasWidth;
        dialog->canvasHeight = doc.canvasHeight;
        dialog->frames = &frames;
        QObject::connect(dialog->progressBar(), &QProgressBar::valueChanged,
                         [this](int v) { progress.push_back(v); });
    }

    void TearDown() override
    {
        gate.open();
        dialog.reset();
    }

    void gated() { dialog->warp = gate.warp(); }
    QString status() const { return dialog->statusLine()->text(); }
    int bar() const { return dialog->progressBar()->value(); }
    void key(Qt::Key k) { QTest::keyClick(dialog.get(), k); }
    int filled() const
    {
        int n = 0;
        for (const QImage& f : frames)
            n += !f.isNull();
        return n;
    }
};

} // namespace

TEST_F(RunFrameTest, StartsAtOnceAndEndsWithOkAfterTheLastFrame)
{
    dialog->show();
    EXPECT_TRUE(dialog->isRunning());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("帧计算"));
    EXPECT_EQ(dialog->frameCountEdit()->text(), QStringLiteral("15"));
    EXPECT_FALSE(dialog->frameCountEdit()->isEnabled());
    EXPECT_FALSE(dialog->startButton()->isVisible());
    EXPECT_FALSE(dialog->exitButton()->isVisible());
    EXPECT_EQ(dialog->startButton()->text(), QStringLiteral("中断"));
    EXPECT_EQ(status(), QStringLiteral("正在按图层执行模拟帧计算..."));

    VEMO_TRY_VERIFY(!dialog->isVisible(), 20000);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(progress, (std::vector<int>{6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100, 0}));
    EXPECT_EQ(status(), QStringLiteral("计算完成！"));
    EXPECT_EQ(dialog->startButton()->text(), QStringLiteral("开始"));
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(filled(), 15);
    EXPECT_EQ(frames[14].size(), QSize(400, 600));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(RunFrameTest, EnterInterruptsAndEscClosesOnceTheWorkerHasFinishedItsFrame)
{
    gated();
    gate.release(5);
    dialog->show();
    VEMO_TRY_COMPARE(bar(), 33, 20000);   // frames 0 … 4 done, the worker waits in frame 5
    key(Qt::Key_Return);
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(status(), QStringLiteral("计算被中断！"));
    EXPECT_EQ(dialog->startButton()->text(), QStringLiteral("开始"));
    EXPECT_TRUE(dialog->isVisible());

    // Esc now asks to close, but the worker is still inside frame 5: the
    // dialog stays, and keeps handling events, until the worker has ended.
    key(Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(prompter.messages().isEmpty());

    gate.release(1);
    VEMO_TRY_VERIFY(!dialog->isVisible(), 20000);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Frame 5 was finished and reported; the end only empties the bar.
    EXPECT_EQ(progress, (std::vector<int>{6, 13, 20, 26, 33, 40, 0}));
    EXPECT_EQ(status(), QStringLiteral("计算被中断！"));
    EXPECT_EQ(gate.frameNumbers(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(filled(), 6);
    EXPECT_FALSE(frames[5].isNull());
    EXPECT_TRUE(frames[6].isNull());
}

TEST_F(RunFrameTest, InterruptedAndEndedTheDialogStaysUntilEsc)
{
    gated();
    gate.release(2);
    dialog->show();
    VEMO_TRY_COMPARE(bar(), 13, 20000);
    key(Qt::Key_Enter);
    gate.release(1);
    VEMO_TRY_COMPARE(bar(), 0, 20000);   // the worker's end arrived
    QTest::qWait(20);
    EXPECT_TRUE(dialog->isVisible());
    key(Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(RunFrameTest, EscWhileComputingShowsTheBusyMessageAndGoesOn)
{
    gated();
    gate.release(2);
    dialog->show();
    VEMO_TRY_COMPARE(bar(), 13, 20000);
    key(Qt::Key_Escape);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("正在繁忙计算中，请中断计算后再退出！")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isRunning());
    // The close box asks the same.
    dialog->close();
    EXPECT_EQ(prompter.messages().size(), 2);
    EXPECT_TRUE(dialog->isVisible());

    gate.open();
    VEMO_TRY_VERIFY(!dialog->isVisible(), 20000);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(filled(), 15);
}

TEST_F(RunFrameTest, ANewStartWaitsForTheInterruptedWorkerThenBeginsAtFrameZero)
{
    gated();
    gate.release(3);
    dialog->show();
    VEMO_TRY_COMPARE(bar(), 20, 20000);   // the worker waits in frame 3
    key(Qt::Key_Return);   // interrupt
    key(Qt::Key_Return);   // start again: not before the worker has ended
    QTest::qWait(50);
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(status(), QStringLiteral("计算被中断！"));
    EXPECT_EQ(gate.calls(), 4);

    gate.release(1);
    VEMO_TRY_VERIFY(dialog->isRunning(), 20000);
    EXPECT_EQ(status(), QStringLiteral("正在按图层执行模拟帧计算..."));
    EXPECT_EQ(dialog->startButton()->text(), QStringLiteral("中断"));
    gate.open();
    VEMO_TRY_VERIFY(!dialog->isVisible(), 20000);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    std::vector<int> expected{0, 1, 2, 3};
    for (int k = 0; k < 15; ++k)
        expected.push_back(k);
    EXPECT_EQ(gate.frameNumbers(), expected);
    EXPECT_EQ(filled(), 15);
}

TEST_F(RunFrameTest, NoFrameBitmapKeepsTheDialogOpenWithTheMemoryMessage)
{
    dialog->canvasWidth = 0;   // no frame bitmap can be made at that size
    dialog->show();
    VEMO_TRY_COMPARE(status(), QStringLiteral("计算失败，不能申请到足够的内存空间！"), 20000);
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(bar(), 0);
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(dialog->startButton()->text(), QStringLiteral("开始"));
    QTest::qWait(20);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(filled(), 0);
    key(Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(RunFrameTest, DestroyedWhileComputingItInterruptsAndWaitsForTheWorker)
{
    gated();
    gate.release(1);
    dialog->show();
    VEMO_TRY_COMPARE(bar(), 6, 20000);   // the worker waits in frame 1
    // Let the worker go only once the dialog has asked it to stop, so that
    // it ends after frame 1 however the threads are scheduled.
    const CRunFrame* raw = dialog.get();
    std::thread opener([this, raw] {
        while (raw->isRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gate.open();
    });
    dialog.reset();
    opener.join();
    EXPECT_EQ(gate.frameNumbers(), (std::vector<int>{0, 1}));
    EXPECT_EQ(filled(), 2);
}
