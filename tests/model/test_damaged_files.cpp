// Damaged and hostile project files: the loader stops with a message, keeps
// the settings and the layers it had read, and never crashes or hangs.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QtEndian>

#include <random>

#include "fixtures.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"

namespace {

// Loads from memory through a read-only QBuffer, so each case gives loadProject exactly the bytes
// it built.
LoadResult loadBytes(CVemoDoc& doc, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return loadProject(doc, &buffer);
}

// Flattens the tree in forEachLayer order, which is the order the tests index layers by.
std::vector<Layer*> layers(const CVemoDoc& doc)
{
    std::vector<Layer*> out;
    doc.forEachLayer([&](Layer* l) { out.push_back(l); });
    return out;
}

// Compares what a partial load must keep intact; contours are matched only by presence and anchor
// count.
bool sameLayer(const Layer& a, const Layer& b)
{
    return a.name == b.name && a.ownerName == b.ownerName && a.kind == b.kind && a.depth == b.depth
        && a.visible == b.visible && a.x == b.x && a.width == b.width && a.leftImage == b.leftImage
        && a.rightImage == b.rightImage && a.spans == b.spans && bool(a.contour) == bool(b.contour)
        && (!a.contour || a.contour->anchorCount == b.contour->anchorCount);
}

// Little-endian, as every field is written in the project bytes these tests build.
QByteArray u16(quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; }
QByteArray u32(quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; }
// An empty document's file, holding the magic and settings with no layers, is the prefix every
// hand-built body is appended to.
QByteArray header() { CVemoDoc empty; return projectBytes(empty); }
// A name item is tag 0, then the byte count of the UTF-16 text plus its two-byte terminator, then
// the text; name("A") is 10 bytes with a count of 4.
QByteArray name(const QString& s)
{
    QByteArray b = u16(0) + u32(2 * s.size() + 2);
    for (QChar c : s) b += u16(c.unicode());
    return b + u16(0);
}

TEST(DamagedProject, TruncationKeepsSettingsAndWholeLayers)
{
    CVemoDoc doc;
    buildRichProject(doc);
    const QByteArray bytes = projectBytes(doc);
    const std::vector<Layer*> original = layers(doc);

    // Where each layer's record ends: the size of the project cut after it.
    std::vector<int> ends;
    {
        // Removing layers from the last one back and recording the size before each removal gives
        // ends[i], the file size when layers 0..i are kept; inserting at the front keeps ends
        // ascending.
        CVemoDoc shrinking;
        buildRichProject(shrinking);
        std::vector<Layer*> all = layers(shrinking);
        for (int i = int(all.size()); i > 0; --i) {
            ends.insert(ends.begin(), projectBytes(shrinking).size());
            shrinking.unlinkLayer(all[i - 1]);
            CVemoDoc::destroyLayer(all[i - 1]);
        }
    }
    // The cut with every layer kept must be the full file, or the boundaries measured above do not
    // line up with it.
    ASSERT_EQ(ends.back(), bytes.size());

    for (int cut = 0; cut <= bytes.size(); ++cut) {
        CVemoDoc loaded;
        const LoadResult r = loadBytes(loaded, bytes.left(cut));
        // A file cut inside its settings has nothing to show: no window.
        EXPECT_EQ(r.opened, cut >= 24) << "cut at " << cut;
        // whole counts the layers whose records end at or before the cut, which the loader must
        // return intact.
        int whole = 0;
        while (whole < int(ends.size()) && ends[whole] <= cut)
            ++whole;
        // 24 is where the settings end, the first cut that opens, so a cut there is an empty but
        // valid project.
        const bool atBoundary = cut == 24 || std::find(ends.begin(), ends.end(), cut) != ends.end();
        // A cut between two items is a shorter valid file; any other cut is reported.
        if (atBoundary)
            EXPECT_TRUE(r.complete) << "cut at " << cut;
        if (!r.complete)
            EXPECT_FALSE(r.message.isEmpty()) << "cut at " << cut;
        if (cut >= 24)
            EXPECT_FLOAT_EQ(loaded.lpi, doc.lpi);
        const std::vector<Layer*> got = layers(loaded);
        // A layer cut partway may still be kept, so the loader may return more than whole layers
        // but never fewer.
        ASSERT_GE(int(got.size()), whole) << "cut at " << cut;
        for (int i = 0; i < whole; ++i)
            ASSERT_TRUE(sameLayer(*got[i], *original[i])) << "layer " << i << ", cut at " << cut;
    }
}

TEST(DamagedProject, RandomByteFlipsNeverCrash)
{
    CVemoDoc doc;
    buildRichProject(doc);
    const QByteArray bytes = projectBytes(doc);
    // The fixed seed makes any failing round repeat on the next run.
    std::mt19937 random(1234);
    for (int round = 0; round < 1500; ++round) {
        QByteArray damaged = bytes;
        // Each round changes one to eight bytes, each at a random position and set to a random
        // value.
        const int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i)
            damaged[int(random() % damaged.size())] = char(random());
        CVemoDoc loaded;
        const LoadResult r = loadBytes(loaded, damaged);
        // A refused file keeps nothing: a flip in the magic or the settings,
        // or in a picture's header claiming a size past the pixel budget.
        if (!r.opened)
            EXPECT_EQ(loaded.firstLayer, nullptr);
        // Whatever was kept is a consistent tree.
        for (Layer* top = loaded.firstLayer; top; top = top->next) {
            // Next and prev links must agree along the top level, and a sublayer must have no
            // children of its own, because the tree has two levels.
            if (top->next)
                ASSERT_EQ(top->next->prev, top);
            for (Layer* s = top->firstChild; s; s = s->next)
                ASSERT_EQ(s->firstChild, nullptr);
        }
    }
}

