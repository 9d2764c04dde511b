// The depth map commands of the view on the current layer.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTemporaryDir>
#include <QUndoStack>

#include "ui/commandids.h"
#include "app/commandtable.h"
#include "app/documentmanager.h"
#include "app/mainframe.h"
#include "fixtures.h"
#include "guiharness.h"
#include "model/depthmap.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "panels/resourcetree.h"
#include "panels/setvalue.h"
#include "stereo/pairalign.h"
#include "tests/stereo/stereoscene.h"
#include "view/depthmapcommands.h"
#include "view/vemoview.h"

namespace {

// Reads what the viewport actually paints, so a map drawn over the picture is included.
QRgb shownAt(CVemoView& view, QPoint p)
{
    return view.viewport()->grab().toImage().pixel(p);
}

TEST(DepthMapCommands, MapFromFileShownOverThePictureAndRemoved)
{
    QTemporaryDir dir;
    // An 8 x 8 all-white greyscale map, saved as a PNG for the open dialog.
    QImage white(8, 8, QImage::Format_Grayscale8);
    white.fill(255);
    const QString mapPath = dir.filePath("map.png");
    ASSERT_TRUE(white.save(mapPath));

    ViewHarness h;
    Layer* layer = addTop(h.doc, "photo", {0, 0, 6, 9}, solidImage(60, 90, 0xFFFF0000u));
    h.relayout();
    h.view->setCurrentLayer(layer);
    // The middle of the 6 x 9-inch layer, in viewport coordinates.
    const QPoint inside = h.toClient({3, 4.5});
    EXPECT_EQ(shownAt(*h.view, inside), 0xFFFF0000u);

    h.prompter.answerOpen({mapPath});
    h.command(cmd::DepthMapFromFile);
    ASSERT_FALSE(layer->depthMap.isNull());
    // As the user's guide has it: a new map starts with white 10 nearer
    // than the layer and black at its depth.
    EXPECT_EQ(layer->depthMap.near, -10);
    EXPECT_EQ(layer->depthMap.far, 0);
    // Loading the map is a change to the project.
    EXPECT_EQ(h.doc.changed, 1);

    // Shown over the picture: the white map lightens the red layer; again, hidden.
    h.command(cmd::DepthMapShow);
    const QRgb shown = shownAt(*h.view, inside);
    // Red stays full while green rises, so the white map lightens the red picture rather than
    // replacing it.
    EXPECT_EQ(qRed(shown), 255);
    EXPECT_GT(qGreen(shown), 150);
    // Running the command a second time hides the map again.
    h.command(cmd::DepthMapShow);
    EXPECT_EQ(shownAt(*h.view, inside), 0xFFFF0000u);

    // A new picture keeps the depths the map had.
    layer->depthMap.near = 7;
    h.prompter.answerOpen({mapPath});
    h.command(cmd::DepthMapFromFile);
    // Loading a new picture replaces the map's image but keeps near at 7.
    EXPECT_EQ(layer->depthMap.near, 7);

    h.command(cmd::DepthMapRemove);
    EXPECT_TRUE(layer->depthMap.isNull());
    // Both steps undo and redo.
    h.doc.undoStack()->undo();
    EXPECT_FALSE(layer->depthMap.isNull());
    h.doc.undoStack()->redo();
    EXPECT_TRUE(layer->depthMap.isNull());
    // Removing again when there is no map is refused with its own message.
    h.command(cmd::DepthMapRemove);
    EXPECT_EQ(h.prompter.lastMessage(), QString::fromUtf8(depthmapcommands::kNoMap));
    // No prompt appeared that lacked a scripted answer.
    EXPECT_EQ(h.prompter.unexpected(), 0);
}

TEST(DepthMapCommands, RefusalsChangeNothing)
{
    QTemporaryDir dir;
    const QString notAPicture = dir.filePath("map.png");
    {
        // Text saved under a .png name, so it cannot be read as a picture.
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
    // No map was ever loaded, so the layer and the project stay unchanged.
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
    // Looks in the second menu of the project menu bar for the submenu with this title.
    for (QAction* a : h.frame()->commands()->menus(CommandTable::ProjectMenu).at(1)->actions())
        if (a->menu() && a->text() == QStringLiteral("深度图"))
            depthMaps = a->menu();
    ASSERT_NE(depthMaps, nullptr);
    QList<int> ids;
    // Ids come from each action's data. Separators carry none and are skipped, so the list keeps
    // menu order.
    for (QAction* a : depthMaps->actions())
        if (!a->isSeparator())
            ids << a->data().toInt();
    EXPECT_EQ(ids, (QList<int>{cmd::DepthMapFromFile, cmd::DepthMapFromPair, cmd::DepthMapLinearRamp,
                               cmd::DepthMapRadialRamp, cmd::DepthMapRemove, cmd::DepthMapShow}));
}

// A project with a stereo pair layer and a single picture, opened in the program.
struct PairProgram {
    QTemporaryDir dir;
    std::unique_ptr<AppHarness> h;
    CVemoDoc* doc = nullptr;
    CVemoView* view = nullptr;
    Layer *pair = nullptr, *single = nullptr;

    PairProgram()
    {
        // Clears the recent-file entries before the program starts and again on teardown, so no
        // run sees another's list.
        QSettings().remove(QStringLiteral("Recent File List"));
        const scene::Pair p = scene::render(scene::objects("pair", 320, 240, 12));
        CVemoDoc d;
        d.canvasWidth = 6.4f;
        // The pair fills the left half of the 6.4-inch canvas: 320 pixels over 3.2 inches is 100
        // pixels per inch.
        addTop(d, "双眼", {0, 0, 3.2, 2.4}, p.left, p.right);
        addTop(d, "单张", {3.2, 0, 3.2, 2.4}, solidImage(32, 24, 0xFF336699u));
        const QString path = dir.filePath(QStringLiteral("pair.vmx"));
        EXPECT_TRUE(saveProject(d, path).ok);
        // Starts the program with the saved project as its argument.
        h = std::make_unique<AppHarness>(QStringList{path});
        doc = h->docs()->documents().first();
        view = h->frame()->activeView();
        for (Layer* l = doc->firstLayer; l; l = l->next)
            (l->rightImage.isNull() ? single : pair) = l;
        settle();
        view->finishRendering();
    }
    ~PairProgram() { QSettings().remove(QStringLiteral("Recent File List")); }

    // A click on the layer's middle in the view.
    void select(const Layer* layer)
    {
        // Viewport pixels per inch are 72 scaled by the zoom. The view origin is then added to the
        // layer's centre.
        const double u = 72.0 * view->zoom;
        const QPoint at(int((layer->x + layer->width / 2) * u) + view->originX,
                        int((layer->y + layer->height / 2) * u) + view->originY);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
        view->finishRendering();
        ASSERT_EQ(view->currentLayer, layer);
    }
    void run(int id)
    {
        // Triggers the first action bound to the id, as a menu click would.
        h->frame()->commands()->actions(id).first()->trigger();
        settle();
        view->finishRendering();
    }
    CSetValue* panel() const { return h->frame()->resourceTree()->valuePanel(); }
};

quint16 levelAt(const DepthMap& map, double fx, double fy)
{
    const QImage& p = map.picture;
    // Fractions are mapped to pixels and clamped to the last column or row, so 1.0 would still
    // read inside. The level is read as a 16-bit value.
    const int x = std::min(p.width() - 1, int(fx * p.width())), y = std::min(p.height() - 1, int(fy * p.height()));
    return reinterpret_cast<const quint16*>(p.constScanLine(y))[x];
}

TEST(DepthMapCommands, FromThePairAndRampsAreStepsTheValuePanelShowsAtOnce)
{
    PairProgram p;
    ASSERT_TRUE(p.h->started);
    ASSERT_TRUE(p.pair && p.single);
    p.select(p.pair);
    // There is no map yet, so the near-depth field is hidden.
    ASSERT_FALSE(p.panel()->edit(CSetValue::kNearEdit)->isVisibleTo(p.panel()));

    p.run(cmd::DepthMapFromPair);
    ASSERT_FALSE(p.pair->depthMap.isNull()) << p.h->prompter.lastMessage().toStdString();
    // 320 pixels 3.2 in wide on a 6.4-inch canvas: a pixel of disparity is
    // 1 / 3.2 of a depth, nearer negative; the scene lies 12 … 35 px apart.
    EXPECT_LE(p.pair->depthMap.near, -11);
    EXPECT_GE(p.pair->depthMap.far, -4);
    EXPECT_EQ(p.doc->undoStack()->count(), 1);
    EXPECT_EQ(p.doc->undoStack()->undoText(), QStringLiteral("从立体对生成深度图"));
    EXPECT_EQ(p.doc->changed, 1);
    // The panel shows the new depths without another click.
    QLineEdit* nearEdit = p.panel()->edit(CSetValue::kNearEdit);
    EXPECT_TRUE(nearEdit->isVisibleTo(p.panel()));
    EXPECT_EQ(nearEdit->text().toInt(), p.pair->depthMap.near);
    EXPECT_EQ(p.panel()->edit(CSetValue::kFarEdit)->text().toInt(), p.pair->depthMap.far);

    // Undo removes the map and hides the field again without another selection.
    p.doc->undoStack()->undo();
    settle();
    EXPECT_TRUE(p.pair->depthMap.isNull());
    EXPECT_FALSE(nearEdit->isVisibleTo(p.panel()));

    // Ramps: white (near) at the top, and in the middle; each one step.
    p.run(cmd::DepthMapLinearRamp);
    ASSERT_FALSE(p.pair->depthMap.isNull());
    EXPECT_EQ(p.pair->depthMap.near, -10);
    EXPECT_EQ(p.pair->depthMap.far, 0);
    // The top row is close to the 16-bit maximum and the last row close to 0.
    EXPECT_GT(levelAt(p.pair->depthMap, 0.5, 0.0), 64000);
    EXPECT_LT(levelAt(p.pair->depthMap, 0.5, 0.999), 1500);
    EXPECT_EQ(nearEdit->text(), QStringLiteral("-10"));
    p.run(cmd::DepthMapRadialRamp);
    EXPECT_GT(levelAt(p.pair->depthMap, 0.5, 0.5), 64000);
    // The corner of the radial ramp is black, at the layer's own depth.
    EXPECT_EQ(levelAt(p.pair->depthMap, 0.0, 0.0), 0);
    EXPECT_EQ(p.doc->undoStack()->count(), 2);
    EXPECT_EQ(p.doc->undoStack()->undoText(), QStringLiteral("径向渐变深度图"));

    // A picture without a partner: said, nothing changed.
    p.select(p.single);
    // The single picture has no partner, so the map is refused and no step is added.
    p.run(cmd::DepthMapFromPair);
    EXPECT_EQ(p.h->prompter.lastMessage(), QString::fromUtf8(stereo::kNotAPair));
    EXPECT_TRUE(p.single->depthMap.isNull());
    EXPECT_EQ(p.doc->undoStack()->count(), 2);
}

} // namespace
