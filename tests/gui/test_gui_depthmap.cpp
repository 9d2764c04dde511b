// The depth map commands of the view on the current layer.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QUndoStack>

#include "ui/commandids.h"
#include "app/commandtable.h"
#include "app/mainframe.h"
#include "fixtures.h"
#include "guiharness.h"
#include "model/depthmap.h"
#include "view/depthmapcommands.h"

namespace {

QRgb shownAt(CVemoView& view, QPoint p)
{
    return view.viewport()->grab().toImage().pixel(p);
}

TEST(DepthMapCommands, MapFromFileShownOverThePictureAndRemoved)
{
    QTemporaryDir dir;
    QImage white(8, 8, QImage::Format_Grayscale8);
    white.fill(255);
    const QString mapPath = dir.filePath("map.png");
    ASSERT_TRUE(white.save(mapPath));

    ViewHarness h;
    Layer* layer = addTop(h.doc, "photo", {0, 0, 6, 9}, solidImage(60, 90, 0xFFFF0000u));
    h.relayout();
    h.view->setCurrentLayer(layer);
    const QPoint inside = h.toClient({3, 4.5});
    EXPECT_EQ(shownAt(*h.view, inside), 0xFFFF0000u);

    h.prompter.answerOpen({mapPath});
    h.command(cmd::DepthMapFromFile);
    ASSERT_FALSE(layer->depthMap.isNull());
    EXPECT_EQ(layer->depthMap.near, depthmap::kDefaultNear);
    EXPECT_EQ(layer->depthMap.far, depthmap::kDefaultFar);
    EXPECT_EQ(h.doc.changed, 1);

    // Shown over the picture: the white map lightens the red layer; again, hidden.
    h.command(cmd::DepthMapShow);
    const QRgb shown = shownAt(*h.view, inside);
    EXPECT_EQ(qRed(shown), 255);
    EXPECT_GT(qGreen(shown), 150);
    h.command(cmd::DepthMapShow);
    EXPECT_EQ(shownAt(*h.view, inside), 0xFFFF0000u);

    // A new picture keeps the depths the map had.
    layer->depthMap.near = 7;
    h.prompter.answerOpen({mapPath});
    h.command(cmd::DepthMapFromFile);
    EXPECT_EQ(layer->depthMap.near, 7);

    h.command(cmd::DepthMapRemove);
    EXPECT_TRUE(layer->depthMap.isNull());
    // Both steps undo and redo.
    h.doc.undoStack()->undo();
    EXPECT_FALSE(layer->depthMap.isNull());
    h.doc.undoStack()->redo();
    EXPECT_TRUE(layer->depthMap.isNull());
    h.command(cmd::DepthMapRemove);
    EXPECT_EQ(h.prompter.lastMessage(), QString::fromUtf8(depthmapcommands::kNoMap));
    EXPECT_EQ(h.prompter.unexpected(), 0);
}

TEST(DepthMapCommands, RefusalsChangeNothing)
{
    QTemporaryDir dir;
    const QString notAPicture = dir.filePath("map.png");
    {
        QFile f(notAPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    ViewHarness h;
    Layer* layer = addTop(h.doc, "photo", {0, 0, 6, 9}, solidImage(60, 90, 0xFFFF0000u));
    h.relayout();

    h.command(cmd::DepthMapFromFile);   // nothing selected
    EXPECT_EQ(h.prompter.lastMessage(), QString::fromUtf8(depthmapcommands::kNoLayer));

    h.view->setCurrentLayer(layer);
    h.prompter.answerOpen({notAPicture});
    h.command(cmd::DepthMapFromFile);
    EXPECT_EQ(h.prompter.lastMessage(), QString::fromUtf8(depthmapcommands::kUnreadable));
    h.prompter.answerOpen({});   // cancelled
    h.command(cmd::DepthMapFromFile);
    EXPECT_TRUE(layer->depthMap.isNull());
    EXPECT_EQ(h.doc.changed, 0);
}

TEST(DepthMapCommands, TheEditMenuHoldsThem)
{
    AppHarness h;
    ASSERT_TRUE(h.started);
    QMenu* depthMaps = nullptr;
    for (QAction* a : h.frame()->commands()->menus(CommandTable::ProjectMenu).at(1)->actions())
        if (a->menu() && a->text() == QStringLiteral("深度图"))
            depthMaps = a->menu();
    ASSERT_NE(depthMaps, nullptr);
    QList<int> ids;
    for (QAction* a : depthMaps->actions())
        if (!a->isSeparator())
            ids << a->data().toInt();
    EXPECT_EQ(ids, (QList<int>{cmd::DepthMapFromFile, cmd::DepthMapRemove, cmd::DepthMapShow}));
}

} // namespace
