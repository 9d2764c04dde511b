// The photo tool commands opened from the main view on the demo project,
// driven with mouse and keys, and the layer checked after OK and Cancel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

#include <functional>

#include "ui/commandids.h"
#include "ui/scriptedprompter.h"
#include "contour/separation.h"
#include "dialog_helpers.h"
#include "model/demo.h"
#include "model/vemodoc.h"
#include "tests/contour/contourfixture.h"
#include "tools/patchdlg.h"
#include "tools/photocorrection.h"
#include "tools/photorevise.h"
#include "view/vemoview.h"

namespace {

// Runs the modal dialogs of a command: shows them and hands them to the test.
struct DrivingPrompter : ScriptedPrompter {
    // Set by DemoView::run before each command. When empty, exec only shows the dialog and returns
    // its current result.
    std::function<void(QDialog&)> drive;
    // Stands in for a modal exec. It passes the dialog to the base class, whose tally tests read
    // with count(Kind::Dialog), shows it so it can take events, and lets the test drive it. The
    // return value is whatever result the drive left, so a drive that ends without OK yields a
    // non-accepted result.
    int exec(QDialog& dialog) override
    {
        ScriptedPrompter::exec(dialog);
        dialog.show();
        if (drive)
            drive(dialog);
        return dialog.result();
    }
};

struct DemoView : ::testing::Test {
    DrivingPrompter prompter;
    CVemoDoc doc;
    // Built on &doc in SetUp and reset in TearDown, before doc is destroyed.
    std::unique_ptr<CVemoView> view;

    void SetUp() override
    {
        buildDemoProject(doc);
        view = std::make_unique<CVemoView>(&doc);
        view->resize(800, 600);
        view->show();
        view->finishRendering();
    }
    void TearDown() override { view.reset(); }

    // Walks every layer with forEachLayer and keeps the last one whose name matches, or nullptr
    // when none does.
    Layer* layerNamed(const char* name) const
    {
        Layer* found = nullptr;
        doc.forEachLayer([&](Layer* l) {
            if (l->name == QString::fromUtf8(name))
                found = l;
        });
        return found;
    }
    // Selects the layer, installs the drive for any dialog the command opens, runs the command
    // through the view's handler, and waits for rendering again afterwards.
    void run(int command, Layer* layer, std::function<void(QDialog&)> drive)
    {
        view->setCurrentLayer(layer);
        prompter.drive = std::move(drive);
        view->OnCommand(command);
        view->finishRendering();
    }
};

// Clicks the first button with this caption. A missing button is a non-fatal failure, so the test
// goes on to its checks.
void press(QDialog& dialog, const char* text)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(text)) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button " << text;
}

// Reference corrected right image at the given size, built the same way as the dialog tests'
// expected().
QImage corrected(const QImage& right, QSize size, const photo::Transform& t)
{
    QImage out = photo::startCorrected(right, size.width(), size.height());
    photo::drawCorrected(out, right, t);
    return out;
}

} // namespace

