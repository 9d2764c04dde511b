// The view's editing, keying and export commands with their messages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorSpace>
#include <QDir>
#include <QProgressDialog>
#include <QTimer>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "ui/commandids.h"
#include "ui/statusnotice.h"
#include "fixtures.h"
#include "guiharness.h"
#include "model/projectfile.h"
#include "view/exportprogress.h"
#include "stereo/pairalign.h"
#include "view/importservice.h"

namespace {

// What the commands announced for the status bar.
struct Announced {
    // Holds every announcement in the order it arrived, so a test can check both the texts and how
    // many there were.
    QStringList texts;
    QMetaObject::Connection connection;
    Announced()
    {
        // The lambda captures this, so the struct must stay where it is while connected; the
        // destructor breaks the connection so no later announcement reaches a destroyed object.
        connection = QObject::connect(&StatusNotice::instance(), &StatusNotice::announced,
                                      [this](const QString& t) { texts << t; });
    }
    ~Announced() { QObject::disconnect(connection); }
};

// Gives the exact status text of a successful write. Native separators are applied so the expected
// path is spelled the same way as the announced one.
QString writtenNotice(const QString& path)
{
    return QStringLiteral("已保存到 ") + QDir::toNativeSeparators(path);
}

struct CommandView : ViewHarness {
    // Returns its argument, so a layer can be created and selected in one expression. Passing
    // nullptr clears the selection.
    Layer* select(Layer* l)
    {
        view->setCurrentLayer(l);
        return l;
    }
    // Gives only the message boxes the prompter recorded, in the order they were shown.
    QStringList said() const { return prompter.messages(); }
};

} // namespace

TEST(DeleteCommand, OwnersGoOnlyAfterTheirSubLayers)
{
    CommandView h;
    Layer* owner = addTop(h.doc, "owner", {0, 0, 6, 9}, solidImage(6, 9, 0xFFFFFFFF));
    Layer* s1 = addSub(owner, "s1", {1, 1, 1, 1});
    Layer* s2 = addSub(owner, "s2", {2, 2, 1, 1});
    h.relayout();
    // Counts layerRemoving emissions. A refused delete must emit none.
    QSignalSpy removing(h.view.get(), &CVemoView::layerRemoving);

    h.select(owner);
    h.command(cmd::DeleteLayer);
    EXPECT_EQ(h.doc.firstLayer, owner);   // still has sub-layers: refused, and said why
    EXPECT_EQ(h.view->currentLayer, owner);
    EXPECT_EQ(removing.count(), 0);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("图层“owner”含有子图层，不能删除；请先删除它的子图层。"));
    // Cleared so that the later check that nothing was said covers only the three deletions that
    // are allowed.
    h.prompter.clear();

    h.select(s1);
    h.command(cmd::DeleteLayer);
    ASSERT_EQ(removing.count(), 1);
    // The signal's first argument is the layer being removed.
    EXPECT_EQ(removing.first().at(0).value<Layer*>(), s1);
    EXPECT_EQ(owner->firstChild, s2);
    // Deleting the current layer leaves the view with no selection, so each later delete selects
    // its layer first.
    EXPECT_EQ(h.view->currentLayer, nullptr);
    h.select(s2);
    h.command(cmd::DeleteLayer);
    h.select(owner);
    h.command(cmd::DeleteLayer);
    EXPECT_EQ(h.doc.firstLayer, nullptr);
    EXPECT_EQ(h.doc.lastLayer, nullptr);
    // The count is three, not four, because the earlier refused attempt on the owner emitted
    // nothing.
    EXPECT_EQ(removing.count(), 3);
    // An empty project is a black picture; the deletions mark the project changed.
    EXPECT_EQ(h.view->composite.pixel(100, 100), 0xFF000000u);
    // changed is a flag, not a count: three deletions still leave it at 1.
    EXPECT_EQ(h.doc.changed, 1);
    EXPECT_TRUE(h.said().isEmpty());

    h.command(cmd::DeleteLayer);   // nothing selected: nothing happens
    // The count stays at 3 because there is no current layer to delete.
    EXPECT_EQ(removing.count(), 3);
}

TEST(DeleteCommand, OtherViewsOfTheProjectForgetTheLayer)
{
    CommandView h;
    Layer* l = addTop(h.doc, "l", {1, 1, 1, 1}, solidImage(4, 4, 0xFFFFFFFF));
    // A second view on the same document selects the same layer. It must drop that selection when
    // the first view deletes the layer.
    CVemoView second(&h.doc);
    second.setCurrentLayer(l);
    h.select(l);
    h.command(cmd::DeleteLayer);
    EXPECT_EQ(second.currentLayer, nullptr);
    EXPECT_FALSE(second.backBuffer().isNull());   // repaints without the layer
}

