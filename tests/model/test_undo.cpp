#include <gtest/gtest.h>

#include <QUndoStack>

#include <vector>

#include "fixtures.h"
#include "model/undo.h"
#include "model/vemodoc.h"

namespace {

Layer* firstSubLayer(const CVemoDoc& doc)
{
    for (Layer* t = doc.firstLayer; t; t = t->next)
        if (t->firstChild)
            return t->firstChild;
    return nullptr;
}

// A layer with a fresh, uniformly filled picture.
void repaint(Layer& layer, int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    layer.leftImage = image;
}

} // namespace

TEST(Undo, EveryKindOfChangeUndoesAndRedoesToTheSameBytes)
{
    CVemoDoc doc;
    buildRichProject(doc);
    Layer* sub = firstSubLayer(doc);
    ASSERT_NE(sub, nullptr);
    Layer* top = doc.firstLayer;
    ASSERT_NE(top->next, nullptr);

    ASSERT_TRUE(sub->contour && sub->contour->root);

    std::vector<QByteArray> states{projectBytes(doc)};
    undo::record(doc, "contour", [&] { sub->contour->root->frontX += 3; });
    states.push_back(projectBytes(doc));
    // A contour, removing a layer, writing into a picture in place,
    // reordering, the settings, renaming and hiding: each a step of its own.
    undo::record(doc, "delete", [&] { doc.unlinkLayer(sub); });
    states.push_back(projectBytes(doc));
    undo::record(doc, "pixels", [&] { top->leftImage.setPixel(0, 0, 0xFF123456); });
    states.push_back(projectBytes(doc));
    undo::record(doc, "order", [&] {
        Layer* second = top->next;
        doc.unlinkLayer(second);
        doc.insertTopLayerFront(second);
    });
    states.push_back(projectBytes(doc));
    undo::record(doc, "settings", [&] {
        doc.canvasWidth = 12;
        doc.lpi = 60;
        doc.unit = 2;
    });
    states.push_back(projectBytes(doc));
    undo::record(doc, "values", [&] {
        top->name = QStringLiteral("改名");
        top->visible = 0;
        top->depth = 7;
        top->x += 1;
    });
    states.push_back(projectBytes(doc));
    ASSERT_EQ(doc.undoStack()->count(), 6);
    for (size_t i = 1; i < states.size(); ++i)
        ASSERT_NE(states[i], states[i - 1]) << "step " << i << " changed nothing";

    for (int i = int(states.size()) - 1; i > 0; --i) {
        doc.undoStack()->undo();
        EXPECT_EQ(projectBytes(doc), states[i - 1]) << "undo to " << i - 1;
    }
    // The deleted layer came back as the very same object.
    EXPECT_EQ(firstSubLayer(doc), sub);
    for (size_t i = 1; i < states.size(); ++i) {
        doc.undoStack()->redo();
        EXPECT_EQ(projectBytes(doc), states[i]) << "redo to " << i;
    }
}

TEST(Undo, ChangedFollowsTheSavedState)
{
    CVemoDoc doc;
    buildRichProject(doc);
    doc.changed = 0;
    QUndoStack& history = *doc.undoStack();

    // A step that changes nothing is no step and leaves the flag alone,
    // even when the code it ran set the flag.
    EXPECT_FALSE(undo::Recorder(doc, "nothing").commit());
    undo::record(doc, "flag only", [&] { doc.changed = 1; });
    EXPECT_EQ(history.count(), 0);
    EXPECT_EQ(doc.changed, 0);

    undo::record(doc, "move", [&] { doc.firstLayer->x += 1; });
    EXPECT_EQ(doc.changed, 1);
    history.undo();
    EXPECT_EQ(doc.changed, 0);
    history.redo();
    history.setClean();   // saved here
    EXPECT_EQ(doc.changed, 0);
    history.undo();
    EXPECT_EQ(doc.changed, 1);
    history.redo();
    EXPECT_EQ(doc.changed, 0);

    // A step undone and replaced by another cannot come back, and neither
    // can the saved state it led to.
    history.undo();
    undo::record(doc, "other", [&] { doc.firstLayer->y += 1; });
    EXPECT_EQ(doc.changed, 1);
    EXPECT_FALSE(history.canRedo());
}

TEST(Undo, AnImportUndoneAndForgottenFreesItsLayers)
{
    // Run under a leak checker this shows the layer freed; without one it
    // shows that undoing, replacing and closing never touch a freed layer.
    CVemoDoc doc;
    buildRichProject(doc);
    undo::record(doc, "import", [&] {
        Layer* added = CVemoDoc::newLayer();
        added->name = QStringLiteral("新图层");
        repaint(*added, 8, 8, 0xFF00FF00);
        doc.appendTopLayer(added);
    });
    const Layer* added = doc.lastLayer;
    doc.undoStack()->undo();
    EXPECT_FALSE(undo::inTree(doc, added));
    undo::record(doc, "move", [&] { doc.firstLayer->x += 1; });   // drops the import's redo
    doc.undoStack()->undo();
    EXPECT_FALSE(undo::inTree(doc, added));
    doc.reset();
    EXPECT_EQ(doc.undoStack()->count(), 0);
}

TEST(Undo, OldestStepsGoWhenPicturesExceedTheBudget)
{
    CVemoDoc doc;
    Layer* layer = CVemoDoc::newLayer();
    repaint(*layer, 100, 100, 0xFF000000);
    doc.appendTopLayer(layer);
    auto& history = static_cast<undo::History&>(*doc.undoStack());
    const qint64 picture = layer->leftImage.sizeInBytes();
    // Room for the pictures of about five steps.
    history.setPictureBudget(picture * 5 + picture / 2);
    history.setClean();

    for (int i = 1; i <= 20; ++i) {
        undo::record(doc, QStringLiteral("paint %1").arg(i), [&] { repaint(*layer, 100, 100, 0xFF000000 + i); });
        ASSERT_LE(history.pictureBytes(), history.pictureBudget()) << "after step " << i;
        if (i == 17)
            history.setClean();
    }
    EXPECT_EQ(history.count(), 5);
    EXPECT_EQ(history.undoText(), QStringLiteral("paint 20"));
    // The saved state at step 17 is still where it was.
    history.undo();
    history.undo();
    history.undo();
    EXPECT_EQ(doc.changed, 0);
    EXPECT_EQ(layer->leftImage.pixel(0, 0), 0xFF000000u + 17);
    while (history.canUndo())
        history.undo();
    EXPECT_EQ(layer->leftImage.pixel(0, 0), 0xFF000000u + 15);
    // The state first saved has gone with the oldest steps.
    EXPECT_EQ(doc.changed, 1);
    while (history.canRedo())
        history.redo();
    EXPECT_EQ(layer->leftImage.pixel(0, 0), 0xFF000000u + 20);
}