TEST_F(DemoView, PhotoCorrectionOkWritesTheAlignedRightImage)
{
    Layer* hills = layerNamed("远山");
    const QImage right = patternImage(640, 420);
    hills->rightImage = right;
    hills->kind = LayerKind::Pair;
    run(cmd::PhotoCorrection, hills, [](QDialog& d) {
        auto& dlg = static_cast<CPhotoRevise&>(d);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("照片校正"));
        // One Shift+wheel step gives angle 0.05, and ten Right keys give shiftX 10, which is the
        // Transform checked after OK.
        wheel(dlg.frame(), {50, 50}, 1, Qt::ShiftModifier);
        for (int i = 0; i < 10; ++i)
            keyClick(dlg.frame(), Qt::Key_Right);
        keyClick(&dlg, Qt::Key_Tab);
        mousePress(dlg.frame(), {30, 29});
        mouseRelease(dlg.frame(), {30, 29});
        EXPECT_EQ(dlg.state().guideLine, 1);
        keyClick(&dlg, Qt::Key_Escape);   // swallowed
        press(dlg, "确定");
    });
    photo::Transform t;
    t.angle = 0.05f;
    t.shiftX = 10;
    // The 640 x 420 source is corrected onto a canvas of the left image's 600 x 400 size.
    EXPECT_EQ(hills->rightImage, corrected(right, QSize(600, 400), t));
    EXPECT_EQ(doc.changed, 1);
    // Exactly one dialog went through the prompter, and no message was shown.
    EXPECT_EQ(prompter.count(ScriptedPrompter::Kind::Dialog), 1);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(DemoView, PhotoCorrectionCancelKeepsTheRightImage)
{
    Layer* hills = layerNamed("远山");
    const QImage right = patternImage(600, 400);
    hills->rightImage = right;
    const QImage left = hills->leftImage;
    run(cmd::PhotoCorrection, hills, [](QDialog& d) {
        auto& dlg = static_cast<CPhotoRevise&>(d);
        keyClick(dlg.frame(), Qt::Key_Down);
        wheel(dlg.frame(), {50, 50}, 3, Qt::ControlModifier);
        press(dlg, "取消");
    });
    // Cancel keeps both images as the very same data, not copies with equal pixels.
    EXPECT_EQ(hills->rightImage.cacheKey(), right.cacheKey());
    EXPECT_EQ(hills->leftImage.cacheKey(), left.cacheKey());
    // Cancelled, nothing changed: the project is not marked.
    EXPECT_EQ(doc.changed, 0);
}

TEST_F(DemoView, LocalPatchOkReplacesTheLeftImage)
{
    Layer* hills = layerNamed("近山");
    const QImage before = hills->leftImage;
    // The target pixel starts opaque, so alpha 0 after OK shows the erase took effect.
    ASSERT_EQ(qAlpha(before.pixel(300, 380)), 255);
    run(cmd::LocalPatch, hills, [](QDialog& d) {
        auto& dlg = static_cast<CPatch&>(d);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("补图操作窗口"));
        const CPatch::State& s = dlg.state();
        keyClick(&dlg, Qt::Key_S);
        // Image to view coordinates are converted by subtracting the scroll offset only.
        const QPoint at(300 - s.scrollX, 380 - s.scrollY);
        mousePress(dlg.frame(), at);
        mouseMove(dlg.frame(), at);
        // After S, a press, move and release at one point erase there.
        mouseRelease(dlg.frame(), at);
        press(dlg, "确定");
    });
    EXPECT_EQ(qAlpha(hills->leftImage.pixel(300, 380)), 0);
    // A pixel 200 columns to the left keeps its value, so the erase stays local.
    EXPECT_EQ(hills->leftImage.pixel(100, 380), before.pixel(100, 380));
    EXPECT_TRUE(LayerKind::isEdited(hills->kind));
    // OK sets the edited flag in kind, while the kind code stays Single.
    EXPECT_EQ(LayerKind::code(hills->kind), LayerKind::Single);
    EXPECT_EQ(doc.changed, 1);
}

