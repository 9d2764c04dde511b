// Stereo camera files: two JPEGs in one file behind an index in the first.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

#include "model/imageimport.h"
#include "model/layer.h"
#include "model/mpo.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "tests/cli/cli_runner.h"

namespace {

// The two views are filled with clearly different colours, so the checks can tell which JPEG ended
// up as which image. near() allows for JPEG loss.
constexpr QRgb kLeftColour = 0xFFC81E1Eu;
constexpr QRgb kRightColour = 0xFF1E1EC8u;

// Encodes a solid-colour picture as JPEG at quality 95 in memory.
QByteArray jpeg(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// The defaults build a valid two-view file. Tests change the byte order, the two entry types or
// the size of the second picture.
struct MpoSpec {
    bool bigEndian = true;
    uint32_t firstType = 0x020002 | 0x20000000u;   // representative view of a disparity set
    uint32_t secondType = mpo::kTypeDisparity;
    QSize secondSize{64, 48};
};

// The first JPEG with an APP2 "MPF" index right after its start mark, then
// the second JPEG. The index is 82 bytes: header, three fields, two entries.
struct Mpo {
    QByteArray bytes;
    int indexAt = 0;   // file position of the index's byte-order mark
    int size = 0;      // of the index
};

// The index is a byte-order mark, a 4-byte offset of 8 to the field list, a count of 3 and three
// 12-byte fields. A zero next-list offset follows, then two 16-byte entries of type, size, offset
// and two 16-bit zeros: 4+4+2+36+4+32 = 82 bytes.
Mpo makeMpo(const MpoSpec& spec = {})
{
    const QByteArray first = jpeg(64, 48, kLeftColour);
    const QByteArray second = jpeg(spec.secondSize.width(), spec.secondSize.height(), kRightColour);
    QByteArray index;
    auto u16 = [&](uint32_t v) {
        if (spec.bigEndian)
            index.append(char(v >> 8)).append(char(v));
        else
            index.append(char(v)).append(char(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        if (spec.bigEndian) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    index.append(spec.bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4));
    u32(8);
    u16(3);
    // Each field is its tag, type, count and value. The comma operator keeps each field's appends
    // on one line, and their order is the byte order in the index.
    u16(0xB000), u16(7), u32(4), index.append("0100", 4);
    u16(0xB001), u16(4), u32(1), u32(2);
    u16(0xB002), u16(7), u32(32), u32(50);
    u32(0);
    // base is where the index starts in the finished file: the 2-byte start mark, the 4-byte APP2
    // mark and length, and "MPF\0". Entry offsets count from there.
    const int base = 2 + 4 + 4;
    // The first picture grows by the segment placed inside it: 4 bytes of mark and length, 4 of
    // "MPF\0" and 82 of index. For a 1000-byte JPEG, firstSize is 1090, and the second entry's
    // offset is 1090 − 10 = 1080.
    const int firstSize = first.size() + 4 + 4 + 82;
    u32(spec.firstType), u32(uint32_t(firstSize)), u32(0), u16(0), u16(0);
    u32(spec.secondType), u32(uint32_t(second.size())), u32(uint32_t(firstSize - base)), u16(0), u16(0);
    EXPECT_EQ(index.size(), 82);

    QByteArray segment("\xFF\xE2", 2);
    // The segment length counts its own 2 bytes, plus "MPF\0" and the index: 88. That fits in the
    // low byte, so the high byte is 0.
    segment.append(char(0)).append(char(2 + 4 + 82)).append("MPF\0", 4).append(index);
    Mpo out;
    // The segment goes right after the first JPEG's 2-byte start mark, and the second JPEG follows
    // the first unchanged.
    out.bytes = first.left(2) + segment + first.mid(2) + second;
    out.indexAt = base;
    out.size = 82;
    return out;
}

// Two colours count as near when every channel differs by less than 12, which allows for JPEG
// loss.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 12 && std::abs(qGreen(a) - qGreen(b)) < 12 && std::abs(qBlue(a) - qBlue(b)) < 12;
}

class MpoTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QStringList told;

    // Writes the bytes to a file in the temporary folder and returns its path; the file is closed
    // when f goes out of scope.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    ImportQuestions questions()
    {
        ImportQuestions q;
        // Every question is answered yes, so a file that can be imported as a pair always becomes
        // one. Messages are recorded for checking.
        q.split = [](const QString&) { return true; };
        q.pair = [](const QString&, const QString&) { return true; };
        q.inform = [this](const QString& text, const QString&) { told << text; };
        return q;
    }
    // A good import leaves exactly one pair layer, with both views 64×48 and each in its own
    // colour.
    static void expectPair(const CVemoDoc& doc)
    {
        ASSERT_NE(doc.firstLayer, nullptr);
        const Layer* l = doc.firstLayer;
        EXPECT_EQ(l->next, nullptr);
        EXPECT_EQ(l->kind, LayerKind::Pair);
        ASSERT_EQ(l->leftImage.size(), QSize(64, 48));
        ASSERT_EQ(l->rightImage.size(), QSize(64, 48));
        EXPECT_TRUE(near(l->leftImage.pixel(10, 10), kLeftColour));
        EXPECT_TRUE(near(l->rightImage.pixel(50, 40), kRightColour));
    }
};

// The cases cover both byte orders, the ending in either case, a .jpg ending and a drop. Each
// index must read as Valid, and the second entry must end exactly at the end of the file.
TEST_F(MpoTest, TwoPictureFileImportsAsOnePairLayer)
{
    struct Case {
        const char* name;
        bool bigEndian;
        bool drop;
    } cases[] = {
        {"camera.mpo", true, false}, {"phone.MPO", false, false}, {"stereo.jpg", true, false}, {"dropped.mpo", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MpoSpec spec;
        spec.bigEndian = c.bigEndian;
        const Mpo m = makeMpo(spec);
        std::vector<mpo::Entry> entries;
        ASSERT_EQ(mpo::readIndex(m.bytes, &entries), mpo::Index::Valid);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].offset + entries[1].size, m.bytes.size());
        EXPECT_EQ(entries[1].type(), mpo::kTypeDisparity);
        const QString path = write(QString::fromLatin1(c.name), m.bytes);
        CVemoDoc doc;
        EXPECT_TRUE(c.drop ? importDropped(doc, {path}, questions()) : importFiles(doc, {path}, questions()));
        expectPair(doc);
        EXPECT_FLOAT_EQ(doc.firstLayer->width, doc.canvasWidth);
    }
    EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
}

// When the second entry is not of the disparity type, a .jpg imports as a single photo from the
// first JPEG. The same bytes named .mpo import nothing and give one message.
TEST_F(MpoTest, JpegWhoseIndexOnlyHoldsAPreviewStaysAPhoto)
{
    // Cameras index a smaller preview of the photo itself; that is no right view.
    MpoSpec spec;
    spec.firstType = 0x030000;
    spec.secondType = 0x010001;
    spec.secondSize = {32, 24};
    CVemoDoc doc;
    importFiles(doc, {write("photo.jpg", makeMpo(spec).bytes)}, questions());
    ASSERT_NE(doc.firstLayer, nullptr);
    EXPECT_EQ(doc.firstLayer->kind, LayerKind::Single);
    EXPECT_TRUE(doc.firstLayer->rightImage.isNull());
    EXPECT_TRUE(near(doc.firstLayer->leftImage.pixel(5, 5), kLeftColour));
    // The same file named .mpo has no second view to offer.
    CVemoDoc named;
    EXPECT_FALSE(importFiles(named, {write("photo.mpo", makeMpo(spec).bytes)}, questions()));
    EXPECT_EQ(named.firstLayer, nullptr);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("MPO立体照片已损坏")));
}