// One damaged tail, with a label for failure messages and the bytes appended after a valid layer.
struct Case {
    const char* what;
    QByteArray body;
};

TEST(DamagedProject, StopsWithTheOpenErrorAndKeepsEarlierLayers)
{
    // Layer A with an empty owner item (tag 1, count 2, only the terminator) is the layer every
    // case must still keep.
    const QByteArray good = name("A") + u16(1) + u32(2) + u16(0);
    // One 36-byte anchor entry: id 7, 16 zero bytes, prev and next -1, branch 7 (itself) and join
    // -1.
    const QByteArray anchor = u32(7) + QByteArray(16, 0) + u32(0xFFFFFFFF) + u32(0xFFFFFFFF) + u32(7) + u32(0xFFFFFFFF);
    const Case cases[] = {
        {"unknown tag 5", u16(5) + u32(0)},
        {"tag above 20", u16(21)},
        {"string above 260 bytes", u16(0) + u32(262) + QByteArray(262, 'a')},
        {"odd string count", u16(0) + u32(3) + QByteArray(3, 'a')},
        {"count larger than the file", u16(0) + u32(0x7FFFFFF0)},
        {"undecodable image", name("B") + u16(1) + u32(2) + u16(0) + u16(16) + u32(1000) + QByteArray(1000, 'x')},
        {"image count past the end", name("B") + u16(16) + u32(0xFFFFFFF0)},
        {"span count past the end", name("B") + u16(20) + u32(0x20000000)},
        {"anchor count past the end", name("B") + u16(18) + u32(0x10000000) + u32(0)},
        {"negative anchor count", name("B") + u16(18) + u32(0xFFFFFFFF) + u32(0)},
        {"anchor that is its own branch", name("B") + u16(18) + u32(1) + u32(8) + anchor},
        {"owner named twice", name("B") + u16(1) + u32(2) + u16(0) + u16(1) + u32(2) + u16(0)},
    };
    for (const Case& c : cases) {
        CVemoDoc doc;
        // Each case follows the header and layer A, so the damage always comes after a complete
        // layer.
        const LoadResult r = loadBytes(doc, header() + good + c.body);
        EXPECT_TRUE(r.opened) << c.what;
        EXPECT_FALSE(r.complete) << c.what;
        EXPECT_EQ(r.message, QStringLiteral("文件打开错误！")) << c.what;
        ASSERT_NE(doc.firstLayer, nullptr) << c.what;
        EXPECT_EQ(doc.firstLayer->name, "A") << c.what;
    }
}