TEST_F(DemoView, LocalPatchCancelChangesNothing)
{
    Layer* hills = layerNamed("近山");
    const QImage before = hills->leftImage;
    // Saved as the raw uint16_t so that flag bits are compared along with the code.
    const uint16_t kind = hills->kind;
    run(cmd::LocalPatch, hills, [](QDialog& d) {
        auto& dlg = static_cast<CPatch&>(d);
        keyClick(&dlg, Qt::Key_S);
        drag(dlg.frame(), {300, 300}, {400, 320});
        // No accepting button is pressed, so exec returns a non-accepted result and nothing is
        // applied.
        keyClick(&dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(hills->leftImage.cacheKey(), before.cacheKey());
    EXPECT_EQ(hills->kind, kind);
    EXPECT_EQ(doc.changed, 0);
}

// A layer with no left picture of its own (an edge strip) is refused with
// a reason instead of the command doing nothing.
TEST_F(DemoView, LocalPatchOnALayerWithoutItsOwnPictureSaysWhy)
{
    Layer* hills = layerNamed("近山");
    hills->leftImage = QImage();
    bool opened = false;
    // The drive only records whether a dialog ever reached the prompter.
    run(cmd::LocalPatch, hills, [&](QDialog&) { opened = true; });
    EXPECT_FALSE(opened);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().front().contains(QStringLiteral("没有可修补的图像")));
    EXPECT_EQ(doc.changed, 0);
    // Refusing leaves no change flag and nothing to undo.
    EXPECT_FALSE(doc.undoStack()->canUndo());
}

// Patching a contoured sub-layer separates it again: its own pixels stay
// and its right image is warped anew from them.
TEST_F(DemoView, LocalPatchSeparatesAContouredLayerAgain)
{
    Layer* owner = layerNamed("远山");
    Layer* region = CVemoDoc::newLayer();
    region->name = QStringLiteral("山峰");
    region->kind = LayerKind::Region;
    region->ownerName = owner->name;
    region->contour = std::make_unique<ContourSet>();
    CVemoDoc::insertSubLayerFront(owner, region);
    // Gives the sub-layer a rectangular contour; its last argument, 6, matches the column offset
    // at which the right image is sampled below.
    fixture::rectangle(*region->contour, 100, 100, 300, 250, 6);
    // ASSERT so the later checks run only on a separated layer that has its own left and right
    // images.
    ASSERT_EQ(separateLayer(*region, *owner), SeparateResult::Separated);
    const QSize size = region->leftImage.size();
    const QPoint mid(size.width() / 2, size.height() / 2);
    // The right image is opaque 6 columns right of mid before the patch.
    ASSERT_EQ(qAlpha(region->rightImage.pixel(mid.x() + 6, mid.y())), 255);

    run(cmd::LocalPatch, region, [mid](QDialog& d) {
        auto& dlg = static_cast<CPatch&>(d);
        // Its right picture is warped from the left one: not offered.
        EXPECT_EQ(dlg.pictureButton(CPatch::RightPicture), nullptr);
        const CPatch::State& s = dlg.state();
        keyClick(&dlg, Qt::Key_S);
        const QPoint at(mid.x() - s.scrollX, mid.y() - s.scrollY);
        mousePress(dlg.frame(), at);
        mouseMove(dlg.frame(), at);
        mouseRelease(dlg.frame(), at);
        press(dlg, "确定");
    });
    EXPECT_TRUE(LayerKind::isEdited(region->kind));
    ASSERT_EQ(region->leftImage.size(), size);
    EXPECT_EQ(qAlpha(region->leftImage.pixel(mid)), 0);
    // The erased hole shows in the right image too, moved by the contour's offset.
    EXPECT_EQ(qAlpha(region->rightImage.pixel(mid.x() + 6, mid.y())), 0);
    // Re-separating after the patch raises no message.
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(doc.changed, 1);
}

namespace {

// Copies the raw buffer, row padding included, so equality means byte-identical images, which is
// stricter than QImage ==.
QByteArray bytesOf(const QImage& image)
{
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

} // namespace

// A stereo pair: the patch dialog offers both pictures; what OK changes is
// one undo step.
struct PairPatch : DemoView {
    Layer* hills = nullptr;
    QImage left, right;
    QUndoStack* history = nullptr;
    // Undo-stack count taken in SetUp, so tests can assert that exactly one step was added.
    int stepsBefore = 0;

    void SetUp() override
    {
        DemoView::SetUp();
        hills = layerNamed("远山");
        // Without an alpha channel of its own, as a loaded JPEG is.
        hills->rightImage = patternImage(600, 400).convertToFormat(QImage::Format_RGB32);
        hills->kind = LayerKind::Pair;
        left = hills->leftImage;
        // Copies share data with the layer's images, so cacheKey checks show whether the images
        // were replaced.
        right = hills->rightImage;
        history = doc.undoStack();
        stepsBefore = history->count();
    }
    // Erases one dab at (300, 200) of the left picture and one at (400, 250)
    // of the right one, as asked, and ends with the button.
    void patch(bool onLeft, bool onRight, const char* button)
    {
        run(cmd::LocalPatch, hills, [=](QDialog& d) {
            auto& dlg = static_cast<CPatch&>(d);
            keyClick(&dlg, Qt::Key_S);
            const auto dabAt = [&dlg](int ix, int iy) {
                const QPoint at(ix - dlg.state().scrollX, iy - dlg.state().scrollY);
                // A drag that starts and ends at the same point gives a single dab.
                drag(dlg.frame(), at, at, 1);
            };
            if (onLeft)
                dabAt(300, 200);
            if (onRight) {
                // Returns nullptr when the right picture is not offered; the ASSERT then returns
                // from the drive lambda.
                QAbstractButton* choice = dlg.pictureButton(CPatch::RightPicture);
                ASSERT_NE(choice, nullptr);
                // The real mouse click goes through the button's own press handling, so the
                // following dab lands on the right picture.
                QTest::mouseClick(choice, Qt::LeftButton, Qt::NoModifier, QPoint(8, choice->height() / 2));
                dabAt(400, 250);
            }
            clickButton(&dlg, button);
        });
    }
};

TEST_F(PairPatch, OnlyTheRightPictureLeavesTheLeftByteIdentical)
{
    const QByteArray leftBytes = bytesOf(left);
    patch(false, true, "确定");
    EXPECT_EQ(hills->leftImage.cacheKey(), left.cacheKey());
    // The left image keeps both its data identity and its exact bytes.
    EXPECT_EQ(bytesOf(hills->leftImage), leftBytes);
    EXPECT_EQ(qAlpha(hills->rightImage.pixel(400, 250)), 0);
    // The right dab is local: (300, 200) keeps its original value.
    EXPECT_EQ(hills->rightImage.pixel(300, 200), right.pixel(300, 200));
    EXPECT_EQ(hills->rightImage.size(), right.size());
    EXPECT_TRUE(LayerKind::isEdited(hills->kind));
    EXPECT_EQ(LayerKind::code(hills->kind), LayerKind::Pair);
    EXPECT_EQ(doc.changed, 1);
    // The whole OK is a single undo step with the command's label.
    ASSERT_EQ(history->count(), stepsBefore + 1);
    EXPECT_EQ(history->undoText(), QStringLiteral("局部修补"));

    const QImage patched = hills->rightImage;
    history->undo();
    // Undo restores the right image, kind without the edited flag, and the unchanged document
    // state; redo brings back the patched image.
    EXPECT_EQ(hills->rightImage, right);
    EXPECT_EQ(hills->kind, LayerKind::Pair);
    EXPECT_EQ(doc.changed, 0);
    history->redo();
    EXPECT_EQ(hills->rightImage, patched);
    EXPECT_EQ(bytesOf(hills->leftImage), leftBytes);
}

TEST_F(PairPatch, BothPicturesAreOneStep)
{
    patch(true, true, "确定");
    EXPECT_EQ(qAlpha(hills->leftImage.pixel(300, 200)), 0);
    // Each dab hits only its own picture: the left image's alpha at the right dab's spot is as
    // before.
    EXPECT_EQ(qAlpha(hills->leftImage.pixel(400, 250)), qAlpha(left.pixel(400, 250)));
    EXPECT_EQ(qAlpha(hills->rightImage.pixel(400, 250)), 0);
    // The right image, loaded without alpha, reads fully opaque at the left dab's spot after
    // patching.
    EXPECT_EQ(qAlpha(hills->rightImage.pixel(300, 200)), 255);
    ASSERT_EQ(history->count(), stepsBefore + 1);
    const QImage patchedLeft = hills->leftImage, patchedRight = hills->rightImage;

    history->undo();
    EXPECT_EQ(hills->leftImage, left);
    EXPECT_EQ(hills->rightImage, right);
    history->redo();
    EXPECT_EQ(hills->leftImage, patchedLeft);
    EXPECT_EQ(hills->rightImage, patchedRight);
}

TEST_F(PairPatch, CancelAppliesNeither)
{
    const uint16_t kind = hills->kind;
    patch(true, true, "取消");
    EXPECT_EQ(hills->leftImage.cacheKey(), left.cacheKey());
    EXPECT_EQ(hills->rightImage.cacheKey(), right.cacheKey());
    EXPECT_EQ(hills->kind, kind);
    EXPECT_EQ(doc.changed, 0);
    // Cancel after dabbing on both pictures pushes no undo step.
    EXPECT_EQ(history->count(), stepsBefore);
}
