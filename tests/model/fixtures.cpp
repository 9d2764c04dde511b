/*
 * Builds test projects and compares them. patternImage makes deterministic pixels that vary with a
 * seed. buildRichProject fills a document with a two-level tree that covers the format's unusual
 * cases, and projectBytes serializes it into memory through writeProject. sameProject checks two
 * documents first by their JSON, then layer by layer for pixels, spans and depth maps.
 */
#include "fixtures.h"

#include <QBuffer>
#include <QJsonDocument>

#include "model/imaging.h"
#include "model/projectfile.h"
#include "model/projectjson.h"
#include "model/vemodoc.h"

// Each channel mixes position and seed: x=1, y=2, seed=1 gives red 8, green 29, blue 3 and alpha
// 128, because x+y is a multiple of 3; every other pixel is opaque.
QImage patternImage(int w, int h, int seed)
{
    QImage image = img::create(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgba((x * 7 + seed) & 255, (y * 13 + seed * 3) & 255, (x * y + seed) & 255, (x + y) % 3 ? 255 : 128);
    }
    img::setDpi(image, 150, 150);
    return image;
}

namespace {
// Gives the anchor the set's next id and counts it, places its side point offset to the right of
// its front point, and leaves it unlinked for the caller to wire.
Anchor* anchor(ContourSet& set, float x, float y, float offset)
{
    auto* a = new Anchor;
    a->id = set.nextId++;
    a->frontX = x;
    a->frontY = y;
    a->sideX = x + offset;
    a->sideY = y;
    ++set.anchorCount;
    return a;
}
} // namespace

void buildRichProject(CVemoDoc& doc)
{
    doc.canvasWidth = 8.5f;
    doc.canvasHeight = 11.0f;
    doc.lpi = 62.5f;
    doc.unit = 2;

    Layer* a = CVemoDoc::newLayer();
    a->name = QStringLiteral("背景 A");
    a->kind = 2;
    a->depth = -7;
    a->x = 0.25f; a->y = 0.5f; a->width = 8; a->height = 10;
    a->leftImage = patternImage(40, 30, 1);
    a->rightImage = patternImage(40, 30, 2);
    doc.appendTopLayer(a);

    // A hidden layer with combined flag bits, a contour with a branch and a join, and spans
    // holding a negative value, so a round trip has to carry each of these fields.
    Layer* b = CVemoDoc::newLayer();
    b->name = QStringLiteral("B");
    b->ownerName = a->name;
    b->kind = 0x12 | 0x20;
    b->depth = 3;
    b->visible = 0;
    b->x = 1; b->y = 2; b->width = 3; b->height = 4;
    b->leftImage = patternImage(12, 9, 3);
    b->rightImage = patternImage(12, 9, 4);
    auto set = std::make_unique<ContourSet>();
    Anchor* r = anchor(*set, 1, 1, 0);
    Anchor* n1 = anchor(*set, 10, 1, 2);
    Anchor* n2 = anchor(*set, 10, 8, 3);
    Anchor* br = anchor(*set, 5, 4, -1);
    Anchor* br2 = anchor(*set, 6, 6, 1);
    set->root = r;
    r->next = n1; n1->prev = r;
    n1->next = n2; n2->prev = n1;
    n1->branch = br; br->prev = n1;
    br->next = br2; br2->prev = br;
    n2->joinTo = r;      // closes the main chain
    br2->joinTo = n2;    // a branch that joins another anchor
    set->nextId += 3;    // ids freed earlier are never reused
    b->contour = std::move(set);
    b->spans = {{1, 2, 3}, {4, 2, -5}, {7, 3, 0}};
    CVemoDoc::appendSubLayer(a, b);

    Layer* c = CVemoDoc::newLayer();
    c->name = QStringLiteral("C");
    c->ownerName = a->name;
    c->kind = 0x14;
    // An empty set rather than none, so a round trip has to keep a contour's presence apart from
    // its content.
    c->contour = std::make_unique<ContourSet>();   // present, but empty
    CVemoDoc::appendSubLayer(a, c);

    Layer* d = CVemoDoc::newLayer();
    d->name = QStringLiteral("D");
    d->kind = 1;
    d->depth = 12;
    d->leftImage = patternImage(3, 2, 5);
    doc.appendTopLayer(d);
}

QByteArray projectBytes(const CVemoDoc& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // QBuffer writes straight into bytes, so once writeProject returns the array holds the whole
    // file.
    writeProject(doc, &buffer);
    return bytes;
}

::testing::AssertionResult sameProject(const CVemoDoc& a, const CVemoDoc& b)
{
    const QByteArray ja = QJsonDocument(projectToJson(a, true)).toJson();
    const QByteArray jb = QJsonDocument(projectToJson(b, true)).toJson();
    if (ja != jb)
        return ::testing::AssertionFailure() << "JSON differs:\n" << ja.constData() << "\n---\n" << jb.constData();
    std::vector<Layer*> la, lb;
    a.forEachLayer([&](Layer* l) { la.push_back(l); });
    b.forEachLayer([&](Layer* l) { lb.push_back(l); });
    // Layers are paired by their position in forEachLayer order.
    for (size_t i = 0; i < la.size(); ++i) {
        if (la[i]->leftImage != lb[i]->leftImage || la[i]->rightImage != lb[i]->rightImage)
            return ::testing::AssertionFailure() << "pixels of layer " << i << " differ";
        if (la[i]->spans != lb[i]->spans)
            return ::testing::AssertionFailure() << "spans of layer " << i << " differ";
        // The picture format is compared as well, so equal content stored in a different format
        // still fails.
        if (la[i]->depthMap != lb[i]->depthMap || la[i]->depthMap.picture.format() != lb[i]->depthMap.picture.format())
            return ::testing::AssertionFailure() << "depth maps of layer " << i << " differ";
    }
    return ::testing::AssertionSuccess();
}