TEST(DamagedProject, ItemBeforeTheFirstNameStopsTheLoad)
{
    CVemoDoc doc;
    // Tag 2 comes before any name, so no layer exists to take it; the load stops and keeps
    // nothing.
    const LoadResult r = loadBytes(doc, header() + u16(2) + u32(5) + name("A") + u16(1) + u32(2) + u16(0));
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.message, QStringLiteral("文件打开错误！"));
    EXPECT_EQ(doc.firstLayer, nullptr);
}

TEST(DamagedProject, ContourLinksThatShareOrLoopAreRefused)
{
    auto entry = [](qint32 id, qint32 prev, qint32 next, qint32 branch, qint32 join) {
        // Each entry is 36 bytes: the id, 16 zero bytes, then the prev, next, branch and join ids,
        // with -1 for none.
        return u32(id) + QByteArray(16, 0) + u32(prev) + u32(next) + u32(branch) + u32(join);
    };
    const QByteArray cases[] = {
        // two anchors claiming the same branch
        entry(0, -1, 1, 2, -1) + entry(1, 0, -1, 2, -1) + entry(2, 0, -1, -1, -1),
        // a branch pointing back at the root
        entry(0, -1, 1, -1, -1) + entry(1, 0, -1, 0, -1),
        // an anchor reached by nothing, looping on itself
        entry(0, -1, -1, -1, -1) + entry(1, 1, -1, 1, -1),
    };
    for (const QByteArray& anchors : cases) {
        // The count comes from the entries' size; three entries are 108 bytes and give 3.
        const QByteArray body = name("B") + u16(1) + u32(2) + u16(0) + u16(18) + u32(anchors.size() / 36) + u32(9) + anchors;
        CVemoDoc doc;
        const LoadResult r = loadBytes(doc, header() + body);
        EXPECT_FALSE(r.complete);
        ASSERT_NE(doc.firstLayer, nullptr);
        // The bad contour is refused whole while its layer stays.
        EXPECT_EQ(doc.firstLayer->contour, nullptr);
    }
}

TEST(DamagedProject, WrongMagicIsRefusedAndReadsNothing)
{
    CVemoDoc doc;
    QByteArray bytes = header();
    // Changing byte 4 breaks the magic, so nothing after it is read and the settings keep their
    // defaults.
    bytes[4] = '2';
    const LoadResult r = loadBytes(doc, bytes + name("A"));
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.message, QStringLiteral("文件打开错误，不支持的版本！"));
    EXPECT_EQ(doc.firstLayer, nullptr);
    EXPECT_FLOAT_EQ(doc.canvasWidth, 6.0f);
}

TEST(DamagedProject, DeeplyNestedBranchesLoadAndFree)
{
    // Each anchor is the branch of the one before: no recursion may follow it.
    const int n = 200000;
    QByteArray anchors;
    anchors.reserve(n * 36);
    // Entry i has prev i-1 and branch i+1, and the last entry has no branch, so branches nest
    // 200000 deep; they are freed when doc leaves scope.
    for (int i = 0; i < n; ++i)
        anchors += u32(i) + QByteArray(16, 0) + u32(i - 1) + u32(0xFFFFFFFF) + u32(i + 1 < n ? i + 1 : -1) + u32(0xFFFFFFFF);
    const QByteArray body = name("B") + u16(1) + u32(2) + u16(0) + u16(18) + u32(n) + u32(n) + anchors;
    CVemoDoc doc;
    ASSERT_TRUE(loadBytes(doc, header() + body).complete);
    ASSERT_NE(doc.firstLayer->contour, nullptr);
    EXPECT_EQ(doc.firstLayer->contour->anchorCount, n);
}