TEST(FitCommand, FillsTheCanvasHeightAndMarksTheProject)
{
    CommandView h;
    // A 400 x 300 picture placed in a 1 x 1-inch box.
    Layer* l = h.select(addTop(h.doc, "photo", {0, 0, 1, 1}, coordImage(400, 300)));
    h.command(cmd::FitToGrating);
    // The canvas is 9 inches high, so the height becomes 9 and the 4:3 picture becomes 9 x 400 /
    // 300 = 12 inches wide. x = (6 - 12) / 2 = -3 centres it across the 6-inch canvas width.
    EXPECT_FLOAT_EQ(l->width, 12.0f);
    EXPECT_FLOAT_EQ(l->height, 9.0f);
    EXPECT_FLOAT_EQ(l->x, -3.0f);
    EXPECT_FLOAT_EQ(l->y, 0.0f);
    EXPECT_EQ(h.doc.changed, 1);
    EXPECT_TRUE(h.said().isEmpty());
}

TEST(SwapCommand, TwiceGivesBackTheImages)
{
    CommandView h;
    // With no layer selected the command is refused, and a message is the only effect.
    h.command(cmd::SwapLeftRight);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("必须先选定一个图层,才能左右交换！"));
    const QImage a = solidImage(10, 10, 0xFFFF0000), b = solidImage(10, 10, 0xFF0000FF);
    Layer* single = h.select(addTop(h.doc, "single", {0, 0, 6, 9}, a));
    // A layer with only a left image has nothing to swap with: the command is refused and the left
    // image is left as it was.
    h.command(cmd::SwapLeftRight);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("没有右图不能进行左右图交换操作!"));
    EXPECT_EQ(single->leftImage, a);

    Layer* pair = h.select(addTop(h.doc, "pair", {0, 0, 6, 9}, a, b));
    h.command(cmd::SwapLeftRight);
    EXPECT_EQ(pair->leftImage, b);
    EXPECT_EQ(h.view->composite.pixel(50, 50), 0xFF0000FFu);   // the left view shows the swapped image
    // A second swap restores both images exactly, and the changed flag stays at 1.
    h.command(cmd::SwapLeftRight);
    EXPECT_EQ(pair->leftImage, a);
    EXPECT_EQ(pair->rightImage, b);
    EXPECT_EQ(h.doc.changed, 1);
}

TEST(ExtendCommand, WidensThePictureAroundItsPlace)
{
    CommandView h;
    // Refused when no layer is selected.
    h.command(cmd::ExtendEdges);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("没有选择操作内容!"));
    const QImage photo = coordImage(1000, 500);
    // 1000 x 500 pixels over 5 x 2.5 inches gives 200 pixels per inch in both directions.
    Layer* l = h.select(addTop(h.doc, "p", {1, 1, 5, 2.5}, photo));
    // The sub-layer does not stop its owner from being extended. It is selected at the end to show
    // that a sub-layer itself is refused.
    Layer* s = addSub(l, "s", {1, 1, 1, 1});
    h.command(cmd::ExtendEdges);
    // The picture grows by 100 pixels on each side and by 25 above and below: 1000 + 200 = 1200
    // and 500 + 50 = 550.
    EXPECT_EQ(l->leftImage.size(), QSize(1200, 550));
    // The old top-left pixel moves to (100, 25). The new margin, for example at (50, 12), is
    // white.
    EXPECT_EQ(l->leftImage.pixel(100, 25), photo.pixel(0, 0));
    EXPECT_EQ(l->leftImage.pixel(50, 12), 0xFFFFFFFFu);
    // The box grows by the same amounts in inches. Horizontally, 100 / 200 = 0.5 inch per side
    // gives x = 1 - 0.5 and width 5 + 1 = 6. Vertically, 25 / 200 = 0.125 inch gives y = 0.875 and
    // height 2.75, so the old picture stays where it was on the canvas.
    EXPECT_FLOAT_EQ(l->x, 0.5f);
    EXPECT_FLOAT_EQ(l->y, 0.875f);
    EXPECT_FLOAT_EQ(l->width, 6.0f);
    EXPECT_FLOAT_EQ(l->height, 2.75f);
    EXPECT_EQ(h.doc.changed, 1);

    h.prompter.clear();
    h.select(s);
    h.command(cmd::ExtendEdges);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("子图层不能做扩展操作!"));
}

