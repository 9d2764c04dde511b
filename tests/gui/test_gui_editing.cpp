// Editing in the whole window with real key and mouse events: imports that
// show what they did, the drawing-order commands, editing keys wherever the
// focus is, one selection for view, tree and panel, and one drop rule.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include "ui/commandids.h"
#include "ui/prompter.h"
#include "app/documentmanager.h"
#include "app/mainframe.h"
#include "fixtures.h"
#include "guiharness.h"
#include "model/projectfile.h"
#include "panels/mytree.h"
#include "panels/resourcetree.h"
#include "panels/setvalue.h"

namespace {

// The program with one project window whose layers are named in list order.
struct Window {
    AppHarness h;
    CVemoView* view = nullptr;
    CVemoDoc* doc = nullptr;

    // Adds one 8x8 grey top layer for each name, each 1 inch square, stepping x by 1.5 inches (0,
    // 1.5, 3 for three names), so no two layers overlap and a canvas click hits at most one. It
    // then lays out, recomposes and finishes rendering the canvas, and emits viewActivated before
    // settling, so the tree and value panel start from the window as built.
    explicit Window(const QStringList& names = {})
    {
        view = h.frame()->activeView();
        doc = view->document();
        float x = 0;
        for (const QString& n : names) {
            addTop(*doc, n, {x, 0, 1, 1}, solidImage(8, 8, 0xFF808080));
            x += 1.5f;
        }
        h.frame()->activateWindow();
        view->LayoutCanvas(true);
        view->Recompose();
        view->finishRendering();
        Q_EMIT view->viewActivated(view);
        settle();
    }

    CMyTree* tree() const { return h.frame()->resourceTree()->tree(); }
    CSetValue* values() const { return h.frame()->resourceTree()->valuePanel(); }

    // Walks the document's linked list from firstLayer through next, so only top-level names
    // appear, in list order; sub-layers hang off firstChild and are not listed.
    QStringList order() const
    {
        QStringList names;
        for (Layer* l = doc->firstLayer; l; l = l->next)
            names << l->name;
        return names;
    }
    // Returns the first top-level layer with that name, or nullptr; the tests give every layer a
    // unique name.
    Layer* layer(const QString& name) const
    {
        for (Layer* l = doc->firstLayer; l; l = l->next)
            if (l->name == name)
                return l;
        return nullptr;
    }
    // Clicks in the vertical middle of the item's row, 10 pixels in from its right edge. A failed
    // ASSERT here returns only from this helper, so the calling test goes on with whatever
    // follows.
    void clickTree(const Layer* l)
    {
        QTreeWidgetItem* item = tree()->itemOf(l);
        ASSERT_NE(item, nullptr);
        const QRect r = tree()->visualItemRect(item);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 10, r.center().y()));
        settle();
    }
    // Inches to viewport pixels: 72 pixels per inch times zoom, plus the view's origin. For
    // example, zoom 1 and origin (10, 20) put (0.5, 0.5) at (46, 56).
    QPoint canvasPoint(QPointF inches) const
    {
        const double u = 72.0 * view->zoom;
        return QPoint(int(inches.x() * u) + view->originX, int(inches.y() * u) + view->originY);
    }
    void clickCanvas(QPointF inches)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, canvasPoint(inches));
        view->finishRendering();
        settle();
    }
    // Which widget receives the key matters: the same key is a project command on the tree or
    // view, but belongs to a line edit while text is typed there.
    void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = {})
    {
        QTest::keyClick(w, k, m);
        view->finishRendering();
        settle();
    }
};

} // namespace