// Offsets are from the byte-order mark. +7 is the low byte of the first field offset, +8 and +9
// the field count, and +31 and +33 the picture count. +41 is the entry byte count and +45 the
// entry list offset. The second entry starts at +66, with its size at +70 and its offset at +74 to
// +77. In the pair cases readIndex reports Damaged, yet the import still yields the pair with no
// message. Cutting off picture data is refused with a message that begins with the quoted path.
TEST_F(MpoTest, DamagedIndexFallsBackToScanningOrIsRefused)
{
    struct Case {
        const char* what;
        std::function<void(Mpo&)> damage;
        bool pair;   // else refused, project unchanged
    } cases[] = {
        {"byte order mark", [](Mpo& m) { m.bytes[m.indexAt] = 'X'; }, true},
        {"first field beyond the index", [](Mpo& m) { m.bytes[m.indexAt + 7] = char(0x7F); }, true},
        {"65535 fields", [](Mpo& m) { m.bytes[m.indexAt + 8] = m.bytes[m.indexAt + 9] = char(0xFF); }, true},
        {"no pictures", [](Mpo& m) { m.bytes[m.indexAt + 33] = 0; }, true},
        {"a million pictures", [](Mpo& m) { m.bytes[m.indexAt + 31] = 0x0F; }, true},
        {"entry bytes not 16 per picture", [](Mpo& m) { m.bytes[m.indexAt + 41] = 31; }, true},
        {"entries beyond the index", [](Mpo& m) { m.bytes[m.indexAt + 45] = char(0xF0); }, true},
        {"second picture beyond the file", [](Mpo& m) { m.bytes[m.indexAt + 50 + 16 + 8] = 0x7F; }, true},
        {"second picture at garbage", [](Mpo& m) { m.bytes[m.indexAt + 50 + 16 + 11] ^= 0x40; }, true},
        {"second picture of size 0",
         [](Mpo& m) { std::fill_n(m.bytes.begin() + m.indexAt + 50 + 16 + 4, 4, char(0)); }, true},
        {"second picture cut short", [](Mpo& m) { m.bytes.chop(200); }, false},
        {"second picture missing",
         [](Mpo& m) { m.bytes.truncate(m.bytes.indexOf(QByteArray("\xFF\xD9", 2), m.indexAt + m.size) + 2); }, false},
        {"only the first picture's header", [](Mpo& m) { m.bytes.truncate(m.indexAt + m.size + 40); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mpo m = makeMpo();
        c.damage(m);
        std::vector<mpo::Entry> entries;
        told.clear();
        CVemoDoc doc;
        importFiles(doc, {write(QStringLiteral("damaged.mpo"), m.bytes)}, questions());
        if (c.pair) {
            EXPECT_EQ(mpo::readIndex(m.bytes, &entries), mpo::Index::Damaged);
            expectPair(doc);
            EXPECT_TRUE(told.isEmpty());
        } else {
            EXPECT_EQ(doc.firstLayer, nullptr);
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].startsWith(QStringLiteral("\"") + dir.filePath(QStringLiteral("damaged.mpo"))))
                << told[0].toStdString();
        }
    }
}