TEST(SplitCommand, MakesAPairAndAnnouncesTheView)
{
    CommandView h;
    // Counts viewActivated. Only a successful split emits it.
    QSignalSpy active(h.view.get(), &CVemoView::viewActivated);
    // The picture has an odd width of 1001 pixels.
    Layer* l = h.select(addTop(h.doc, "wide", {0, 0, 6, 3}, coordImage(1001, 400)));
    h.command(cmd::SplitPair);
    // Each half is 1001 / 2 = 500 pixels wide with integer division, so the two halves together
    // cover 1000 of the 1001 columns.
    EXPECT_EQ(l->leftImage.size(), QSize(500, 400));
    EXPECT_EQ(l->rightImage.size(), QSize(500, 400));
    // The box keeps its 6-inch width while the layer becomes a pair of kind 1.
    EXPECT_FLOAT_EQ(l->width, 6.0f);
    EXPECT_EQ(l->kind, 1);
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(h.doc.changed, 1);

    // Splitting again is refused because the layer now has a right image.
    h.command(cmd::SplitPair);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("右图已经存在！"));

    // Each case holds the expected message and the set-up that runs on the harness before the
    // command.
    struct Case {
        const char* expected;
        std::function<void(CommandView&)> setUp;
    };
    // The set-ups run on the same document one after another, so layers added by earlier cases
    // stay in place.
    const Case cases[] = {
        {"没有选择操作内容!", [](CommandView& v) { v.select(nullptr); }},
        {"不能切分子图层!！", [](CommandView& v) {
             Layer* o = addTop(v.doc, "o", {0, 0, 1, 1}, coordImage(10, 4));
             v.select(addSub(o, "s", {0, 0, 1, 1}, coordImage(10, 4)));
         }},
        {"有子图层不能切分！", [](CommandView& v) {
             Layer* o = addTop(v.doc, "o2", {0, 0, 1, 1}, coordImage(10, 4));
             addSub(o, "s", {0, 0, 1, 1});
             v.select(o);
         }},
    };
    for (const Case& c : cases) {
        c.setUp(h);
        h.command(cmd::SplitPair);
        EXPECT_EQ(h.prompter.lastMessage(), QString::fromUtf8(c.expected));
    }
    // No refusal emitted viewActivated; the count is still the one from the successful split.
    EXPECT_EQ(active.count(), 1);
}

TEST(ToolCommands, CheckTheSelectionBeforeOpening)
{
    CommandView h;
    h.command(cmd::PhotoCorrection);
    // With no selection, exactly one prompt appears, and it is a titled message box.
    ASSERT_EQ(h.prompter.entries().size(), 1);
    EXPECT_EQ(h.prompter.entries().last().text, QStringLiteral("请选择一个要校正的照片!"));
    EXPECT_EQ(h.prompter.entries().last().title, QStringLiteral("提示"));
    Layer* single = h.select(addTop(h.doc, "a", {0, 0, 1, 1}, coordImage(4, 4)));
    h.command(cmd::PhotoCorrection);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("单张图不需要做校正！"));
    // A sub-layer added with its own picture is of kind 0x12, as the check below confirms.
    h.select(addSub(single, "s", {0, 0, 1, 1}, coordImage(4, 4)));
    h.command(cmd::PhotoCorrection);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("子图层不需要做校正!"));

    h.select(nullptr);
    h.command(cmd::ContourTool);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("没有选定操作图层!"));
    h.command(cmd::LocalPatch);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("没有选定操作图层!"));

    // A cut-out sub-layer whose owner's name occurs twice opens nothing.
    addTop(h.doc, "a", {0, 0, 1, 1}, coordImage(4, 4));
    // This is the sub-layer added above. The top layer added just before it is also named "a", so
    // the cut-out's owner name now appears twice.
    Layer* cut = h.select(single->firstChild);
    ASSERT_EQ(cut->kind, 0x12);
    h.command(cmd::ContourTool);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("有相同的图层名称存在，请修改文件名后继续编辑!"));
    // The refusal comes before any tool dialog opens and before the project is marked changed.
    EXPECT_EQ(h.prompter.count(ScriptedPrompter::Kind::Dialog), 0);
    EXPECT_EQ(h.doc.changed, 0);
}