TEST(Import, SelectsTheNewLayerShowsItInTheTreeAndSaysWhereItWent)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("new.jpeg"));
    ASSERT_TRUE(solidImage(40, 30, 0xFF204080).save(photo, "JPEG"));
    Window w({"backdrop"});
    dropOn(w.view->viewport(), {photo});
    w.view->finishRendering();
    settle();
    // The list order is the file's: the new layer goes to its head.
    EXPECT_EQ(w.order(), (QStringList{"new.jpeg", "backdrop"}));
    Layer* imported = w.doc->firstLayer;
    EXPECT_EQ(w.view->currentLayer, imported);
    EXPECT_EQ(w.tree()->currentItem(), w.tree()->itemOf(imported));
    EXPECT_TRUE(w.values()->isVisible());
    // The head of the list is the bottom of the drawing order, since 置于顶层 below moves a layer to
    // the list's end. So the message must name the file and say it went to the bottom.
    const QString said = w.h.frame()->statusBar()->currentMessage();
    EXPECT_TRUE(said.contains(QStringLiteral("new.jpeg")) && said.contains(QStringLiteral("最底层"))) << said.toStdString();
    EXPECT_TRUE(w.h.prompter.messages().isEmpty());
}

TEST(Restack, KeysMoveTheSelectedLayerInItsListAndUndoTakesItBack)
{
    Window w({"A", "B", "C"});
    w.clickTree(w.layer("A"));
    ASSERT_EQ(w.view->currentLayer, w.layer("A"));
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QStringList order;
    };
    // Traced from A, B, C with A selected: Ctrl+Shift+] moves A to the list end (top), Ctrl+[
    // moves it one step toward the head, Ctrl+Shift+[ moves it to the head, and Ctrl+] moves it
    // one step back toward the end.
    const Step steps[] = {
        {Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier, {"B", "C", "A"}},  // 置于顶层
        {Qt::Key_BracketLeft, Qt::ControlModifier, {"B", "A", "C"}},                         // 下移一层
        {Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier, {"A", "B", "C"}},    // 置于底层
        {Qt::Key_BracketRight, Qt::ControlModifier, {"B", "A", "C"}},                        // 上移一层
    };
    for (const Step& s : steps) {
        w.key(w.tree(), s.key, s.mods);
        EXPECT_EQ(w.order(), s.order);
        // The tree shows the new order and keeps the layer selected.
        EXPECT_EQ(CMyTree::layerOf(w.tree()->currentItem()), w.layer("A"));
        // The tree's children under the project item must stand in the same order as the
        // document's list, not only hold the same layers.
        EXPECT_EQ(w.tree()->projectItem()->indexOfChild(w.tree()->itemOf(w.layer("A"))), s.order.indexOf("A"));
    }
    // lastLayer must follow the moves as well, not only the chain of next pointers.
    EXPECT_EQ(w.doc->lastLayer->name, QStringLiteral("C"));
    // Undo takes back only the last move (B, A, C back to A, B, C), and redo applies it again.
    w.key(w.tree(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.order(), (QStringList{"A", "B", "C"}));
    w.key(w.tree(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w.order(), (QStringList{"B", "A", "C"}));
    EXPECT_TRUE(w.h.prompter.messages().isEmpty());

    // Nothing selected: said so, nothing moves.
    w.clickCanvas({0.5, 3});
    w.key(w.view, Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(w.h.prompter.lastMessage(), QStringLiteral("必须先选定一个图层,才能上移一层！"));
    EXPECT_EQ(w.order(), (QStringList{"B", "A", "C"}));
}

TEST(EditKeys, WorkWhereverTheFocusIsButATextBeingEditedKeepsItsUndo)
{
    Window w({"A", "B"});
    // Delete and undo with the tree focused.
    w.clickTree(w.layer("B"));
    // A click can leave the focus on the tree or on its viewport; either one must route Delete to
    // the layer.
    ASSERT_TRUE(w.tree()->hasFocus() || QApplication::focusWidget() == w.tree()->viewport());
    w.key(w.tree(), Qt::Key_Delete);
    EXPECT_EQ(w.order(), QStringList{"A"});
    w.key(w.tree(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.order(), (QStringList{"A", "B"}));

    // A committed value: Ctrl+Z in the field undoes the project's change.
    w.clickTree(w.layer("A"));
    QLineEdit* depth = w.values()->edit(CSetValue::kDepthEdit);
    ASSERT_NE(depth, nullptr);
    depth->setFocus();
    depth->selectAll();
    QTest::keyClicks(depth, "7");
    // Return commits the value, which pushes a change onto the project's undo stack; the following
    // Ctrl+Z in the same field undoes that change and shows 0 again.
    w.key(depth, Qt::Key_Return);
    ASSERT_EQ(w.layer("A")->depth, 7);
    w.key(depth, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.layer("A")->depth, 0);
    EXPECT_EQ(depth->text(), QStringLiteral("0"));

    // While typing, Ctrl+Z is the field's own and the project is untouched.
    const int steps = w.doc->undoStack()->index();
    depth->setFocus();
    QTest::keyClicks(depth, "5");
    const QString typed = depth->text();
    w.key(depth, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(depth->text(), typed);
    EXPECT_EQ(w.doc->undoStack()->index(), steps);
    // Delete inside a field deletes a character, never the layer.
    depth->setText(QStringLiteral("12"));
    depth->setFocus();
    // With the cursor at 0, Delete removes the '1' of "12" and leaves "2", while both layers stay.
    depth->setCursorPosition(0);
    w.key(depth, Qt::Key_Delete);
    EXPECT_EQ(depth->text(), QStringLiteral("2"));
    EXPECT_EQ(w.order(), (QStringList{"A", "B"}));
}

TEST(Selection, AClickOnEmptyCanvasLetsGoInTreeAndPanelToo)
{
    Window w({"A"});
    // (0.5, 0.5) falls inside A, which spans 0 to 1 inch on both axes; (3, 3) below lies outside
    // every layer.
    w.clickCanvas({0.5, 0.5});
    ASSERT_EQ(w.view->currentLayer, w.layer("A"));
    ASSERT_EQ(w.tree()->currentItem(), w.tree()->itemOf(w.layer("A")));
    ASSERT_TRUE(w.values()->isVisible());

    w.clickCanvas({3, 3});
    EXPECT_EQ(w.view->currentLayer, nullptr);
    EXPECT_EQ(w.tree()->currentItem(), nullptr);
    EXPECT_FALSE(w.values()->isVisible());
    w.key(w.view, Qt::Key_Delete);
    EXPECT_EQ(w.h.prompter.lastMessage(), QStringLiteral("没有选定操作图层!"));
    EXPECT_EQ(w.order(), QStringList{"A"});
}

TEST(Drops, OneRuleOnTheFrameAndOnAView)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("p.jpeg"));
    ASSERT_TRUE(solidImage(20, 20, 0xFF102030).save(jpeg, "JPEG"));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    // An empty file whose extension no importer accepts, so its drop must give the
    // unsupported-format message.
    QFile(text).open(QIODevice::WriteOnly);
    Window w;
    struct Target {
        const char* name;
        QWidget* widget;
    };
    int projects = 0;
    // Both targets run the same steps; SCOPED_TRACE labels any failure with the target's name.
    for (const Target& t : {Target{"frame", w.h.frame()}, Target{"view", w.view->viewport()}}) {
        SCOPED_TRACE(t.name);
        w.h.prompter.clear();
        CVemoView* active = w.view;
        const int before = active->document()->topLayerCount();
        dropOn(t.widget, {jpeg});
        active->finishRendering();
        EXPECT_EQ(active->document()->topLayerCount(), before + 1);
        EXPECT_TRUE(w.h.prompter.messages().isEmpty());

        dropOn(t.widget, {text});
        EXPECT_EQ(w.h.prompter.lastMessage(), QStringLiteral("不能导入文件：%1,不支持的文件格式！").arg(text));
        EXPECT_EQ(active->document()->topLayerCount(), before + 1);

        // A dropped project file opens as one more document instead of being imported as a layer,
        // so the number of open documents grows by one.
        CVemoDoc saved;
        addTop(saved, "x", {0, 0, 1, 1}, solidImage(4, 4, 0xFFFFFFFF));
        const QString project = dir.filePath(QStringLiteral("%1.vmx").arg(t.name));
        ASSERT_TRUE(saveProject(saved, project).ok);
        const int open = w.h.docs()->documents().size();
        dropOn(t.widget, {project});
        settle();
        EXPECT_EQ(w.h.docs()->documents().size(), open + 1);
        ++projects;
    }
    // Counts the targets that reached the end of the loop body.
    EXPECT_EQ(projects, 2);
}

TEST(LayerClipboard, CopyInOneProjectPasteInAnotherWithItsSubLayers)
{
    Window w({"A", "B"});
    addSub(w.layer("B"), "b1", {0.2, 0.2, 0.5, 0.5}, solidImage(4, 4, 0xFF00FF00));
    // The sub-layer b1 is added after the window was built, so the view is activated again and
    // events settle before the tree is clicked.
    Q_EMIT w.view->viewActivated(w.view);
    settle();
    w.clickTree(w.layer("B"));
    w.key(w.tree(), Qt::Key_C, Qt::ControlModifier);
    // Later edits of the original do not reach what was copied.
    w.layer("B")->depth = 9;

    CVemoDoc* other = w.h.docs()->newDocument();
    ASSERT_NE(other, nullptr);
    settle();
    CVemoView* otherView = w.h.frame()->activeView();
    ASSERT_EQ(otherView->document(), other);
    w.key(otherView, Qt::Key_V, Qt::ControlModifier);
    otherView->finishRendering();
    ASSERT_EQ(other->topLayerCount(), 1);
    Layer* pasted = other->firstLayer;
    EXPECT_EQ(pasted->name, QStringLiteral("B"));
    // Depth 0 shows the copy was taken at Ctrl+C, before the original's depth became 9.
    EXPECT_EQ(pasted->depth, 0);
    ASSERT_NE(pasted->firstChild, nullptr);
    EXPECT_EQ(pasted->firstChild->name, QStringLiteral("b1"));
    EXPECT_EQ(pasted->firstChild->ownerName, QStringLiteral("B"));
    EXPECT_EQ(otherView->currentLayer, pasted);

    // Pasted again where the name is taken: a copy's name; undo takes it away.
    w.key(otherView, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(other->topLayerCount(), 2);
    // The second paste goes to the list end under a new name, and its sub-layer's ownerName is
    // renamed along with it.
    EXPECT_EQ(other->lastLayer->name, QStringLiteral("B 副本"));
    EXPECT_EQ(other->lastLayer->firstChild->ownerName, QStringLiteral("B 副本"));
    w.key(otherView, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(other->topLayerCount(), 1);
    // Undo in the second project removes only its own paste; the first project keeps both of its
    // layers.
    EXPECT_EQ(w.doc->topLayerCount(), 2);
    EXPECT_TRUE(w.h.prompter.messages().isEmpty());
}

TEST(FileDialogs, StartInTheLastFolderChosenForTheSamePurpose)
{
    QTemporaryDir a, b;
    // The remembered folders live under the "Folders" settings group. It is cleared at the start
    // and at the end so that other runs neither affect this test nor are affected by it.
    QSettings().remove(QStringLiteral("Folders"));
    FileDialogSpec importing;
    importing.folderKey = QStringLiteral("import");
    FileDialogSpec exporting;
    exporting.folderKey = QStringLiteral("export");
    EXPECT_TRUE(startFolder(importing, false).isEmpty());
    // A folder is remembered from the file path chosen, under the spec's folderKey together with
    // the boolean argument, so import and export keep separate folders.
    rememberFolder(importing, false, a.filePath(QStringLiteral("photo.jpg")));
    rememberFolder(exporting, true, b.filePath(QStringLiteral("left.png")));
    EXPECT_EQ(startFolder(importing, false), QFileInfo(a.path()).absoluteFilePath());
    EXPECT_EQ(startFolder(exporting, true), QFileInfo(b.path()).absoluteFilePath());
    // A name with its own folder starts there; a folder gone is forgotten.
    exporting.initialName = a.filePath(QStringLiteral("x.png"));
    EXPECT_EQ(startFolder(exporting, true), QFileInfo(a.path()).absoluteFilePath());
    const QString gone = b.path();
    // Removing the temporary directory deletes the remembered export folder, and a folder that no
    // longer exists yields an empty start folder.
    b.remove();
    exporting.initialName.clear();
    EXPECT_TRUE(startFolder(exporting, true).isEmpty()) << gone.toStdString();
    QSettings().remove(QStringLiteral("Folders"));
}