// The fixed seed 22 makes every round repeatable. Each round changes 1 to 4 bytes from 8 bytes
// before the index through its end, which covers the segment length and "MPF\0". Every third round
// also cuts the file at a random length.
TEST_F(MpoTest, RandomDamageNeverReadsOutsideTheFile)
{
    const Mpo good = makeMpo();
    QRandomGenerator rng(22);
    for (int round = 0; round < 3000; ++round) {
        Mpo m = good;
        for (int n = 1 + rng.bounded(4); n > 0; --n)
            m.bytes[m.indexAt - 8 + rng.bounded(m.size + 8)] = char(rng.bounded(256));
        if (round % 3 == 0)
            m.bytes.truncate(rng.bounded(m.bytes.size()));
        std::vector<mpo::Entry> entries;
        // Whenever the index still reads as Valid, there must be no more than kMaxEntries entries,
        // each inside the file. Any second picture that scanSecond finds must also end within the
        // file.
        if (mpo::readIndex(m.bytes, &entries) == mpo::Index::Valid) {
            ASSERT_LE(entries.size(), size_t(mpo::kMaxEntries));
            for (const mpo::Entry& e : entries)
                ASSERT_TRUE(e.offset >= 0 && e.size > 0 && e.offset + e.size <= m.bytes.size());
        }
        mpo::Entry a, b;
        if (mpo::scanSecond(m.bytes, &a, &b))
            ASSERT_LE(b.offset + b.size, m.bytes.size());
    }
}

// The command line's import saves the project, and reloading it gives the pair. A file with its
// last 300 bytes cut makes the command exit with 1, print nothing to standard output and name the
// damage on standard error.
TEST_F(MpoTest, CommandLineImportSavesThePair)
{
    const QString project = dir.filePath(QStringLiteral("p.vmx"));
    const CliResult run = runCli({QStringLiteral("import"), project, write(QStringLiteral("cam.mpo"), makeMpo().bytes)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    CVemoDoc doc;
    ASSERT_TRUE(loadProject(doc, project).complete);
    expectPair(doc);

    Mpo broken = makeMpo();
    broken.bytes.chop(300);
    const CliResult refused = runCli({QStringLiteral("import"), project, write(QStringLiteral("bad.mpo"), broken.bytes)});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(refused.err).contains(QStringLiteral("MPO立体照片已损坏")));
}

} // namespace