TEST(KeyingCommands, WithoutASelectionChangeNothingAndSayWhy)
{
    CommandView h;
    // The layer exists but is not selected, so every command below must refuse.
    Layer* l = addTop(h.doc, "a", {0, 0, 1, 1}, solidImage(4, 4, 0xFFFFFFFF));
    h.command(cmd::KeyTransparent);
    h.command(cmd::KeyBlue);
    h.command(cmd::DeleteLayer);
    h.command(cmd::DepthMapShow);
    // One message per command, in order. DeleteLayer uses different wording from the three others.
    EXPECT_EQ(h.prompter.messages(), (QStringList{"必须先选定一个图层,才能透明！", "必须先选定一个图层,才能抠蓝！",
                                                  "没有选定操作图层!", "必须先选定一个图层,才能显示深度图！"}));
    EXPECT_FALSE(h.view->showDepthMap);
    EXPECT_EQ(h.doc.changed, 0);
    // The refused keying left the layer's picture untouched.
    EXPECT_EQ(l->leftImage.pixel(0, 0), 0xFFFFFFFFu);
}

TEST(KeyingCommands, TransparencyKeysBothImagesAndShowsTheResult)
{
    CommandView h;
    // White around a dark block, on the left and on the right.
    QImage left = solidImage(40, 20, 0xFFFFFFFF);
    // Draws a dark 20 x 10 block at x 10..29 and y 5..14 inside the white 40 x 20 picture.
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 30; ++x)
            left.setPixel(x, y, 0xFF202020);
    // A separate copy, so that each image is keyed in its own right.
    const QImage right = left.copy();
    Layer* l = h.select(addTop(h.doc, "a", {0, 0, 6, 9}, left, right));
    h.relayout();
    // Before keying, the white surround shows as white in the composite.
    EXPECT_EQ(h.view->composite.pixel(5, 5), 0xFFFFFFFFu);
    h.command(cmd::KeyTransparent);
    // Keyed pixels become all zero, colour as well as alpha, in both images.
    EXPECT_EQ(l->leftImage.pixel(2, 2), 0u);
    EXPECT_EQ(l->rightImage.pixel(2, 2), 0u);
    EXPECT_EQ(qAlpha(l->leftImage.pixel(20, 10)), 255);   // inside the block
    EXPECT_EQ(h.doc.changed, 1);
    EXPECT_EQ(h.view->composite.pixel(5, 5), 0xFF000000u);   // the black background shows through
    // Success is silent: no message box and no dialog.
    EXPECT_TRUE(h.prompter.entries().isEmpty());
}

TEST(KeyingCommands, BlueKeyingRemovesBlueAndKeepsGrey)
{
    CommandView h;
    // A grey 20 x 10 picture whose left 10 x 10 square alternates pure blue with a darker blue.
    QImage image = solidImage(20, 10, 0xFF808080);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, (x + y) % 2 ? 0xFF0000FF : 0xFF1010E0);
    Layer* l = h.select(addTop(h.doc, "b", {0, 0, 2, 1}, image));
    h.command(cmd::KeyBlue);
    // (3, 3) has an even coordinate sum, so it holds the 0xFF1010E0 shade. It must become at least
    // partly transparent.
    EXPECT_LT(qAlpha(l->leftImage.pixel(3, 3)), 255);
    // The grey right half is kept exactly.
    EXPECT_EQ(l->leftImage.pixel(15, 5), 0xFF808080u);
    EXPECT_EQ(h.doc.changed, 1);
}