TEST(DamagedProject, MillionAnchorContoursLoadOrAreRefusedWhole)
{
    // A chain of a million anchors along next, written in reverse id order so
    // that every link has to be looked up, and the same chain whose links
    // name ids that do not exist (the whole set is then refused).
    const int n = 1000000;
    auto contour = [&](bool dangling) {
        QByteArray anchors(n * 36, 0);
        for (int i = 0; i < n; ++i) {
            // Each entry is 36 bytes; prev, next, branch and join sit at offsets 20, 24, 28 and
            // 32, after the 4-byte id and 16 other bytes.
            char* e = anchors.data() + i * 36;
            // Entry i holds id n-1-i, so entry 0 has id 999999, next 999998 and no prev, and the
            // chain runs down to id 0.
            const qint32 id = n - 1 - i;
            const qint32 next = i + 1 < n ? id - 1 : -1;
            qToLittleEndian<qint32>(id, e);
            qToLittleEndian<qint32>(i ? id + 1 : -1, e + 20);
            // Dangling links add 2n to each next id, which puts it past every id 0..n-1 in the
            // set.
            qToLittleEndian<qint32>(dangling && next >= 0 ? next + 2 * n : next, e + 24);
            qToLittleEndian<qint32>(-1, e + 28);
            // Every seventh entry, starting at entry 3, joins the anchor before it.
            qToLittleEndian<qint32>(i % 7 == 3 ? id + 1 : -1, e + 32);
        }
        return header() + name("B") + u16(1) + u32(2) + u16(0) + u16(18) + u32(n) + u32(n) + anchors;
    };

    CVemoDoc doc;
    ASSERT_TRUE(loadBytes(doc, contour(false)).complete);
    const ContourSet* set = doc.firstLayer->contour.get();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->anchorCount, n);
    int walked = 0;
    const Anchor* last = nullptr;
    // Walks next from the root and checks that prev points back, ids descend, and joins land on
    // the previous anchor exactly where they were written.
    for (const Anchor* a = set->root; a; a = a->next, ++walked) {
        ASSERT_EQ(a->prev, last);
        ASSERT_EQ(a->id, n - 1 - walked);
        ASSERT_EQ(a->joinTo != nullptr, walked % 7 == 3);
        if (a->joinTo)
            ASSERT_EQ(a->joinTo, last);
        last = a;
    }
    EXPECT_EQ(walked, n);

    CVemoDoc refused;
    const LoadResult r = loadBytes(refused, contour(true));
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.message, QStringLiteral("文件打开错误！"));
    ASSERT_NE(refused.firstLayer, nullptr);
    EXPECT_EQ(refused.firstLayer->contour, nullptr);
}

TEST(DamagedProject, NextLinksOnlyToALaterAnchorWithThatId)
{
    // Ids repeat: next takes the first match read after the entry, while
    // branch and join take the first match anywhere.
    auto entry = [](qint32 id, qint32 prev, qint32 next, qint32 branch, qint32 join) {
        return u32(id) + QByteArray(16, 0) + u32(prev) + u32(next) + u32(branch) + u32(join);
    };
    // Entry 1 has id 5 and next 5, so next must resolve to entry 2, which is read after it, and
    // not to itself; the join 5 in entries 1 and 3 resolves to entry 1, the first with that id.
    const QByteArray anchors = entry(5, -1, 5, -1, 5) + entry(5, 5, 6, -1, -1) + entry(6, 5, -1, -1, 5);
    const QByteArray body = name("B") + u16(1) + u32(2) + u16(0) + u16(18) + u32(3) + u32(7) + anchors;
    CVemoDoc doc;
    ASSERT_TRUE(loadBytes(doc, header() + body).complete);
    const Anchor* a = doc.firstLayer->contour->root;
    ASSERT_NE(a->next, nullptr);
    ASSERT_NE(a->next, a);
    const Anchor* b = a->next;
    ASSERT_NE(b->next, nullptr);
    EXPECT_EQ(b->next->id, 6);
    EXPECT_EQ(a->joinTo, a);
    EXPECT_EQ(b->next->joinTo, a);
    EXPECT_EQ(b->prev, a);
}

} // namespace
