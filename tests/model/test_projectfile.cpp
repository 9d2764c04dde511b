/*
 * Checks the project and template file formats by writing documents to bytes and loading them
 * back, comparing against exact byte layouts and against the documents written. Most tests go
 * through loadBytes, which wraps a byte array in a read-only QBuffer and picks the project or
 * template loader. Other tests cover the atomic file replacement behind saving, the cutting of
 * long layer names, and extracting a file name from either kind of path separator. Fixtures such
 * as buildRichProject, sameProject and patternImage supply the documents.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "fixtures.h"
#include "model/atomicfile.h"
#include "model/imaging.h"
#include "model/names.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"

namespace {

// Returns whatever the chosen loader reports. The buffer lives only for this call, so loading must
// finish reading before it returns.
LoadResult loadBytes(CVemoDoc& doc, const QByteArray& bytes, bool asTemplate = false)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return asTemplate ? loadTemplate(doc, &buffer) : loadProject(doc, &buffer);
}

TEST(ProjectFile, EmptyProjectIsTheTwentyFourBytes)
{
    CVemoDoc doc;
    // Five 4-byte groups make the 24 bytes: the 8-byte magic, then four more 4-byte fields.
    const QByteArray expected = QByteArray::fromHex("56454D4F312E3131" "0000C040" "00001041" "00000042" "00000000");
    EXPECT_EQ(projectBytes(doc), expected);

    CVemoDoc loaded;
    // The width is set to 1 first, so the expected 6 can only come from loading the header.
    loaded.canvasWidth = 1;
    const LoadResult r = loadBytes(loaded, expected);
    EXPECT_TRUE(r.complete);
    EXPECT_FLOAT_EQ(loaded.canvasWidth, 6.0f);
    EXPECT_EQ(loaded.firstLayer, nullptr);
}

TEST(ProjectFile, LayerWithoutImagesHasTheSixItems)
{
    CVemoDoc doc;
    Layer* l = CVemoDoc::newLayer();
    l->name = QStringLiteral("新图层");
    doc.appendTopLayer(l);
    // The 24-byte header is skipped. The first item is tag 0, length 8, then the three-unit name
    // in UTF-16LE with a 2-byte zero terminator.
    const QByteArray bytes = projectBytes(doc).mid(24);
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("0000" "08000000" "B065FE56425C0000")));
    // name, empty owner, depth, kind, rectangle, visible: nothing else.
    const int size = (2 + 4 + 8) + (2 + 4 + 2) + (2 + 4) + (2 + 2) + (2 + 16) + (2 + 4);
    // The sum is 14 + 8 + 6 + 4 + 18 + 6 = 56 bytes. Any extra item written for a layer with no
    // images would change this count.
    EXPECT_EQ(bytes.size(), size);
}

TEST(ProjectFile, RichProjectRoundTrips)
{
    CVemoDoc doc;
    buildRichProject(doc);
    const QByteArray bytes = projectBytes(doc);

    CVemoDoc loaded;
    const LoadResult r = loadBytes(loaded, bytes);
    ASSERT_TRUE(r.complete) << r.message.toStdString();
    EXPECT_TRUE(sameProject(doc, loaded));
    // Writing the loaded project again gives the same bytes.
    EXPECT_EQ(projectBytes(loaded), bytes);

    // Links restored by id; the working state of the set is not stored.
    const ContourSet* set = loaded.firstLayer->firstChild->contour.get();
    ASSERT_NE(set, nullptr);
    const Anchor* root = set->root;
    ASSERT_TRUE(root && root->next && root->next->branch && root->next->next);
    EXPECT_EQ(root->prev, nullptr);
    EXPECT_EQ(root->next->prev, root);
    EXPECT_EQ(root->next->branch->prev, root->next);
    EXPECT_EQ(root->next->next->joinTo, root);
    EXPECT_EQ(root->next->branch->next->joinTo, root->next->next);
    EXPECT_EQ(set->current, nullptr);
    EXPECT_EQ(set->previous, nullptr);
    EXPECT_EQ(set->selectedCount, 0);
    EXPECT_EQ(set->nextId, 8);
    // Resolution travels with the pixels.
    EXPECT_NEAR(img::dpiX(loaded.firstLayer->leftImage), 150, 0.02);
}

TEST(ProjectFile, SubLayersFollowTheirOwner)
{
    CVemoDoc doc;
    buildRichProject(doc);
    CVemoDoc loaded;
    ASSERT_TRUE(loadBytes(loaded, projectBytes(doc)).complete);
    QStringList order;
    loaded.forEachLayer([&](Layer* l) { order << l->name; });
    EXPECT_EQ(order, QStringList({QStringLiteral("背景 A"), "B", "C", "D"}));
    EXPECT_EQ(loaded.lastLayer->name, "D");
}

TEST(ProjectFile, ContourIsWrittenBranchBeforeNext)
{
    CVemoDoc doc;
    buildRichProject(doc);
    const QByteArray bytes = projectBytes(doc);
    // The contour block of B: after its tag, count and nextId, the ids in order.
    const QByteArray tag = QByteArray::fromHex("1200") + QByteArray::fromHex("05000000");
    const int at = bytes.indexOf(tag);
    ASSERT_GE(at, 0);
    QList<int> ids;
    for (int i = 0; i < 5; ++i)
        ids << qFromLittleEndian<qint32>(bytes.constData() + at + 2 + 8 + 36 * i);
    // The contour is walked depth first, with a branch before next. Root 0 leads to 1; 1's branch
    // is 3, followed by 4; only then comes 1's next, which is 2. This matches the links checked in
    // RichProjectRoundTrips.
    EXPECT_EQ(ids, QList<int>({0, 1, 3, 4, 2}));
}

TEST(ProjectFile, FirstRecordIsTopLevelWhateverItsOwner)
{
    CVemoDoc doc;
    Layer* orphan = CVemoDoc::newLayer();
    orphan->name = "x";
    orphan->ownerName = "somebody";
    doc.appendTopLayer(orphan);
    CVemoDoc loaded;
    ASSERT_TRUE(loadBytes(loaded, projectBytes(doc)).complete);
    ASSERT_NE(loaded.firstLayer, nullptr);
    EXPECT_EQ(loaded.firstLayer->ownerName, "somebody");
}

TEST(ProjectFile, ShortPngInAThousandByteBlockLoads)
{
    CVemoDoc doc;
    Layer* l = CVemoDoc::newLayer();
    l->leftImage = patternImage(2, 2, 9);
    doc.appendTopLayer(l);
    const QByteArray bytes = projectBytes(doc);
    // The search starts past the 24-byte header and a further 14 bytes, so it cannot match bytes
    // there.
    const int at = bytes.indexOf(QByteArray::fromHex("1000"), 24 + 14);
    ASSERT_GE(at, 0);
    // The length field reads 1000 even though a 2x2 PNG is much shorter. The block is padded, and
    // the loader must stop at the PNG's own end.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + at + 2), 1000u);
    EXPECT_TRUE(bytes.endsWith(QByteArray(16, '\0'))) << "the block is zero padded";
    CVemoDoc loaded;
    ASSERT_TRUE(loadBytes(loaded, bytes).complete);
    EXPECT_EQ(loaded.firstLayer->leftImage, l->leftImage);
}

TEST(ProjectFile, SaveReplacesAtomicallyAndReportsFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.vmx");
    CVemoDoc doc;
    buildRichProject(doc);
    doc.changed = 1;
    ASSERT_TRUE(saveProject(doc, path).ok);
    // A successful save clears the changed flag. The failing save below must leave it set.
    EXPECT_EQ(doc.changed, 0);

    CVemoDoc other;
    other.changed = 1;
    // The folder does not exist, so the save fails before anything is written.
    const SaveResult bad = saveProject(other, dir.filePath("missing/folder/p.vmx"));
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.message.isEmpty());
    EXPECT_EQ(other.changed, 1) << "a failed save leaves the project marked changed";

    // Nothing but the project itself stays in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"p.vmx"}));
}

TEST(AtomicFile, AWriterThatGivesUpLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.bin");
    ASSERT_TRUE(writeAtomically(path, [](QIODevice* d) { return d->write("old") == 3; }));
    // Half written, then the writer fails: the old bytes stay, nothing else appears.
    EXPECT_FALSE(writeAtomically(path, [](QIODevice* d) {
        d->write(QByteArray(100000, 'x'));
        return false;
    }));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    // Hidden files are listed as well, so a leftover temporary file would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"out.bin"}));
    // A missing folder fails even when the writer succeeds.
    EXPECT_FALSE(writeAtomically(dir.filePath("none/out.bin"), [](QIODevice*) { return true; }));
}

TEST(TemplateFile, EmptyTemplateIsTheMagic)
{
    QTemporaryDir dir;
    CVemoDoc doc;
    ASSERT_TRUE(saveTemplate(doc, dir.filePath("t.vmt")).ok);
    QFile f(dir.filePath("t.vmt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // With no layers, only the magic is written.
    EXPECT_EQ(f.readAll(), QByteArray("VEMT1.00"));
    EXPECT_FALSE(saveTemplate(doc, dir.filePath("no/such/t.vmt")).ok);
}

TEST(TemplateFile, AppendsLayersAndKeepsSettings)
{
    QTemporaryDir dir;
    CVemoDoc source;
    Layer* c = CVemoDoc::newLayer();
    c->name = "C";
    source.appendTopLayer(c);
    Layer* d = CVemoDoc::newLayer();
    d->name = "D";
    d->ownerName = "C";
    CVemoDoc::appendSubLayer(c, d);
    source.canvasWidth = 20;
    ASSERT_TRUE(saveTemplate(source, dir.filePath("t.vmt")).ok);

    CVemoDoc target;
    for (const char* n : {"A", "B"}) {
        Layer* l = CVemoDoc::newLayer();
        l->name = n;
        target.appendTopLayer(l);
    }
    target.changed = 0;
    const LoadResult r = loadTemplate(target, dir.filePath("t.vmt"));
    EXPECT_TRUE(r.complete);
    QStringList order;
    target.forEachLayer([&](Layer* l) { order << l->name; });
    // The template's layers come after the layers already in the document, and the sub-layer stays
    // under its owner.
    EXPECT_EQ(order, QStringList({"A", "B", "C", "D"}));
    EXPECT_EQ(target.lastLayer->name, "C");
    EXPECT_EQ(target.lastLayer->firstChild->name, "D");
    // The template's width of 20 is not applied. Both this document and the empty one keep 6 by 9.
    EXPECT_FLOAT_EQ(target.canvasWidth, 6.0f);

    CVemoDoc empty;
    ASSERT_TRUE(loadTemplate(empty, dir.filePath("t.vmt")).complete);
    EXPECT_FLOAT_EQ(empty.canvasWidth, 6.0f);
    EXPECT_FLOAT_EQ(empty.canvasHeight, 9.0f);
}

TEST(TemplateFile, ProjectOfferedAsTemplateIsRefused)
{
    CVemoDoc doc;
    buildRichProject(doc);
    CVemoDoc target;
    const LoadResult r = loadBytes(target, projectBytes(doc), true);
    // Bytes written by the project writer are refused by the template loader with its version
    // message, and no layer is added.
    EXPECT_EQ(r.message, QStringLiteral("文件打开错误，不支持的版本！"));
    EXPECT_EQ(target.firstLayer, nullptr);
}

TEST(TemplateFile, StringLimitIsFourBytesBelowTheProjects)
{
    // A 128-character name (258 bytes), as an older writer could store it,
    // fits a project but not a template.
    QByteArray item = QByteArray::fromHex("0000") + QByteArray::fromHex("02010000");
    // The length field 0x102 is 258 bytes: 128 UTF-16 units plus a 2-byte terminator.
    for (int i = 0; i < 128; ++i)
        item += QByteArray::fromHex("6E00");
    // A terminator follows, then the owner item: tag 1, length 2, an empty string.
    item += QByteArray::fromHex("0000") + QByteArray::fromHex("0100" "02000000" "0000");
    CVemoDoc empty;
    CVemoDoc p;
    EXPECT_TRUE(loadBytes(p, projectBytes(empty) + item).complete);
    ASSERT_NE(p.firstLayer, nullptr);
    EXPECT_EQ(p.firstLayer->name.size(), 128);

    CVemoDoc t;
    // The same item after the template magic goes past the template's lower limit, so loading
    // stops with the generic open error.
    const LoadResult r = loadBytes(t, "VEMT1.00" + item, true);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.message, QStringLiteral("文件打开错误！"));
}

TEST(Names, EveryWrittenNameReadsBackFromBothFiles)
{
    // Names up to the limit are kept whole; longer ones, such as a 129-unit
    // name an older project may hold, are cut the same way in the layer and
    // in its sub-layers' owner name, never inside a surrogate pair.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    // Each pair gives a name and what fitName makes of it, keeping at most 127 UTF-16 units. The
    // clef takes two units. 126 'a' plus the clef would be 128 units, so the whole pair is
    // dropped. 125 'a' plus the clef plus 'z' is also 128 units, and dropping only 'z' leaves 127.
    const QString cases[][2] = {
        {QString(127, QChar(0x540D)), QString(127, QChar(0x540D))},
        {QString(129, QChar('n')), QString(127, QChar('n'))},
        {QString(126, QChar('a')) + clef, QString(126, QChar('a'))},
        {QString(125, QChar('a')) + clef + "z", QString(125, QChar('a')) + clef},
        {QString(300, QChar(0x957F)), QString(127, QChar(0x957F))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitName(c[0]), c[1]);
        CVemoDoc doc;
        Layer* owner = CVemoDoc::newLayer();
        owner->name = c[0];
        doc.appendTopLayer(owner);
        Layer* sub = CVemoDoc::newLayer();
        sub->name = "s";
        sub->ownerName = c[0];
        // The owner name is set to the same uncut name. It must be cut exactly like the layer
        // name, or the sub-layer would not be placed under its owner when loaded.
        CVemoDoc::appendSubLayer(owner, sub);
        QByteArray project, tmpl;
        QBuffer pb(&project), tb(&tmpl);
        pb.open(QIODevice::WriteOnly);
        tb.open(QIODevice::WriteOnly);
        ASSERT_TRUE(writeProject(doc, &pb));
        ASSERT_TRUE(writeTemplate(doc, &tb));
        CVemoDoc fromProject, fromTemplate;
        ASSERT_TRUE(loadBytes(fromProject, project).complete);
        ASSERT_TRUE(loadBytes(fromTemplate, tmpl, true).complete);
        for (const CVemoDoc* back : {&fromProject, &fromTemplate}) {
            ASSERT_NE(back->firstLayer, nullptr);
            EXPECT_EQ(back->firstLayer->name, c[1]);
            ASSERT_NE(back->firstLayer->firstChild, nullptr) << "the sub-layer stays under its owner";
            EXPECT_EQ(back->firstLayer->firstChild->ownerName, c[1]);
        }
    }
}

TEST(Names, FileNameIsTheLastComponentWhateverTheSeparator)
{
    const char* cases[][2] = {
        {"a.png", "a.png"},
        {"dir/a.png", "a.png"},
        {"C:\\photos\\b.jpg", "b.jpg"},
        {"mixed\\dir/c.bmp", "c.bmp"},
        {"mixed/dir\\d.bmp", "d.bmp"},
        {"/abs/e.psd", "e.psd"},
    };
    // Backslash and slash both count as separators, in either order and even when mixed in one
    // path.
    for (const auto& c : cases)
        EXPECT_EQ(fileNameOf(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

} // namespace