TEST(ViewModes, RightViewShiftsByDepthAndTheAnaglyphIsAModeOfItsOwn)
{
    CommandView h;
    Layer* l = addTop(h.doc, "a", {1, 1, 1, 1}, solidImage(8, 8, 0xFFFFFFFF));
    l->depth = 20;   // 20 x 6 / 200 = 0.6 inch
    h.relayout();
    // Points are placed at 72 pixels per inch: int(1.1 x 72) = 79 falls inside the layer, which
    // covers 72..144 in the left view.
    EXPECT_EQ(h.view->composite.pixel(int(1.1 * 72), 100), 0xFFFFFFFFu);
    h.command(cmd::RightView);
    EXPECT_EQ(h.view->showLeft, 0);
    // In the right view the layer moves 0.6 inch to the right, to 1.6..2.6 inches. At 1.1 inches
    // the black background now shows, and at 1.7 inches the layer shows white.
    EXPECT_EQ(h.view->composite.pixel(int(1.1 * 72), 100), 0xFF000000u);
    EXPECT_EQ(h.view->composite.pixel(int(1.7 * 72), 100), 0xFFFFFFFFu);

    // White only in the left view becomes red; in both views, grey (white).
    h.command(cmd::AnaglyphView);
    // showLeft is also 0 in the red-cyan view, so that mode is not told apart by showLeft alone.
    EXPECT_EQ(h.view->showLeft, 0);
    // At 1.1 inches only the left view is white, giving red. At 1.8 inches both views are white,
    // giving white. At int(1.7 x 72) + 30 = 152 pixels, about 2.11 inches, only the shifted right
    // view covers the point, giving cyan.
    EXPECT_EQ(h.view->composite.pixel(int(1.1 * 72), 100), 0xFFFF0000u);
    EXPECT_EQ(h.view->composite.pixel(int(1.8 * 72), 100), 0xFFFFFFFFu);
    EXPECT_EQ(h.view->composite.pixel(int(1.7 * 72) + 30, 100), 0xFF00FFFFu);
    // Selecting repaints, any later rendering renders the red-cyan view again.
    h.view->setCurrentLayer(l);
    EXPECT_EQ(h.view->composite.pixel(int(1.1 * 72), 100), 0xFFFF0000u);
    // A full recompose must still produce the red-cyan picture, not fall back to the right view.
    h.view->Recompose();
    h.view->finishRendering();
    EXPECT_EQ(h.view->viewMode(), CVemoView::AnaglyphMode);
    EXPECT_EQ(h.view->composite.pixel(int(1.1 * 72), 100), 0xFFFF0000u);
    // Switching back to the left view shows the plain white layer again at 1.1 inches.
    h.command(cmd::LeftView);
    EXPECT_EQ(h.view->viewMode(), CVemoView::LeftMode);
    EXPECT_EQ(h.view->composite.pixel(int(1.1 * 72), 100), 0xFFFFFFFFu);

    // Deleting the last layer in the red-cyan view leaves no trace of it.
    h.command(cmd::AnaglyphView);
    h.select(l);
    h.command(cmd::DeleteLayer);
    // Rendering is finished before the pixel is read, so the check sees the completed picture.
    h.view->finishRendering();
    EXPECT_EQ(h.view->viewMode(), CVemoView::AnaglyphMode);
    EXPECT_EQ(h.view->composite.pixel(int(1.1 * 72), 100), 0xFF000000u);
}

TEST(ViewModes, AnaglyphOfAnEmptyProjectLeavesThePicture)
{
    CommandView h;
    // A marker colour, so any repaint of the composite would change the pixel.
    h.view->composite.fill(0xFF123456);
    h.command(cmd::AnaglyphView);
    // With no layers, no rendering is started and the marker stays.
    EXPECT_FALSE(h.view->isRendering());
    EXPECT_EQ(h.view->composite.pixel(3, 3), 0xFF123456u);
}

TEST(ExportCommands, AnaglyphAndPairOfTheWholeCanvas)
{
    CommandView h;
    // Connected before any export runs, so every announcement is collected.
    Announced announced;
    QTemporaryDir dir;
    addTop(h.doc, "a", {0, 0, 6, 9}, solidImage(6, 9, 0xFFFFFFFF));
    // The exports run from the right view, and that mode must still be set afterwards.
    h.command(cmd::RightView);

    const QString anaglyph = dir.filePath(QStringLiteral("rc.jpg"));
    // Scripts the answer for the next save dialog.
    h.prompter.answerSave(anaglyph);
    h.command(cmd::ExportAnaglyph);
    EXPECT_EQ(announced.texts, QStringList{writtenNotice(anaglyph)});
    // The dialog's suffix and filter are checked on the prompt just recorded.
    EXPECT_EQ(h.prompter.entries().last().spec.defaultSuffix, QStringLiteral(".jpg"));
    EXPECT_EQ(h.prompter.entries().last().spec.filter, QStringLiteral("图形文件(*.jpg)|*.jpg|"));
    QImageReader rc(anaglyph);
    EXPECT_EQ(rc.format(), "jpeg");
    // 900 x 1350 is the 6 x 9-inch canvas at 150 pixels per inch.
    EXPECT_EQ(rc.size(), QSize(900, 1350));

    const QString pair = dir.filePath(QStringLiteral("pair.jpg"));
    h.prompter.answerSave(pair);
    h.command(cmd::ExportPair);
    QImageReader pr(pair);
    // 3600 x 2700 matches two 6 x 9-inch views side by side at 300 pixels per inch.
    EXPECT_EQ(pr.size(), QSize(3600, 2700));
    EXPECT_EQ(h.view->showLeft, 0);   // the view keeps its mode
    EXPECT_EQ(announced.texts.last(), writtenNotice(pair));

    // A file that cannot be written is said, and not announced as written.
    h.prompter.answerSave(dir.filePath(QStringLiteral("missing/rc.jpg")));
    h.command(cmd::ExportAnaglyph);
    // One message box is shown. The announcements stay at the two from the successful writes.
    EXPECT_EQ(h.prompter.messages().size(), 1);
    EXPECT_EQ(announced.texts.size(), 2);
    h.prompter.clear();

    // Cancelling writes nothing; the exports need no selection.
    h.command(cmd::ExportAnaglyph);
    EXPECT_TRUE(h.prompter.messages().isEmpty());
    EXPECT_EQ(announced.texts.size(), 2);
    // Only rc.jpg and pair.jpg are in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    // Exporting does not mark the project changed.
    EXPECT_EQ(h.doc.changed, 0);
}

