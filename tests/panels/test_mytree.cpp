// The layer tree on the real widget: what it shows, check boxes, names,
// selections and reordering by dragging.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "barharness.h"
#include "fixtures.h"
#include "panels/layerorder.h"

namespace {

// These are opaque ARGB colours. A and C are red and B is blue, so a pixel inside A reads red only
// while A is drawn.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;

// Three top-level layers; B holds two sub-layers.
struct TreeTest : ::testing::Test {
    BarHarness h;
    Layer* a = nullptr;
    Layer* b = nullptr;
    Layer* c = nullptr;
    Layer* b1 = nullptr;
    Layer* b2 = nullptr;

    // B's sub-layers are added before C so the top-level order is A, B, C. announce() comes last
    // so the tree is built from the finished document.
    void SetUp() override
    {
        // Rectangles are x, y, width, height in inches, as the value panel tests show; A covers 0
        // to 1 inch on both axes.
        a = addTop(h.doc(), "A", {0, 0, 1, 1}, solidImage(8, 8, kRed));
        b = addTop(h.doc(), "B", {1, 1, 2, 2}, solidImage(8, 8, kBlue));
        b1 = addSub(b, "b1", {1, 1, 1, 1});
        b2 = addSub(b, "b2", {2, 2, 1, 1});
        c = addTop(h.doc(), "C", {3, 3, 1, 1}, solidImage(8, 8, kRed));
        h.announce();
    }
};

} // namespace

