/*
 * Tests the layer lists that CVemoDoc keeps. Top-level layers run from firstLayer to lastLayer
 * through next and prev, and sub-layers hang from an owner's firstChild. The tests check that
 * inserting, appending and unlinking keep both directions of those links right, including at the
 * heads and tails of lists. Further tests cover the defaults of a new document and owner lookup by
 * name with duplicate reporting. The last test checks that opening refuses a file with the wrong
 * ending, and that a loaded project takes its file name and a zoom that depends on the canvas.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "model/projectfile.h"
#include "model/vemodoc.h"

namespace {

// Makes a named layer and appends it to the end of the top-level list, so calls in a row build the
// list in call order.
Layer* top(CVemoDoc& doc, const char* name)
{
    Layer* l = CVemoDoc::newLayer();
    l->name = QString::fromUtf8(name);
    doc.appendTopLayer(l);
    return l;
}

// ownerName is set to the owner's name before linking, because the document finds owners by name,
// as FindOwnerReportsDuplicates shows.
Layer* sub(Layer* owner, const char* name)
{
    Layer* l = CVemoDoc::newLayer();
    l->name = QString::fromUtf8(name);
    l->ownerName = owner->name;
    CVemoDoc::appendSubLayer(owner, l);
    return l;
}

// Each prev is checked against the node visited just before it. A list whose names read right but
// whose backward links are broken still fails.
QStringList names(const Layer* first)
{
    QStringList out;
    const Layer* last = nullptr;
    for (const Layer* l = first; l; l = l->next) {
        EXPECT_EQ(l->prev, last) << "prev link of " << l->name.toStdString();
        out << l->name;
        last = l;
    }
    return out;
}

TEST(Document, NewProjectDefaults)
{
    CVemoDoc doc;
    // These are the values a fresh project starts with. The layer below shows the defaults
    // newLayer gives; it belongs to no document, so it is freed by hand.
    doc.onNewDocument();
    EXPECT_EQ(doc.projectName, QStringLiteral("新项目"));
    EXPECT_FLOAT_EQ(doc.canvasWidth, 6.0f);
    EXPECT_FLOAT_EQ(doc.canvasHeight, 9.0f);
    EXPECT_FLOAT_EQ(doc.lpi, 32.0f);
    EXPECT_EQ(doc.unit, 0);
    EXPECT_EQ(doc.changed, 0);
    EXPECT_EQ(doc.firstLayer, nullptr);
    EXPECT_EQ(doc.lastLayer, nullptr);

    Layer* l = CVemoDoc::newLayer();
    EXPECT_EQ(l->visible, 1);
    EXPECT_EQ(l->kind, 0);
    EXPECT_TRUE(l->leftImage.isNull());
    EXPECT_EQ(l->spanCount(), 0);
    CVemoDoc::destroyLayer(l);
}

// B is appended first and A is then put in front of it. This checks both the front-insert and
// append paths of the top-level list and of a sub-list. The empty document checks that a front
// insert into an empty list sets both firstLayer and lastLayer.
TEST(Document, InsertAndAppendKeepLinks)
{
    CVemoDoc doc;
    Layer* b = top(doc, "B");
    Layer* a = CVemoDoc::newLayer();
    a->name = "A";
    doc.insertTopLayerFront(a);
    top(doc, "C");
    EXPECT_EQ(names(doc.firstLayer), QStringList({"A", "B", "C"}));
    EXPECT_EQ(doc.lastLayer->name, "C");

    sub(b, "b2");
    Layer* b1 = CVemoDoc::newLayer();
    b1->name = "b1";
    CVemoDoc::insertSubLayerFront(b, b1);
    sub(b, "b3");
    EXPECT_EQ(names(b->firstChild), QStringList({"b1", "b2", "b3"}));

    CVemoDoc empty;
    Layer* only = CVemoDoc::newLayer();
    empty.insertTopLayerFront(only);
    EXPECT_EQ(empty.firstLayer, only);
    EXPECT_EQ(empty.lastLayer, only);
}

TEST(Document, UnlinkLayer)
{
    CVemoDoc doc;
    Layer* a = top(doc, "A");
    Layer* b = top(doc, "B");
    Layer* c = top(doc, "C");
    Layer* a1 = sub(a, "a1");
    Layer* a2 = sub(a, "a2");

    EXPECT_FALSE(doc.unlinkLayer(a)) << "a layer with sub-layers stays";
    EXPECT_EQ(names(doc.firstLayer), QStringList({"A", "B", "C"}));

    // Unlinking only detaches a layer; each unlinked layer is then freed with destroyLayer.
    ASSERT_TRUE(doc.unlinkLayer(c));   // the tail moves lastLayer back
    EXPECT_EQ(doc.lastLayer, b);
    EXPECT_EQ(b->next, nullptr);
    CVemoDoc::destroyLayer(c);

    ASSERT_TRUE(doc.unlinkLayer(a1));  // the head of a sub-layer list moves firstChild on
    EXPECT_EQ(a->firstChild, a2);
    EXPECT_EQ(a2->prev, nullptr);
    CVemoDoc::destroyLayer(a1);

    ASSERT_TRUE(doc.unlinkLayer(a2));  // alone in its list: the owner has none left
    EXPECT_EQ(a->firstChild, nullptr);
    CVemoDoc::destroyLayer(a2);

    ASSERT_TRUE(doc.unlinkLayer(a));   // head of the top-level list
    EXPECT_EQ(doc.firstLayer, b);
    CVemoDoc::destroyLayer(a);

    ASSERT_TRUE(doc.unlinkLayer(b));   // the only layer empties the project
    EXPECT_EQ(doc.firstLayer, nullptr);
    EXPECT_EQ(doc.lastLayer, nullptr);
    CVemoDoc::destroyLayer(b);
}

// "人物x" only begins with the owner's name and is not reported as a duplicate. A second layer named
// exactly "人物" is reported, while the first match is still returned.
TEST(Document, FindOwnerReportsDuplicates)
{
    CVemoDoc doc;
    Layer* a = top(doc, "人物");
    top(doc, "人物x");
    Layer* s = sub(a, "s");
    bool duplicate = true;
    EXPECT_EQ(doc.findOwner(s, &duplicate), a);
    EXPECT_FALSE(duplicate);
    top(doc, "人物");
    EXPECT_EQ(doc.findOwner(s, &duplicate), a);
    EXPECT_TRUE(duplicate);
}

TEST(Document, OpenChecksTheEnding)
{
    CVemoDoc doc;
    // Two runs of the suite on one machine must not share a file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The .png ending alone makes the open fail, and the document is not read.
    const LoadResult refused = doc.onOpenDocument(dir.filePath("picture.png"));
    EXPECT_FALSE(refused.opened);
    EXPECT_EQ(refused.message, QStringLiteral("请打开一个项目文件！"));

    const QString path = dir.filePath("vemo-doc-test.VMX");
    {
        CVemoDoc saved;
        saved.canvasHeight = 10;
        ASSERT_TRUE(saveProject(saved, path).ok);
    }
    const LoadResult opened = doc.onOpenDocument(path);
    EXPECT_TRUE(opened.opened && opened.complete);
    // The project name is taken from the file name, ending included. With a canvas 10 high the
    // zoom drops from 1.0 to 0.8; at 8 it stays 1.0.
    EXPECT_EQ(doc.projectName, "vemo-doc-test.VMX");
    EXPECT_DOUBLE_EQ(zoomAfterLoad(doc, 1.0), 0.8);
    doc.canvasHeight = 8;
    EXPECT_DOUBLE_EQ(zoomAfterLoad(doc, 1.0), 1.0);
}

} // namespace
