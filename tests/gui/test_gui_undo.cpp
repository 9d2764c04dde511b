// Undo and redo, the modified state, Save As and failed opens, driven
// through the real program's windows, keys and mouse.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>
#include <QUndoStack>

#include "ui/commandids.h"
#include "app/commandtable.h"
#include "app/documentmanager.h"
#include "app/mainframe.h"
#include "fixtures.h"
#include "guiharness.h"
#include "model/projectfile.h"
#include "panels/mytree.h"
#include "panels/resourcetree.h"
#include "panels/setvalue.h"

namespace {

// Serialises the document into memory with writeProject so two states can be compared byte for
// byte without touching disk; a failed write is recorded as a test failure, but whatever bytes
// were written are still returned.
QByteArray bytesOf(const CVemoDoc& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writeProject(doc, &buffer));
    return bytes;
}

// Loads a saved file into a fresh document and counts its top-level layers; the load must report
// itself complete.
int layersIn(const QString& path)
{
    CVemoDoc doc;
    EXPECT_TRUE(loadProject(doc, path).complete);
    return doc.topLayerCount();
}

// Two layers apart from each other on a 6 x 9 inch canvas.
QString writeTwoLayers(const QString& path)
{
    CVemoDoc doc;
    // A covers 0.5 to 2.5 inches in both directions and B covers x 3 to 5, y 5 to 7, so a click at
    // (1, 1) hits only A and one at (4, 6) hits only B.
    addTop(doc, "A", {0.5, 0.5, 2, 2}, solidImage(16, 16, 0xFF336699), solidImage(16, 16, 0xFF993366));
    addTop(doc, "B", {3, 5, 2, 2}, solidImage(16, 16, 0xFF0000FF));
    EXPECT_TRUE(saveProject(doc, path).ok);
    return path;
}

// Converts inches to viewport pixels: 72 pixels per inch times the zoom, truncated, plus the
// view's origin; for example, at zoom 1 with originX 284, x = 4 inches gives 288 + 284 = 572.
QPoint clientPoint(const CVemoView* view, QPointF inches)
{
    const double u = 72.0 * view->zoom;
    return QPoint(int(inches.x() * u) + view->originX, int(inches.y() * u) + view->originY);
}

void mouse(CVemoView* view, QEvent::Type type, QPoint p, Qt::MouseButtons buttons)
{
    QWidget* w = view->viewport();
    // The event's button is NoButton for moves and LeftButton otherwise, while buttons is the held
    // state the caller passes, NoButton for a release.
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void clickAt(CVemoView* view, QPoint p)
{
    mouse(view, QEvent::MouseButtonPress, p, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, p, Qt::NoButton);
}

// Sends one key to the view, then waits for its rendering, so the checks that follow see a
// finished picture.
void keys(CVemoView* view, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(view, key, mods);
    view->finishRendering();
}

// Writes the two-layer project to a temporary directory and opens it in the full program, keeping
// the document and view of that one window.
struct Program {
    QTemporaryDir dir;
    QString path;
    // Declared after dir, so it is destroyed first: the program closes before its temporary
    // directory is removed.
    std::unique_ptr<AppHarness> h;
    CVemoDoc* doc = nullptr;
    CVemoView* view = nullptr;

    Program()
    {
        // Starts with an empty recent-file list so checks on it do not depend on earlier runs; the
        // destructor clears it again.
        QSettings().remove(QStringLiteral("Recent File List"));
        path = writeTwoLayers(dir.filePath(QStringLiteral("demo.vmx")));
        h = std::make_unique<AppHarness>(QStringList{path});
        doc = h->docs()->documents().first();
        view = h->frame()->activeView();
        // Activates the frame and focuses the view so QTest key clicks reach the view.
        h->frame()->activateWindow();
        view->setFocus();
        settle();
        view->finishRendering();
    }
    ~Program() { QSettings().remove(QStringLiteral("Recent File List")); }

    QAction* item(int id) const { return h->frame()->commands()->actions(id).first(); }
    // Walks the top-level chain through next and returns the first layer whose name matches, or
    // nullptr.
    Layer* layer(const char* name) const
    {
        for (Layer* l = doc->firstLayer; l; l = l->next)
            if (l->name == QString::fromUtf8(name))
                return l;
        return nullptr;
    }
    QMdiSubWindow* window() const { return h->frame()->mdiArea()->subWindowList().first(); }
};

} // namespace