TEST(ExportCommands, ALongExportShowsItsProgressAndStopsWhenCancelled)
{
    // A job that would run for ever unless told to stop.
    std::atomic<int> furthest{0};
    // step(i) reports progress from 0 to 99 and returns false once the user cancels. That is the
    // job's only way out.
    auto endless = [&](const exports::Step& step) {
        for (int i = 0;; i = (i + 1) % 100) {
            if (!step(i))
                return exports::Result{};
            // furthest keeps the highest progress reported, which proves the job got past 0.
            furthest = std::max(furthest.load(), i);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    // Cancelled as soon as the window shows some progress: a condition
    // looked at while the job runs, never a fixed time.
    int shownValue = -1;
    QString shownName;
    // Polls every 5 ms. The timer can only fire if runWithProgress keeps the event loop running
    // while the job works.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        // Waits until the modal progress dialog shows a value above 0.
        if (!dialog || dialog->value() <= 0)
            return;
        // Stops polling first, so the cancel is sent only once.
        watch.stop();
        shownName = dialog->objectName();
        shownValue = dialog->value();
        dialog->cancel();
    });
    watch.start();
    // Blocks until the job returns. A null parent is passed.
    const exports::Result result = exports::runWithProgress(nullptr, QStringLiteral("正在导出……"), endless);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.isEmpty());   // stopped by the user, nothing to say
    EXPECT_EQ(shownName, QStringLiteral("exportProgress"));
    EXPECT_GT(shownValue, 0);
    // The job did run and report progress before it was stopped.
    EXPECT_GT(furthest.load(), 0);

    // A job that ends on its own hands its result back as it is.
    const exports::Result failed = exports::runWithProgress(nullptr, QString(), [](const exports::Step& step) {
        // A single progress report, then the job fails on its own.
        step(50);
        return exports::Result{false, QStringLiteral("内存不足！")};
    });
    // The job's own failure message comes back unchanged.
    EXPECT_EQ(failed.message, QStringLiteral("内存不足！"));
}

TEST(ExportCommands, LayerImagesAreWrittenAsChosen)
{
    CommandView h;
    Announced announced;
    QTemporaryDir dir;
    h.command(cmd::ExportLeft);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("必须先选定一个图层,才能导出！"));
    // The refusal comes before any save dialog is shown.
    EXPECT_EQ(h.prompter.count(ScriptedPrompter::Kind::Save), 0);   // no dialog without a layer

    const QImage left = coordImage(30, 20);
    // The layer's name, ending included, becomes the suggested file name.
    h.select(addTop(h.doc, "照片.png", {0, 0, 1, 1}, left));
    const QString path = dir.filePath(QStringLiteral("left.png"));
    h.prompter.answerSave(path);
    h.command(cmd::ExportLeft);
    const ScriptedPrompter::Entry& dialog = h.prompter.entries().last();
    EXPECT_EQ(dialog.kind, ScriptedPrompter::Kind::Save);
    EXPECT_EQ(dialog.spec.initialName, QStringLiteral("照片.png"));
    EXPECT_EQ(dialog.spec.defaultSuffix, QStringLiteral("png"));
    EXPECT_EQ(dialog.spec.filter, QStringLiteral("png格式|*.png|"));
    QImage back(path);
    ASSERT_FALSE(back.isNull());
    back.setColorSpace(QColorSpace());   // the file says sRGB; pictures in memory carry no tag
    // Converted to the in-memory format, so the comparison is pixel by pixel.
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), left);
    EXPECT_EQ(QImageReader(path).format(), "png");
    EXPECT_EQ(announced.texts, QStringList{writtenNotice(path)});

    // A layer without a right image says so before any file is chosen.
    const int dialogs = h.prompter.count(ScriptedPrompter::Kind::Save);
    // The layer has only a left image, so exporting the right one is refused before any dialog
    // opens.
    h.command(cmd::ExportRight);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("该图层没有右图，无法导出！"));
    EXPECT_EQ(h.prompter.count(ScriptedPrompter::Kind::Save), dialogs);
    // Two messages so far: the refusal with no layer and this one.
    EXPECT_EQ(h.prompter.messages().size(), 2);

    // Cancelling writes nothing either.
    h.command(cmd::ExportLeft);
    // No answer was queued, so the prompter counts one unscripted save dialog. It acts as a cancel
    // and adds no message.
    EXPECT_EQ(h.prompter.unexpected(), 1);
    EXPECT_EQ(h.prompter.messages().size(), 2);

    // An ending no encoder takes is said rather than silently skipped.
    const QString gif = dir.filePath(QStringLiteral("left.gif"));
    h.prompter.answerSave(gif);
    h.command(cmd::ExportLeft);
    // The unsupported ending produces no file.
    EXPECT_FALSE(QFile::exists(gif));
    EXPECT_TRUE(h.prompter.lastMessage().contains(QStringLiteral("不支持的文件格式")));
    // Still only the first successful write has been announced.
    EXPECT_EQ(announced.texts.size(), 1);

    // A folder that does not exist is reported, with the file and the cause.
    const QString missing = dir.filePath(QStringLiteral("missing/left.png"));
    h.prompter.answerSave(missing);
    h.command(cmd::ExportLeft);
    // The message names both the file and the folder that is missing.
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("文件保存失败！\n文件：%1\n原因：文件夹“%2”不存在")
                                            .arg(missing, dir.filePath(QStringLiteral("missing"))));
    // Exporting never marked the project changed.
    EXPECT_EQ(h.doc.changed, 0);
}