TEST_F(TreeTest, ShowsTheProjectWithItsLayersAndTheirVisibility)
{
    b1->visible = 0;
    // The tree is rebuilt after the change so b1's box can reflect the new visibility.
    h.announce();
    // Labels are indented two spaces per level below the project.
    EXPECT_EQ(h.treeLabels(), (QStringList{"测试项目", "  A", "  B", "    b1", "    b2", "  C"}));
    QTreeWidgetItem* project = h.tree()->projectItem();
    EXPECT_EQ(CMyTree::layerOf(project), nullptr);
    EXPECT_EQ(project->checkState(0), Qt::Checked);
    EXPECT_FALSE(project->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(CMyTree::layerOf(h.item(b1)), b1);
    EXPECT_EQ(h.item(b1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(h.item(b2)->checkState(0), Qt::Checked);
    EXPECT_TRUE(h.item(b)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(project->isExpanded());
    EXPECT_TRUE(h.item(b)->isExpanded());
    EXPECT_TRUE(h.tree()->selectedItems().isEmpty());
    EXPECT_EQ(h.tree()->palette().color(QPalette::Base), QColor(128, 128, 255));
}

TEST_F(TreeTest, CheckBoxClickHidesTheLayerAndRecomposesWithoutSelecting)
{
    h.vh.relayout();
    // At 72 pixels per inch and zoom 1, pixel (36, 36) is half an inch in each way, the middle of
    // A.
    auto pixelOverA = [this] { return h.view()->composite.pixel(36, 36); };
    ASSERT_EQ(pixelOverA(), kRed);
    QSignalSpy selections(h.tree(), &CMyTree::treeSelect);

    // A click on the box flips visible, starts a new render and sends no treeSelect.
    // finishRendering() must run before the pixel is read again.
    h.click(h.boxPoint(h.item(a)));
    EXPECT_EQ(a->visible, 0);
    EXPECT_EQ(h.item(a)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(h.view()->isRendering());
    h.view()->finishRendering();
    EXPECT_NE(pixelOverA(), kRed);
    EXPECT_EQ(selections.count(), 0);
    EXPECT_TRUE(h.tree()->selectedItems().isEmpty());

    h.click(h.boxPoint(h.item(a)));
    EXPECT_EQ(a->visible, 1);
    h.view()->finishRendering();
    EXPECT_EQ(pixelOverA(), kRed);

    // The project's box belongs to no layer.
    h.click(h.boxPoint(h.tree()->projectItem()));
    // Clicking the project's box is expected to leave every layer's visible flag at 1.
    for (Layer* l : {a, b, b1, b2, c})
        EXPECT_EQ(l->visible, 1);
}

TEST_F(TreeTest, SpaceBarOnABoxKeepsTheLayerInStep)
{
    h.tree()->setCurrentItem(h.item(c));
    // Space on the current item flips its box and writes the change to c->visible too.
    QTest::keyClick(h.tree(), Qt::Key_Space);
    EXPECT_EQ(h.item(c)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(c->visible, 0);
}

TEST_F(TreeTest, MouseSelectionsAreSentAndKeyboardSelectionsAreNot)
{
    QSignalSpy selections(h.tree(), &CMyTree::treeSelect);
    h.tree()->setCurrentItem(h.tree()->projectItem());
    // From the project, Down goes to A, then B, then into B's open list to b1. Keyboard moves
    // change the current item without sending treeSelect.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(h.tree(), Qt::Key_Down);
    EXPECT_EQ(h.tree()->currentItem(), h.item(b1));
    EXPECT_EQ(selections.count(), 0);

    h.click(h.labelPoint(h.item(b2)));
    ASSERT_EQ(selections.count(), 1);
    // A layer item sends its layer and 0; the project item, below, sends null and 1.
    EXPECT_EQ(selections[0][0].value<Layer*>(), b2);
    EXPECT_EQ(selections[0][1].toInt(), 0);

    h.click(h.labelPoint(h.tree()->projectItem()));
    ASSERT_EQ(selections.count(), 2);
    EXPECT_EQ(selections[1][0].value<Layer*>(), nullptr);
    EXPECT_EQ(selections[1][1].toInt(), 1);

    // The bar selecting for the view is not sent back.
    h.tree()->SelectLayerItem(c);
    // SelectLayerItem moved the current item without emitting treeSelect, so the view's own choice
    // is not echoed back.
    EXPECT_EQ(h.tree()->currentItem(), h.item(c));
    EXPECT_EQ(selections.count(), 2);

    // The right button selects nothing.
    h.click(h.labelPoint(h.item(a)), Qt::RightButton);
    EXPECT_EQ(h.tree()->currentItem(), h.item(c));
    EXPECT_EQ(selections.count(), 2);
}

TEST_F(TreeTest, RenamingALayerRenamesItsSubLayersOwner)
{
    h.tree()->setCurrentItem(h.item(b));
    // F2 opens the inline editor as a QLineEdit under the viewport. processEvents() lets the
    // commit and the editor's removal finish before the checks.
    QTest::keyClick(h.tree(), Qt::Key_F2);
    auto* editor = h.tree()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("背景"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();

    EXPECT_EQ(b->name, QStringLiteral("背景"));
    EXPECT_EQ(h.item(b)->text(0), QStringLiteral("背景"));
    // The new name is copied into each sub-layer's ownerName, which SelectLayerItem later uses to
    // find b2 under its owner.
    EXPECT_EQ(b1->ownerName, QStringLiteral("背景"));
    EXPECT_EQ(b2->ownerName, QStringLiteral("背景"));
    EXPECT_EQ(h.doc().changed, 1);
    h.tree()->SelectLayerItem(b2);
    EXPECT_EQ(h.tree()->currentItem(), h.item(b2));

    // A cancelled edit changes nothing.
    h.tree()->setCurrentItem(h.item(a));
    QTest::keyClick(h.tree(), Qt::Key_F2);
    editor = h.tree()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("X"));
    // Escape drops the edit, so the layer keeps its name.
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(a->name, QStringLiteral("A"));
}

TEST_F(TreeTest, TheProjectLabelCannotBeEdited)
{
    h.tree()->setCurrentItem(h.tree()->projectItem());
    QTest::keyClick(h.tree(), Qt::Key_F2);
    // The project item is not editable, so F2 opens no editor.
    EXPECT_EQ(h.tree()->viewport()->findChild<QLineEdit*>(), nullptr);
}

TEST_F(TreeTest, SelectLayerItemLooksUnderTheOwnerByName)
{
    // A sub-layer is looked for under the item named like its owner only.
    b2->ownerName = QStringLiteral("C");
    // With ownerName C, b2 is searched for under C, where it is not, so the current item does not
    // become b2's.
    h.tree()->SelectLayerItem(b2);
    EXPECT_NE(h.tree()->currentItem(), h.item(b2));
    b2->ownerName = QStringLiteral("B");
    h.tree()->SelectLayerItem(b2);
    EXPECT_EQ(h.tree()->currentItem(), h.item(b2));
    // A top-level layer after one whose name is empty is still found.
    h.item(a)->setText(0, QString());
    // Setting the item's text renames the layer too, so A now has an empty name.
    EXPECT_EQ(a->name, QString());
    h.tree()->SelectLayerItem(c);
    EXPECT_EQ(h.tree()->currentItem(), h.item(c));
}

TEST_F(TreeTest, RemoveLayerItem)
{
    // B has sub-layers, so its item stays; b1 and A have none and are removed, leaving four
    // labels.
    h.tree()->RemoveLayerItem(b);
    EXPECT_NE(h.item(b), nullptr) << "a layer with sub-layers keeps its item";
    h.tree()->RemoveLayerItem(b1);
    h.tree()->RemoveLayerItem(a);
    EXPECT_EQ(h.treeLabels(), (QStringList{"测试项目", "  B", "    b2", "  C"}));
    Layer stranger;
    // A layer the tree never showed removes nothing.
    h.tree()->RemoveLayerItem(&stranger);
    EXPECT_EQ(h.treeLabels().size(), 4);
}

// Drops of the last top-level layer C in A, B, C.
struct TopDrop {
    const char* name;
    int target;   // 0 project, 1 A, 3 C itself, -1 empty space
    QStringList order;
    // moved records whether the drop changed the order, started a render and marked the document
    // changed.
    bool moved;
};

class TopDropTest : public TreeTest, public ::testing::WithParamInterface<TopDrop> {};

TEST_P(TopDropTest, DropsTheLastLayer)
{
    const TopDrop& d = GetParam();
    // changed is zeroed and the render from SetUp is finished, so the checks below reflect only
    // this drop.
    h.doc().changed = 0;
    h.view()->finishRendering();
    QPoint to;
    switch (d.target) {
    case 0: to = h.labelPoint(h.tree()->projectItem()); break;
    case 1: to = h.labelPoint(h.item(a)); break;
    // Dropping 30 pixels right of C's label keeps the drop on C's own row.
    case 3: to = h.labelPoint(h.item(c)) + QPoint(30, 0); break;
    default: to = h.emptyPoint(); break;
    }
    h.drag(h.item(c), to);
    EXPECT_EQ(h.order(), d.order);
    EXPECT_EQ(h.view()->isRendering(), d.moved);
    EXPECT_EQ(h.doc().changed, d.moved ? 1 : 0);
    // The tree shows the new order, all lists open.
    QStringList labels;
    for (const QString& n : d.order)
        labels << (n.contains('/') ? QStringLiteral("    ") + n.section('/', 1) : QStringLiteral("  ") + n);
    labels.prepend(QStringLiteral("测试项目"));
    EXPECT_EQ(h.treeLabels(), labels);
    EXPECT_TRUE(h.item(b)->isExpanded());
}

// Dropping C on A puts it after A, and on the project puts it first. On itself or on empty space,
// nothing moves.
INSTANTIATE_TEST_SUITE_P(
    Tree, TopDropTest,
    ::testing::Values(TopDrop{"OntoFirst", 1, {"A", "C", "B", "B/b1", "B/b2"}, true},
                      TopDrop{"OntoProject", 0, {"C", "A", "B", "B/b1", "B/b2"}, true},
                      TopDrop{"OntoItself", 3, {"A", "B", "B/b1", "B/b2", "C"}, false},
                      TopDrop{"OntoEmptySpace", -1, {"A", "B", "B/b1", "B/b2", "C"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeTest, MovingTheLastLayerMakesItsPredecessorTheLast)
{
    // C leaves the end, so the document's lastLayer must become B and B's next must be cleared.
    h.drag(h.item(c), h.labelPoint(h.item(a)));
    EXPECT_EQ(h.doc().lastLayer, b);
    EXPECT_EQ(b->next, nullptr);
    // And a layer dropped after the last one becomes the last.
    h.drag(h.item(a), h.labelPoint(h.item(b)));
    // A dropped on B, now the last layer, goes after it and becomes lastLayer.
    EXPECT_EQ(h.order(), (QStringList{"C", "B", "B/b1", "B/b2", "A"}));
    EXPECT_EQ(h.doc().lastLayer, a);
}

TEST_F(TreeTest, TheFirstLayerMovesOn)
{
    // A leaves the front, so firstLayer must become B.
    h.drag(h.item(a), h.labelPoint(h.item(b)));
    EXPECT_EQ(h.order(), (QStringList{"B", "B/b1", "B/b2", "A", "C"}));
    EXPECT_EQ(h.doc().firstLayer, b);
}

TEST_F(TreeTest, SubLayersStayWithTheirOwner)
{
    Layer* c1 = addSub(c, "c1", {3, 3, 1, 1});
    h.announce();
    const QStringList before = h.order();

    // Onto another owner's sub-layer, another top-level layer, the project.
    for (QPoint to : {h.labelPoint(h.item(c1)), h.labelPoint(h.item(a)), h.labelPoint(h.tree()->projectItem())}) {
        h.drag(h.item(b2), to);
        // Each refused drop leaves the whole order as before.
        EXPECT_EQ(h.order(), before);
    }
    // A top-level layer cannot go among sub-layers.
    h.drag(h.item(a), h.labelPoint(h.item(b1)));
    EXPECT_EQ(h.order(), before);

    // Onto its owner: the first sub-layer.
    h.drag(h.item(b2), h.labelPoint(h.item(b)));
    EXPECT_EQ(h.order(), (QStringList{"A", "B", "B/b2", "B/b1", "C", "C/c1"}));
    EXPECT_EQ(b->firstChild, b2);
    // Onto a sibling: right after it.
    h.drag(h.item(b2), h.labelPoint(h.item(b1)));
    EXPECT_EQ(h.order(), (QStringList{"A", "B", "B/b1", "B/b2", "C", "C/c1"}));
    EXPECT_EQ(b->firstChild, b1);
    // Moving sub-layers never touches the top-level list, so C is still last.
    EXPECT_EQ(h.doc().lastLayer, c);
}

TEST_F(TreeTest, ALayerAloneInItsListStays)
{
    Layer* c1 = addSub(c, "c1", {3, 3, 1, 1});
    h.announce();
    const QStringList before = h.order();
    // c1 is its owner's only sub-layer, so dropping it on its owner leaves everything as it was.
    h.drag(h.item(c1), h.labelPoint(h.item(c)));
    EXPECT_EQ(h.order(), before);

    ViewHarness single;
    Layer* only = addTop(single.doc, "only", {0, 0, 1, 1});
    // The same tree widget is rebuilt for a second document that has just one layer.
    h.tree()->BuildTree(single.view.get());
    // Dropping the only layer on the project would make it first, where it already is. Its links
    // stay empty and no render starts.
    h.drag(h.item(only), h.labelPoint(h.tree()->projectItem()));
    EXPECT_EQ(single.doc.firstLayer, only);
    EXPECT_EQ(single.doc.lastLayer, only);
    EXPECT_EQ(only->prev, nullptr);
    EXPECT_EQ(only->next, nullptr);
    EXPECT_FALSE(single.view->isRendering());
}

TEST_F(TreeTest, TheProjectItemCannotBeMoved)
{
    const QStringList before = h.order();
    // The project item is not dragged; it stays the only top-level item.
    h.drag(h.tree()->projectItem(), h.labelPoint(h.item(c)));
    EXPECT_EQ(h.order(), before);
    EXPECT_EQ(h.tree()->topLevelItemCount(), 1);
}

TEST_F(TreeTest, ARenamedLayerKeepsANameEveryFileCanCarry)
{
    h.tree()->setCurrentItem(h.item(b));
    QTest::keyClick(h.tree(), Qt::Key_F2);
    auto* editor = h.tree()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // These are 200 copies of one character. The layer keeps the first 127, and each sub-layer's
    // ownerName equals the shortened name.
    editor->setText(QString(200, QChar(0x540D)));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();

    EXPECT_EQ(b->name, QString(127, QChar(0x540D)));
    EXPECT_EQ(b1->ownerName, b->name);
    EXPECT_EQ(b2->ownerName, b->name);
}

TEST_F(TreeTest, TickedSubLayersOfATickedOwnerLookLikeAnyOtherAndAreDrawnOverIt)
{
    // The view draws a ticked sub-layer over its ticked owner, so the tree
    // has nothing to excuse: b2 looks like a and is seen over B.
    b2->leftImage = solidImage(8, 8, 0xFF00FF00);
    h.announce();
    h.vh.relayout();
    // 2.5 inches at 72 pixels per inch is pixel 180, the middle of b2's {2, 2, 1, 1} and also
    // inside B.
    auto pixelOverB2 = [this] { return h.view()->composite.pixel(int(2.5 * 72), int(2.5 * 72)); };
    auto looksPlain = [this](const Layer* layer) {
        const QTreeWidgetItem* item = h.item(layer);
        // Plain means no tooltip and the same text colour as A's item.
        return item->toolTip(0).isEmpty() && item->foreground(0) == h.item(a)->foreground(0);
    };
    EXPECT_TRUE(looksPlain(b2));
    EXPECT_EQ(pixelOverB2(), 0xFF00FF00u);

    // Unticking the owner and ticking it again with the mouse changes neither.
    for (int visible : {0, 1}) {
        // The first pass unticks B and the second ticks it again. In both states b1 and b2 look
        // plain and the green pixel stays.
        h.click(h.boxPoint(h.item(b)));
        ASSERT_EQ(b->visible, visible);
        h.view()->finishRendering();
        EXPECT_TRUE(looksPlain(b2));
        EXPECT_TRUE(looksPlain(b1));
        EXPECT_EQ(pixelOverB2(), 0xFF00FF00u);
    }
}

TEST_F(TreeTest, ASubLayerOverItsTickedOwnerCarriesItsBudgetMarkLikeAnyOther)
{
    // Depth 20 on the 6-inch canvas moves 2.4 lenticules per step at the usual print.
    b2->leftImage = solidImage(8, 8, 0xFF00FF00);
    // Depth 20 is what earns b2 the mark checked below.
    b2->depth = 20;
    h.announce();
    auto marked = [this] {
        const QTreeWidgetItem* item = h.item(b2);
        // Marked means an icon, a tooltip naming b2 in quotes, and the text colour (170, 0, 0).
        return !item->icon(0).isNull() && item->toolTip(0).contains(QString::fromUtf8("“b2”每帧移动"))
            && item->foreground(0).color() == QColor(170, 0, 0);
    };
    EXPECT_TRUE(marked()) << h.item(b2)->toolTip(0).toStdString();
    for (int visible : {0, 1}) {
        // The mark is expected to stay whether B is ticked or not.
        h.click(h.boxPoint(h.item(b)));
        ASSERT_EQ(b->visible, visible);
        EXPECT_TRUE(marked());
    }
}

TEST_F(TreeTest, AViewClickOnASubLayerOverItsOwnerSelectsItsItem)
{
    // relayout() sizes the view so toClient() maps inches onto its viewport.
    h.vh.relayout();
    // b2 lies over the lower right quarter of B, which is ticked.
    QTest::mouseClick(h.view()->viewport(), Qt::LeftButton, Qt::NoModifier, h.vh.toClient({2.5, 2.5}));
    // The view's current layer and the tree's current item both become b2, the topmost layer under
    // the point.
    EXPECT_EQ(h.view()->currentLayer, b2);
    EXPECT_EQ(h.tree()->currentItem(), h.item(b2));
    // B's own area away from its sub-layers still selects B.
    QTest::mouseClick(h.view()->viewport(), Qt::LeftButton, Qt::NoModifier, h.vh.toClient({2.5, 1.5}));
    // At (2.5, 1.5) only B lies under the point: b1 spans 1 to 2 inches across, and b2 starts 2
    // inches down.
    EXPECT_EQ(h.view()->currentLayer, b);
    EXPECT_EQ(h.tree()->currentItem(), h.item(b));
}

// restack works on the document alone, without a tree.
TEST(LayerOrder, RestackMovesASubLayerAmongItsSiblingsOnly)
{
    CVemoDoc doc;
    Layer* owner = addTop(doc, "owner", {0, 0, 1, 1});
    Layer* s1 = addSub(owner, "s1", {0, 0, 1, 1});
    Layer* s2 = addSub(owner, "s2", {0, 0, 1, 1});
    Layer* s3 = addSub(owner, "s3", {0, 0, 1, 1});
    Layer* other = addTop(doc, "other", {0, 0, 1, 1});
    auto subs = [&] {
        QStringList names;
        for (Layer* l = owner->firstChild; l; l = l->next)
            names << l->name;
        return names;
    };
    // ToFront moves s1 to the end of its sibling list and returns true because the order changed.
    EXPECT_TRUE(layerorder::restack(doc, s1, layerorder::Restack::ToFront));
    EXPECT_EQ(subs(), (QStringList{"s2", "s3", "s1"}));
    EXPECT_FALSE(layerorder::restack(doc, s1, layerorder::Restack::Forward));   // already in front
    // ToBack returns s1 to the head of the list, and owner->firstChild with it.
    EXPECT_TRUE(layerorder::restack(doc, s1, layerorder::Restack::ToBack));
    EXPECT_EQ(subs(), (QStringList{"s1", "s2", "s3"}));
    EXPECT_EQ(owner->firstChild, s1);
    // Backward swaps s3 with the sibling before it, so s1, s2, s3 becomes s1, s3, s2.
    EXPECT_TRUE(layerorder::restack(doc, s3, layerorder::Restack::Backward));
    EXPECT_EQ(subs(), (QStringList{"s1", "s3", "s2"}));
    // The top-level list is left alone.
    EXPECT_EQ(doc.firstLayer, owner);
    EXPECT_EQ(doc.lastLayer, other);
    // s2 is now the last sub-layer, so its next link is cleared.
    EXPECT_EQ(s2->next, nullptr);
}