TEST(UndoByHand, ClickDeleteUndoSaveKeepsEveryLayer)
{
    Program p;
    clickAt(p.view, clientPoint(p.view, {4, 6}));
    ASSERT_EQ(p.view->currentLayer, p.layer("B"));
    keys(p.view, Qt::Key_Delete);
    EXPECT_EQ(p.doc->topLayerCount(), 1);
    // After one edit, changed is 1; the test expects it to be 0 whenever the state matches the
    // last save, as after the undo below.
    EXPECT_EQ(p.doc->changed, 1);
    EXPECT_TRUE(p.window()->isWindowModified());
    EXPECT_EQ(p.item(cmd::Undo)->text(), QStringLiteral("撤销(&U) 删除图层\tCtrl+Z"));
    EXPECT_TRUE(p.item(cmd::Undo)->isEnabled());

    keys(p.view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(p.doc->topLayerCount(), 2);
    // Back at the state that was saved.
    EXPECT_EQ(p.doc->changed, 0);
    EXPECT_FALSE(p.window()->isWindowModified());
    EXPECT_EQ(p.item(cmd::Redo)->text(), QStringLiteral("重做(&R) 删除图层\tCtrl+Y"));
    // Ctrl+S writes to the same path, so the file shows the undone state with both layers.
    keys(p.view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(layersIn(p.path), 2);

    // The same without the undo saves one layer fewer.
    clickAt(p.view, clientPoint(p.view, {1, 1}));
    ASSERT_EQ(p.view->currentLayer, p.layer("A"));
    keys(p.view, Qt::Key_Delete);
    keys(p.view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(layersIn(p.path), 1);
    EXPECT_EQ(p.doc->changed, 0);
    // Undone after saving, the project differs from its file again.
    keys(p.view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(p.doc->changed, 1);
    keys(p.view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(p.doc->changed, 0);
    EXPECT_EQ(p.h->prompter.unexpected(), 0);
}

TEST(UndoByHand, AWholeDragIsOneStep)
{
    Program p;
    Layer* a = p.layer("A");
    const QPoint start = clientPoint(p.view, {1.5, 1.5});
    mouse(p.view, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Four 9-pixel moves, then a release 36 pixels away on each axis; the test expects the whole
    // drag to make only one undo entry.
    for (int i = 1; i <= 4; ++i)
        mouse(p.view, QEvent::MouseMove, start + QPoint(9 * i, 9 * i), Qt::LeftButton);
    mouse(p.view, QEvent::MouseButtonRelease, start + QPoint(36, 36), Qt::NoButton);
    p.view->finishRendering();
    const float movedX = a->x;
    // A started at x = 0.5, so any other value proves the drag moved it.
    ASSERT_NE(movedX, 0.5f);
    EXPECT_EQ(p.doc->undoStack()->count(), 1);
    EXPECT_EQ(p.doc->undoStack()->undoText(), QStringLiteral("移动图层"));
    // The panel shows the layer's values as they are after the undo.
    keys(p.view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(a->x, 0.5f);
    CResourceTree* bar = p.h->frame()->resourceTree();
    // The panel is expected to follow the undo and show A's restored x, not the value it held
    // during the drag.
    EXPECT_EQ(bar->shownLayer(), a);
    EXPECT_FLOAT_EQ(bar->valuePanel()->x, 0.5f);
    keys(p.view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(a->x, movedX);
    // A click without a move is no step.
    clickAt(p.view, clientPoint(p.view, {1.5, 1.5}));
    EXPECT_EQ(p.doc->undoStack()->count(), 1);
}

TEST(UndoByHand, EveryEditCommandUndoesAndRedoesExactly)
{
    // The scripted answer each command needs: none, acceptance of its dialog, or a picture file to
    // open.
    enum Answer { None, DialogOk, PictureFile };
    struct Case {
        int id;
        const char* layer;
        const char* step;
        Answer answer;
    };
    const Case cases[] = {
        {cmd::SwapLeftRight, "A", "左右交换", None},
        {cmd::ExtendEdges, "A", "扩展边缘", None},
        {cmd::SplitPair, "B", "对图切分", None},
        {cmd::KeyBlue, "B", "抠蓝", None},
        {cmd::KeyTransparent, "A", "透明", None},
        {cmd::FitToGrating, "B", "适合光栅", None},
        {cmd::DeleteLayer, "A", "删除图层", None},
        {cmd::LocalPatch, "B", "局部修补", DialogOk},
        {cmd::ReplaceLeft, "B", "替换左图", PictureFile},
        {cmd::ImportRight, "B", "导入右图", PictureFile},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh Program, so every command starts from the same saved two-layer
        // file.
        Program p;
        const QString picture = p.dir.filePath(QStringLiteral("other.png"));
        // A yellow picture that differs from both layers' images, so replacing or importing it
        // changes the serialised bytes.
        solidImage(16, 16, 0xFFFFFF00).save(picture);
        if (c.answer == DialogOk)
            p.h->prompter.answerDialog(QDialog::Accepted);
        if (c.answer == PictureFile)
            p.h->prompter.answerOpen({picture});
        p.view->setCurrentLayer(p.layer(c.layer));
        // The snapshots must satisfy three checks: after differs from before, undo returns exactly
        // to before, and redo returns exactly to after.
        const QByteArray before = bytesOf(*p.doc);
        p.h->frame()->onCommand(c.id);
        p.view->finishRendering();
        const QByteArray after = bytesOf(*p.doc);
        ASSERT_NE(after, before) << c.step;
        EXPECT_EQ(p.doc->undoStack()->undoText(), QString::fromUtf8(c.step));
        EXPECT_EQ(p.doc->changed, 1) << c.step;
        p.h->frame()->onCommand(cmd::Undo);
        EXPECT_EQ(bytesOf(*p.doc), before) << c.step;
        EXPECT_EQ(p.doc->changed, 0) << c.step;
        p.h->frame()->onCommand(cmd::Redo);
        EXPECT_EQ(bytesOf(*p.doc), after) << c.step;
        // Waits for rendering before this iteration's Program is destroyed.
        p.view->finishRendering();
    }
}

TEST(UndoByHand, TreeEditsAndPanelValuesAreStepsAndAskBeforeQuitting)
{
    Program p;
    CResourceTree* bar = p.h->frame()->resourceTree();
    CMyTree* tree = bar->tree();
    QTreeWidgetItem* item = tree->itemOf(p.layer("B"));
    ASSERT_NE(item, nullptr);
    // Editing the tree item's text renames layer B, which is the document's last layer.
    item->setText(0, QStringLiteral("天空"));
    EXPECT_EQ(p.layer("天空"), p.doc->lastLayer);
    EXPECT_EQ(p.doc->changed, 1);
    EXPECT_EQ(p.doc->undoStack()->undoText(), QStringLiteral("重命名图层"));
    p.h->frame()->onCommand(cmd::Undo);
    // The tree is rebuilt with the old name.
    EXPECT_EQ(p.doc->lastLayer->name, QStringLiteral("B"));
    ASSERT_NE(tree->itemOf(p.doc->lastLayer), nullptr);
    EXPECT_EQ(tree->itemOf(p.doc->lastLayer)->text(0), QStringLiteral("B"));

    // After the undo, unchecking the item pushes a new step; this drops the rename's redo, so the
    // stack holds one entry.
    tree->itemOf(p.doc->lastLayer)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(p.doc->lastLayer->visible, 0);
    EXPECT_EQ(p.doc->undoStack()->count(), 1);   // the rename's redo is gone
    EXPECT_EQ(p.doc->undoStack()->undoText(), QStringLiteral("显示或隐藏图层"));

    // A value typed into the panel: Enter commits it as one step.
    clickAt(p.view, clientPoint(p.view, {1, 1}));
    Layer* a = p.layer("A");
    ASSERT_EQ(bar->shownLayer(), a);
    // Selects all the text so the typed "2.5" replaces the current 0.5 instead of being added to
    // it.
    QLineEdit* xEdit = bar->valuePanel()->edit(CSetValue::kXEdit);
    xEdit->setFocus();
    xEdit->selectAll();
    QTest::keyClicks(xEdit, QStringLiteral("2.5"));
    QTest::keyClick(xEdit, Qt::Key_Return);
    p.view->finishRendering();
    EXPECT_FLOAT_EQ(a->x, 2.5f);
    EXPECT_EQ(p.doc->undoStack()->undoText(), QStringLiteral("修改图层数值"));
    p.h->frame()->onCommand(cmd::Undo);
    EXPECT_FLOAT_EQ(a->x, 0.5f);
    EXPECT_EQ(xEdit->text().toFloat(), 0.5f);
    p.h->frame()->onCommand(cmd::Redo);

    // Quitting asks for the changed project; Cancel keeps the program open.
    p.h->prompter.answerYesNoCancel(Prompter::Answer::Cancel);
    p.h->frame()->onCommand(cmd::Exit);
    settle();
    ASSERT_EQ(p.h->prompter.questions().size(), 1);
    EXPECT_EQ(p.h->prompter.questions().first(), QStringLiteral("是否保存对 demo.vmx 的更改？"));
    EXPECT_EQ(p.h->windowCount(), 1);
    // Two undos remove the value change and the visibility change, which returns the document to
    // its saved state.
    p.h->frame()->onCommand(cmd::Undo);
    p.h->frame()->onCommand(cmd::Undo);
    EXPECT_EQ(p.doc->changed, 0);
}

TEST(UndoByHand, ImportIsAStepAndClosingAsks)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    solidImage(20, 10, 0xFF20A040).save(png);
    // Started without a file, the harness shows one new, untitled project.
    AppHarness h;
    CVemoDoc* doc = h.docs()->documents().first();
    h.prompter.answerOpen({png});
    h.frame()->onCommand(cmd::Import);
    settle();
    ASSERT_EQ(doc->topLayerCount(), 1);
    EXPECT_EQ(doc->changed, 1);
    // "[*]" is Qt's placeholder for the modified marker, shown because isWindowModified is true.
    EXPECT_EQ(h.frame()->mdiArea()->subWindowList().first()->windowTitle(), QStringLiteral("新项目[*]"));
    EXPECT_TRUE(h.frame()->mdiArea()->subWindowList().first()->isWindowModified());

    h.prompter.answerYesNoCancel(Prompter::Answer::Cancel);
    h.frame()->mdiArea()->subWindowList().first()->close();
    settle();
    // Closing a changed window asks exactly once; Cancel keeps the window.
    EXPECT_EQ(h.prompter.questions(), QStringList{QStringLiteral("是否保存对 新项目 的更改？")});
    EXPECT_EQ(h.windowCount(), 1);

    // Undoing the import leaves no layers and returns changed to 0, because the new project had
    // never been modified.
    h.frame()->onCommand(cmd::Undo);
    EXPECT_EQ(doc->firstLayer, nullptr);
    EXPECT_EQ(doc->changed, 0);
    h.frame()->onCommand(cmd::Redo);
    EXPECT_EQ(doc->topLayerCount(), 1);
}

TEST(UndoByHand, DeleteLeavesTreePanelAndViewAgreeing)
{
    Program p;
    CResourceTree* bar = p.h->frame()->resourceTree();
    clickAt(p.view, clientPoint(p.view, {1, 1}));
    Layer* a = p.layer("A");
    ASSERT_EQ(bar->shownLayer(), a);
    EXPECT_EQ(CMyTree::layerOf(bar->tree()->currentItem()), a);
    keys(p.view, Qt::Key_Delete);
    // Nothing is selected anywhere.
    EXPECT_EQ(p.view->currentLayer, nullptr);
    EXPECT_EQ(bar->shownLayer(), nullptr);
    EXPECT_TRUE(bar->tree()->selectedItems().isEmpty());
    // With no layer shown, the value panel is hidden inside the resource bar.
    EXPECT_FALSE(bar->valuePanel()->isVisibleTo(bar));

    // Undo brings the layer back; selecting it shows its values.
    keys(p.view, Qt::Key_Z, Qt::ControlModifier);
    clickAt(p.view, clientPoint(p.view, {1, 1}));
    EXPECT_EQ(p.view->currentLayer, a);
    EXPECT_EQ(bar->shownLayer(), a);
    EXPECT_EQ(CMyTree::layerOf(bar->tree()->currentItem()), a);
    EXPECT_FLOAT_EQ(bar->valuePanel()->width, 2.0f);

    // A rebuild (the view announcing itself again, as after a dialog)
    // keeps the selection on all three.
    Q_EMIT p.view->viewActivated(p.view);
    EXPECT_EQ(bar->shownLayer(), a);
    EXPECT_EQ(CMyTree::layerOf(bar->tree()->currentItem()), a);
    EXPECT_TRUE(bar->valuePanel()->isVisibleTo(bar));

    // Undoing the layer's import-like arrival (here: redo of the delete)
    // while it is selected drops it everywhere.
    keys(p.view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(p.view->currentLayer, nullptr);
    EXPECT_EQ(bar->shownLayer(), nullptr);
    EXPECT_EQ(bar->tree()->itemOf(a), nullptr);
}

TEST(SaveAs, WritesANewFileTakesItsNameAndLeavesTheOldOne)
{
    Program p;
    // Reads the file before any edit, so the test can show that Save As leaves it untouched.
    const QByteArray original = [&] {
        QFile f(p.path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    clickAt(p.view, clientPoint(p.view, {1, 1}));
    keys(p.view, Qt::Key_Delete);
    const QString other = p.dir.filePath(QStringLiteral("copy.vmx"));
    p.h->prompter.answerSave(other);
    // Ctrl+Shift+S is Save As; the scripted answer gives it the new path.
    keys(p.view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(p.h->prompter.count(ScriptedPrompter::Kind::Save), 1);
    EXPECT_EQ(layersIn(other), 1);
    QFile f(p.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    EXPECT_EQ(p.h->docs()->titleOf(p.doc), QStringLiteral("copy.vmx"));
    EXPECT_EQ(p.h->docs()->pathOf(p.doc), other);
    // The new path heads the recent-file list, and the document now carries the new file's title
    // and path.
    EXPECT_EQ(p.h->docs()->recentFiles().first(), other);
    EXPECT_EQ(p.doc->changed, 0);
    EXPECT_EQ(p.item(cmd::SaveAs)->text(), QStringLiteral("另存为(&A)...\tCtrl+Shift+S"));
    // The frame names the project once.
    EXPECT_EQ(p.h->frame()->windowTitle().count(QStringLiteral("copy.vmx")), 1);
}

TEST(FailedOpens, RefusedOpensNoWindowPartialIsMarkedAndNeverOverwritten)
{
    QSettings().remove(QStringLiteral("Recent File List"));
    QTemporaryDir dir;
    const QString good = writeTwoLayers(dir.filePath(QStringLiteral("good.vmx")));
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();

    const QString wrong = dir.filePath(QStringLiteral("wrong.vmx"));
    QByteArray wrongBytes = bytes;
    // Overwriting byte 4 makes a file the program must refuse with the unsupported-version message
    // checked below.
    wrongBytes[4] = '9';
    QFile w(wrong);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    w.write(wrongBytes);
    w.close();
    const QString cut = dir.filePath(QStringLiteral("cut.vmx"));
    QFile c(cut);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    // Drops the last 40 bytes; the test expects such a file to open with at least one layer and be
    // marked incomplete.
    c.write(bytes.left(bytes.size() - 40));
    c.close();

    AppHarness h;
    // Closes the startup project so the refused open can be shown to leave zero windows.
    h.frame()->onCommand(cmd::Close);
    settle();
    EXPECT_EQ(h.docs()->openDocument(wrong), nullptr);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("文件打开错误，不支持的版本！\n文件：%1").arg(wrong));
    EXPECT_EQ(h.windowCount(), 0);

    CVemoDoc* partial = h.docs()->openDocument(cut);
    ASSERT_NE(partial, nullptr);
    const int kept = partial->topLayerCount();
    EXPECT_GE(kept, 1);
    EXPECT_EQ(h.docs()->titleOf(partial), QStringLiteral("cut.vmx（不完整）"));
    // An incomplete file is not added to the recent-file list.
    EXPECT_TRUE(h.docs()->recentFiles().isEmpty());

    // Its first save asks for a name; refusing to give one writes nothing.
    h.frame()->onCommand(cmd::Save);
    EXPECT_EQ(h.prompter.count(ScriptedPrompter::Kind::Save), 1);
    QFile again(cut);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), bytes.left(bytes.size() - 40));
    const QString mended = dir.filePath(QStringLiteral("mended.vmx"));
    h.prompter.answerSave(mended);
    // With a name scripted, the save writes the layers that were kept, renames the document, and
    // lists only the new file as recent.
    h.frame()->onCommand(cmd::Save);
    EXPECT_EQ(layersIn(mended), kept);
    EXPECT_EQ(h.docs()->titleOf(partial), QStringLiteral("mended.vmx"));
    EXPECT_EQ(h.docs()->recentFiles(), QStringList{mended});

    ASSERT_NE(h.docs()->openDocument(good), nullptr);
    // Opening good puts it at the front of the recent list, ahead of mended.
    EXPECT_EQ(h.docs()->recentFiles(), (QStringList{good, mended}));
    QSettings().remove(QStringLiteral("Recent File List"));
}

TEST(Windows, TheWindowMenuListsProjectsAndCascadeKeepsThemLarge)
{
    AppHarness h;
    h.frame()->resize(1200, 800);
    // Two New commands plus the startup project make three windows.
    h.frame()->onCommand(cmd::New);
    h.frame()->onCommand(cmd::New);
    settle();
    ASSERT_EQ(h.windowCount(), 3);
    // Takes the Window menu as the parent of the Cascade action.
    QMenu* windowMenu = qobject_cast<QMenu*>(h.frame()->commands()->actions(cmd::Cascade).first()->parent());
    ASSERT_NE(windowMenu, nullptr);
    // Emitting aboutToShow makes the menu list one checkable entry per window; the last window
    // opened is the current one and is checked.
    Q_EMIT windowMenu->aboutToShow();
    QList<QAction*> listed;
    for (QAction* a : windowMenu->actions())
        if (a->isCheckable())
            listed << a;
    ASSERT_EQ(listed.size(), 3);
    EXPECT_TRUE(listed.last()->isChecked());
    EXPECT_FALSE(listed.first()->isChecked());
    listed.first()->trigger();
    settle();
    EXPECT_EQ(h.frame()->mdiArea()->currentSubWindow(), h.frame()->mdiArea()->subWindowList().first());
    // Shown again, the list is not doubled.
    Q_EMIT windowMenu->aboutToShow();
    int checkable = 0;
    for (QAction* a : windowMenu->actions())
        checkable += a->isCheckable();
    EXPECT_EQ(checkable, 3);

    h.frame()->onCommand(cmd::Cascade);
    const QSize area = h.frame()->mdiArea()->viewport()->size();
    // After Cascade, every window must be at least half the viewport's width and half its height.
    for (QMdiSubWindow* w : h.frame()->mdiArea()->subWindowList()) {
        EXPECT_GE(w->width(), area.width() / 2);
        EXPECT_GE(w->height(), area.height() / 2);
    }
}