TEST(ImportCommands, TemplatesAreAppendedAndSelectionsChecked)
{
    CommandView h;
    QTemporaryDir dir;
    // A separate document that the template is saved from.
    CVemoDoc source;
    Layer* c = addTop(source, "C", {0, 0, 1, 1}, solidImage(4, 4, 0xFFFFFFFF));
    addSub(c, "D", {0, 0, 1, 1});
    const QString tpl = dir.filePath(QStringLiteral("t.vmt"));
    ASSERT_TRUE(saveTemplate(source, tpl).ok);
    // The target already has one top layer, so the imported layers must come after it.
    addTop(h.doc, "A", {0, 0, 1, 1});

    QSignalSpy rebuilt(h.view.get(), &CVemoView::viewActivated);
    // One template file is chosen in the scripted open dialog.
    h.prompter.answerOpen({tpl});
    importing::importCommand(h.doc, h.view.get());
    h.view->finishRendering();
    // The first prompt recorded is the open dialog.
    const ScriptedPrompter::Entry& dialog = h.prompter.entries().first();
    EXPECT_TRUE(dialog.spec.multiple);
    EXPECT_EQ(dialog.spec.filter,
              QStringLiteral("图形文件(*.vmt;*.psd;*.jpg;*.jpeg;*.png;*.bmp;*.mpo)|*.vmt;*.psd;*.jpg;*.jpeg;*.png;*.bmp;*.mpo|"));
    // The template's top layer C is added last, together with its sub-layer D.
    ASSERT_EQ(h.doc.topLayerCount(), 2);
    EXPECT_EQ(h.doc.lastLayer->name, QStringLiteral("C"));
    EXPECT_EQ(h.doc.lastLayer->firstChild->name, QStringLiteral("D"));
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(h.doc.changed, 1);
    EXPECT_FLOAT_EQ(h.doc.canvasWidth, 6.0f);   // a template carries no canvas

    // A project offered as a template is refused with the version message.
    const QString project = dir.filePath(QStringLiteral("p.vmx"));
    ASSERT_TRUE(saveProject(source, project).ok);
    const QString renamed = dir.filePath(QStringLiteral("p.vmt"));
    // The project file is renamed to the template ending, so only its content can tell it apart.
    QFile::rename(project, renamed);
    h.prompter.answerOpen({renamed});
    importing::importCommand(h.doc, h.view.get());
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("文件打开错误，不支持的版本！"));
    // The refused file added no layer.
    EXPECT_EQ(h.doc.topLayerCount(), 2);

    // Two photos: the pair question, answered yes, makes one stereo pair.
    const QString left = dir.filePath(QStringLiteral("l.png")), right = dir.filePath(QStringLiteral("r.png"));
    ASSERT_TRUE(solidImage(40, 30, 0xFF102030).save(left));
    ASSERT_TRUE(solidImage(40, 30, 0xFF405060).save(right));
    h.prompter.clear();
    // Two files are chosen at once, and yes is given to the question that follows.
    h.prompter.answerOpen({left, right});
    h.prompter.answerYesNo(true);
    importing::importCommand(h.doc, h.view.get());
    ASSERT_EQ(h.doc.topLayerCount(), 3);
    // The new pair layer comes first, is named after the left file and is of kind 2.
    EXPECT_EQ(h.doc.firstLayer->name, QStringLiteral("l.png"));
    EXPECT_EQ(h.doc.firstLayer->kind, 2);
    EXPECT_FALSE(h.doc.firstLayer->rightImage.isNull());
    EXPECT_EQ(h.doc.changed, 1);
    EXPECT_EQ(h.view->currentLayer, h.doc.firstLayer);   // the import is selected

    h.select(nullptr);
    h.prompter.clear();
    // With nothing selected, all three commands are refused before any open dialog.
    h.command(cmd::ImportRight);
    h.command(cmd::ReplaceLeft);
    h.command(cmd::ReplaceRight);
    EXPECT_EQ(h.prompter.messages(), (QStringList{"没有选定操作图层!", "必须先选定一个图层,才能替换左图！",
                                                  "必须先选定一个图层,才能替换右图！"}));
    // No open dialog was shown for any of the three.
    EXPECT_EQ(h.prompter.count(ScriptedPrompter::Kind::Open), 0);
}

