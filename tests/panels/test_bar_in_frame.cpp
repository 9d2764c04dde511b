// The layer bar inside the program: it follows the active project window
// among several, and empties when the window it shows is closed.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "app/commandtable.h"
#include "app/documentmanager.h"
#include "app/mainframe.h"
#include "fixtures.h"
#include "guiharness.h"
#include "model/projectfile.h"
#include "panels/mytree.h"
#include "panels/raster.h"
#include "panels/resourcetree.h"
#include "panels/setvalue.h"

namespace {

// Builds a document with one 4x4 grey top-level layer per name, all at {0, 0, 1, 1}, and saves it.
// A failed save is reported through EXPECT_TRUE, but the path is still returned.
QString writeProject(const QTemporaryDir& dir, const QString& name, const QStringList& layers, float lpi)
{
    CVemoDoc doc;
    doc.lpi = lpi;
    for (const QString& l : layers)
        addTop(doc, l, {0, 0, 1, 1}, solidImage(4, 4, 0xFF808080));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(saveProject(doc, path).ok);
    return path;
}

QMdiSubWindow* windowOf(CVemoView* view)
{
    // Climbs the parent chain because the view may sit below other widgets inside its sub-window;
    // null means the view is in no sub-window.
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

QStringList layerLabels(CMyTree* tree)
{
    QStringList labels;
    // Only the project item's direct children are read, so sub-layers are left out; with no
    // project item the list is empty.
    if (QTreeWidgetItem* root = tree->projectItem())
        for (int i = 0; i < root->childCount(); ++i)
            labels << root->child(i)->text(0);
    return labels;
}

} // namespace

TEST(BarInFrame, FollowsTheActiveProjectWindow)
{
    QTemporaryDir dir;
    // The two projects get different LPI values, 40 and 50, so the grating panel's LPI field shows
    // which project the bar follows.
    const QString first = writeProject(dir, "first.vmx", {"a1", "a2"}, 40);
    const QString second = writeProject(dir, "second.vmx", {"b1"}, 50);
    AppHarness h;
    CResourceTree* bar = h.frame()->resourceTree();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(h.frame()->layerBar()->widget(), bar);
    CVemoDoc* one = h.docs()->openDocument(first);
    CVemoDoc* two = h.docs()->openDocument(second);
    ASSERT_TRUE(one && two);
    settle();
    CVemoView* viewOne = h.docs()->firstView(one);
    CVemoView* viewTwo = h.docs()->firstView(two);

    // The project opened last is expected to be active after settle(), so the bar shows it.
    EXPECT_EQ(bar->shownView(), viewTwo);
    EXPECT_EQ(bar->tree()->projectItem()->text(0), two->projectName);
    EXPECT_EQ(layerLabels(bar->tree()), QStringList{"b1"});
    EXPECT_EQ(bar->gratingPanel()->edit(CRaster::kLpiEdit)->text(), QStringLiteral("50"));

    h.frame()->mdiArea()->setActiveSubWindow(windowOf(viewOne));
    settle();
    EXPECT_EQ(bar->shownView(), viewOne);
    EXPECT_EQ(layerLabels(bar->tree()), (QStringList{"a1", "a2"}));
    EXPECT_EQ(bar->gratingPanel()->edit(CRaster::kLpiEdit)->text(), QStringLiteral("40"));

    // Closing a window the bar does not show leaves it alone.
    windowOf(viewTwo)->close();
    settle();
    EXPECT_EQ(bar->shownView(), viewOne);
    EXPECT_EQ(layerLabels(bar->tree()), (QStringList{"a1", "a2"}));

    // Closing the shown one: the bar lets go of it and shows what is left.
    QPointer<CVemoView> gone = viewOne;
    windowOf(viewOne)->close();
    settle();
    ASSERT_TRUE(gone.isNull());
    CVemoView* left = h.frame()->activeView();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(bar->shownView(), left);
    EXPECT_EQ(bar->tree()->projectItem()->text(0), left->document()->projectName);

    // The last window closed: nothing shown, the grating panel at rest.
    windowOf(left)->close();
    settle();
    EXPECT_EQ(h.windowCount(), 0);
    EXPECT_EQ(bar->shownView(), nullptr);
    EXPECT_EQ(bar->tree()->topLevelItemCount(), 0);
    QStringList texts;
    // With no window left, every grating field is expected to be disabled and to show 0, except
    // the scale, which shows 100.
    for (int id : {CRaster::kLpiEdit, CRaster::kWidthEdit, CRaster::kHeightEdit, CRaster::kScaleEdit}) {
        texts << bar->gratingPanel()->edit(id)->text();
        // Nothing there to change: the fields cannot be typed into.
        EXPECT_FALSE(bar->gratingPanel()->edit(id)->isEnabledTo(h.frame())) << id;
    }
    EXPECT_EQ(texts, (QStringList{"0", "0", "0", "100"}));
}

TEST(BarInFrame, RightPressOnThePanelsOpensNoContextMenu)
{
    AppHarness h;
    settle();
    CResourceTree* bar = h.frame()->resourceTree();
    QMenu* menu = h.frame()->commands()->contextMenu();
    // Only presses are sent. The two panel widgets must keep the frame's context menu shut, while
    // the tree's viewport opens it.
    QTest::mousePress(bar->gratingPanel()->edit(CRaster::kLpiEdit), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(menu->isVisible());
    QTest::mousePress(bar->gratingPanel()->unitList(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(menu->isVisible());
    QTest::mousePress(bar->tree()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(menu->isVisible());
    // Hidden so the open menu does not outlast the test.
    menu->hide();
}

TEST(BarInFrame, ResizingTheFrameLaysTheBarOutAgain)
{
    AppHarness h;
    settle();
    CResourceTree* bar = h.frame()->resourceTree();
    QList<int> heights;
    for (QSize size : {QSize(1000, 700), QSize(900, 900)}) {
        h.frame()->resize(size);
        settle();
        // The bar is 189 wide; the tree fills what the panel leaves, less 11.
        EXPECT_EQ(bar->width(), 189);
        // The tree ends 11 pixels above the panel's top: 10 above the tree plus a one-pixel gap
        // below it, as the bar's own layout test shows.
        EXPECT_EQ(bar->tree()->height(), bar->height() - bar->gratingPanel()->geometry().height() - 11);
        EXPECT_EQ(bar->valuePanel()->geometry(), bar->gratingPanel()->geometry());
        // bottom() is top + height - 1, so the panel reaches the bar's last row.
        EXPECT_EQ(bar->gratingPanel()->geometry().bottom(), bar->height() - 1);
        heights << bar->height();
    }
    // The frame grows 200 pixels in height and the bar follows by exactly that, while its width
    // stays 189.
    EXPECT_EQ(heights[1] - heights[0], 200);
}