TEST(AlignCommand, LinesUpTheSelectedPairAndSaysWhatItDid)
{
    CommandView h;
    h.command(cmd::AlignPair);
    EXPECT_EQ(h.said(), QStringList{QStringLiteral("没有选定操作图层!")});

    // Texture everywhere; the right picture is the left one 8 pixels lower.
    QImage left(480, 320, QImage::Format_ARGB32);
    left.fill(0xFF404040u);
    {
        QPainter p(&left);
        // A fixed seed makes the texture, and so the measured shift, the same on every run.
        QRandomGenerator rng(7);
        for (int i = 0; i < 400; ++i) {
            p.setBrush(QColor::fromRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
            p.drawRect(rng.bounded(480), rng.bounded(320), 4 + rng.bounded(30), 4 + rng.bounded(30));
        }
    }
    QImage right(left.size(), QImage::Format_ARGB32);
    right.fill(0xFF404040u);
    // The copy is drawn 8 pixels lower, so the top 8 rows keep the grey fill.
    QPainter(&right).drawImage(0, 8, left);
    // This layer has only a left picture, so aligning it is refused.
    Layer* single = addTop(h.doc, "single", {0, 0, 6, 4}, left);
    Layer* pair = addTop(h.doc, "pair", {0, 0, 6, 4}, left);
    pair->rightImage = right;
    pair->kind = LayerKind::Pair;
    h.relayout();

    h.prompter.clear();
    h.select(single);
    h.command(cmd::AlignPair);
    EXPECT_EQ(h.said(), QStringList{QString::fromUtf8(stereo::kNotAPair)});
    EXPECT_EQ(h.doc.changed, 0);

    h.prompter.clear();
    h.select(pair);
    // The command's question is answered no, and the depth stays 0 below.
    h.prompter.answerYesNo(false);
    h.command(cmd::AlignPair);
    ASSERT_EQ(h.said().size(), 1);
    // Reads the vertical shift out of the message text.
    const QRegularExpressionMatch moved = QRegularExpression(QStringLiteral("垂直移动 ([-0-9.]+) 像素")).match(h.said()[0]);
    ASSERT_TRUE(moved.hasMatch()) << h.said()[0].toStdString();
    // The shift must be within 0.3 pixel of the 8 pixels introduced.
    EXPECT_NEAR(moved.captured(1).toDouble(), 8.0, 0.3);
    EXPECT_EQ(h.doc.changed, 1);
    EXPECT_EQ(pair->depth, 0);   // not asked for
    // Samples every 20 pixels from 40 to 420 across and from 40 to 260 down, 20 x 12 = 240 points.
    // A point counts as differing when its red and green differences add up to more than 24.
    auto differing = [&](const QImage& other) {
        int n = 0;
        for (int y = 40; y < 280; y += 20)
            for (int x = 40; x < 440; x += 20) {
                const QRgb a = left.pixel(x, y), b = other.pixel(x, y);
                n += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) > 24;
            }
        return n;
    };
    // Of 240 samples, many differed before; after, only a few on the edges of shapes.
    EXPECT_GT(differing(right), 80);
    EXPECT_LT(differing(pair->rightImage), 24);

    // Now on its rows: said so, the picture kept, no further step.
    const QImage aligned = pair->rightImage;
    // Undo stack size before the second run, to show that the run adds no step.
    const int steps = h.doc.undoStack()->count();
    h.prompter.clear();
    h.prompter.answerYesNo(false);
    h.command(cmd::AlignPair);
    ASSERT_EQ(h.said().size(), 1);
    EXPECT_TRUE(h.said()[0].contains(QStringLiteral("未作改动"))) << h.said()[0].toStdString();
    EXPECT_EQ(pair->rightImage, aligned);
    EXPECT_EQ(h.doc.undoStack()->count(), steps);
}
