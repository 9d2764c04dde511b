/*
 * Checks PSD import by running a Python script that writes the PSD fixtures, importing them into a
 * fresh CVemoDoc, and checking the group layer and its sub-layers. Pixels are compared with what
 * the PSD reader itself returns, using the call order OpenPsd, then GetLayerData, then ClosePsd.
 * The suite's fixtures go into one temporary directory made once per suite, which the tests also
 * write into. The reader's own fixtures come from a second script, either written into that
 * directory or made on first use by readerFixture. The tests cover refusal messages, damaged
 * layers, opacity, a recomposed merged image, depth maps, and names that survive saving and
 * reopening.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include "model/imageimport.h"
#include "model/imaging.h"
#include "model/projectfile.h"
#include "model/psddepth.h"
#include "model/psdimport.h"
#include "model/vemodoc.h"
#include "psdreader/lamelo.h"

namespace {

// The fixture's directory and its files live from SetUpTestSuite to TearDownTestSuite, so every
// test in the suite sees the same generated PSDs.
class PsdImport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // It is allocated here and deleted in TearDownTestSuite; until then the static pointer
        // stays null.
        dir = new QTemporaryDir;
        const QString script = QStringLiteral(VEMO_TEST_DATA "/../model/make_import_psd.py");
        const QByteArray command = "python3 '" + QFile::encodeName(script) + "' '" + QFile::encodeName(dir->path()) + "'";
        // A non-zero exit status from the script fails the setup, so no test runs against missing
        // fixtures.
        ASSERT_EQ(std::system(command.constData()), 0);
    }
    static void TearDownTestSuite() { delete dir; }
    static QString file(const char* name) { return dir->filePath(QString::fromUtf8(name)); }
    static QTemporaryDir* dir;
};
QTemporaryDir* PsdImport::dir = nullptr;

// Follows the next links from firstChild, so only direct children are listed; a layer without
// children gives an empty list.
QStringList subNames(const Layer* group)
{
    QStringList out;
    for (const Layer* s = group->firstChild; s; s = s->next)
        out << s->name;
    return out;
}

TEST_F(PsdImport, GroupWithClippedSubLayers)
{
    CVemoDoc doc;
    QString message;
    ASSERT_TRUE(importPsd(doc, file("scene.psd"), &message)) << message.toStdString();
    const Layer* group = doc.firstLayer;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, "scene.psd") << "no caption: the file name";
    EXPECT_EQ(group->kind, 3);
    EXPECT_EQ(group->leftImage.size(), QSize(1000, 1000));
    // Zero-size and off-canvas layers get no sub-layer.
    EXPECT_EQ(subNames(group), QStringList({"clipped", "inside"}));

    const Layer* clipped = group->firstChild;
    EXPECT_EQ(clipped->kind, 0x13);
    EXPECT_EQ(clipped->ownerName, "scene.psd");
    EXPECT_EQ(clipped->leftImage.size(), QSize(300, 300));
    EXPECT_FLOAT_EQ(clipped->x, 0);
    // The position is checked as the stored ratio 50 / 300, about 0.1667, not as a pixel count.
    EXPECT_FLOAT_EQ(clipped->y, float(50 / 300.0));
    EXPECT_FLOAT_EQ(clipped->width, 1.0f);

    // It holds the right-hand 300 columns of the PSD layer's pixels.
    ASSERT_EQ(OpenPsd(QFile::encodeName(file("scene.psd")).constData()), 0);
    QImage whole(400, 300, QImage::Format_ARGB32);
    // GetLayerData returns 1 on success and needs the buffer's byte size, here 400 × 300 × 4 =
    // 480000.
    ASSERT_EQ(GetLayerData(0, whole.bits(), int(whole.sizeInBytes())), 1);
    ClosePsd();
    // The sub-layer's pixel (x, y) must equal the PSD layer's (x + 100, y), so the layer's left
    // 100 columns were dropped.
    for (int y : {0, 150, 299})
        for (int x : {0, 150, 299})
            EXPECT_EQ(img::pixelAt(clipped->leftImage, x, y), img::pixelAt(whole, x + 100, y)) << x << "," << y;
    // An import by itself leaves the document marked as unchanged.
    EXPECT_EQ(doc.changed, 0);
}

TEST_F(PsdImport, CanvasFromTheFirstImportOnly)
{
    CVemoDoc doc;
    QString message;
    ASSERT_TRUE(importPsd(doc, file("poster.psd"), &message));
    EXPECT_FLOAT_EQ(doc.canvasWidth, 6);
    EXPECT_FLOAT_EQ(doc.canvasHeight, 9);
    EXPECT_EQ(doc.firstLayer->name, "Poster");
    EXPECT_FLOAT_EQ(doc.firstLayer->width, 6);
    EXPECT_FLOAT_EQ(doc.firstLayer->height, 9);

    // The second import keeps the canvas size from the first one, and its group is put in front of
    // the first.
    ASSERT_TRUE(importPsd(doc, file("scene.psd"), &message));
    EXPECT_FLOAT_EQ(doc.canvasWidth, 6) << "a project with layers keeps its canvas";
    EXPECT_EQ(doc.firstLayer->name, "scene.psd") << "the newest group comes first";
    EXPECT_EQ(doc.topLayerCount(), 2);
}

TEST_F(PsdImport, RefusalNamesTheReadersCode)
{
    // A file with the .psd ending but text inside; the refusal message must carry the reader's
    // error number, -10 here.
    QFile text(file("notes.psd"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a PSD file at all");
    text.close();
    CVemoDoc doc;
    QString message;
    EXPECT_FALSE(importPsd(doc, file("notes.psd"), &message));
    EXPECT_EQ(message, QStringLiteral("Psd文件打开失败,错误号-10（不是PSD文件或不支持的颜色模式）"));
    EXPECT_EQ(doc.firstLayer, nullptr);
    // The same message variable is overwritten; a file that does not exist gives error number -2
    // instead.
    EXPECT_FALSE(importPsd(doc, file("missing.psd"), &message));
    EXPECT_EQ(message, QStringLiteral("Psd文件打开失败,错误号-2（无法打开文件）"));
}

TEST_F(PsdImport, DamagedLayersImportEmptyAndAreNamedOnce)
{
    // The reader's own fixtures: "short" holds half the samples it needs.
    const QString script = QStringLiteral(VEMO_TEST_DATA "/../psdreader/make_psd.py");
    const QByteArray command = "python3 '" + QFile::encodeName(script) + "' '" + QFile::encodeName(dir->path()) + "'";
    // The reader's script writes short_layer.psd and fill_layers.psd into the suite's shared
    // directory.
    ASSERT_EQ(std::system(command.constData()), 0);
    CVemoDoc doc;
    QString message;
    ASSERT_TRUE(importPsd(doc, file("short_layer.psd"), &message));
    // The import still succeeds; the damaged layer is named once in the message, is kept as a
    // sub-layer, and has no pixels.
    EXPECT_EQ(message, QStringLiteral("以下图层的数据已损坏，导入时没有像素：short"));
    const Layer* group = doc.firstLayer;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(subNames(group), QStringList({"before", "short", "after"}));
    const Layer* shortLayer = group->firstChild->next;
    EXPECT_EQ(img::pixelAt(shortLayer->leftImage, 5, 5), 0u) << "transparent, not half-decoded";
    EXPECT_NE(img::pixelAt(group->firstChild->next->next->leftImage, 2, 2), 0u);

    // Clearing first means an empty message afterwards shows that fill layers raise no warning of
    // their own.
    message.clear();
    ASSERT_TRUE(importPsd(doc, file("fill_layers.psd"), &message));
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
}

// The reader's own fixtures, made once for the tests that need them.
QString readerFixture(const char* name)
{
    // Function-local statics run the script only on the first call; a failed run makes every later
    // call return an empty path, so the import's ASSERT fails.
    static QTemporaryDir made;
    static const bool ok = [] {
        const QString script = QStringLiteral(VEMO_TEST_DATA "/../psdreader/make_psd.py");
        const QByteArray command = "python3 '" + QFile::encodeName(script) + "' '" + QFile::encodeName(made.path()) + "'";
        return std::system(command.constData()) == 0;
    }();
    return ok ? made.filePath(QString::fromUtf8(name)) : QString();
}

TEST_F(PsdImport, GroupsHiddenLayersAndOpacityAreKept)
{
    // outer (opacity 128) holds a (200) and the hidden group inner, which
    // holds b; "hidden top" is hidden; "faint" has fill opacity 51.
    CVemoDoc doc;
    QString message;
    ASSERT_TRUE(importPsd(doc, readerFixture("nested_groups.psd"), &message)) << message.toStdString();
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    const Layer* group = doc.firstLayer;
    ASSERT_NE(group, nullptr);
    // Group membership is flattened into slash-joined names. A layer inside a hidden group counts
    // as not visible, as does a hidden layer.
    EXPECT_EQ(subNames(group), QStringList({"outer/inner/b", "outer/a", "hidden top", "faint"}));
    std::vector<int> visible;
    for (const Layer* s = group->firstChild; s; s = s->next)
        visible.push_back(s->visible);
    EXPECT_EQ(visible, (std::vector<int>{0, 1, 0, 1}));

    // Opacity is taken into the alpha: compare with the reader's own pixels.
    ASSERT_EQ(OpenPsd(QFile::encodeName(readerFixture("nested_groups.psd")).constData()), 0);
    QImage a(6, 5, QImage::Format_ARGB32), faint(4, 4, QImage::Format_ARGB32);
    // Indices 4 and 7 are the reader's layer numbers for "a" and "faint"; the buffers are 6 × 5
    // and 4 × 4.
    ASSERT_EQ(GetLayerData(4, a.bits(), int(a.sizeInBytes())), 1);
    ASSERT_EQ(GetLayerData(7, faint.bits(), int(faint.sizeInBytes())), 1);
    ClosePsd();
    const Layer* subA = group->firstChild->next;
    const Layer* subFaint = subA->next->next;
    for (int y = 1; y < 4; ++y) {
        for (int x = 1; x < 3; ++x) {
            const int alphaA = qAlpha(img::pixelAt(a, x, y));
            // 200 of 255, inside a group of 128 of 255: 100.4 of 255.
            EXPECT_NEAR(qAlpha(img::pixelAt(subA->leftImage, x, y)), alphaA * 200.0 * 128.0 / (255.0 * 255.0), 1.0);
            // Only red is compared, which shows the colour is kept while opacity changes only
            // alpha.
            EXPECT_EQ(qRgb(qRed(img::pixelAt(subA->leftImage, x, y)), 0, 0), qRgb(qRed(img::pixelAt(a, x, y)), 0, 0));
            // Fill opacity 51 of 255 is a factor of 0.2, so an alpha of 255 becomes about 51.
            EXPECT_NEAR(qAlpha(img::pixelAt(subFaint->leftImage, x, y)), qAlpha(img::pixelAt(faint, x, y)) * 0.2, 1.0);
        }
    }
}

TEST_F(PsdImport, MissingMergedImageIsDrawnFromTheLayers)
{
    CVemoDoc doc;
    QString message;
    ASSERT_TRUE(importPsd(doc, readerFixture("merged_cut.psd"), &message));
    // The message says the merged image was rebuilt from the layers; the checks below verify that
    // rebuild.
    EXPECT_EQ(message, QStringLiteral("文件的合成图像已损坏，已由图层重新合成"));
    const Layer* group = doc.firstLayer;
    ASSERT_EQ(group->leftImage.size(), QSize(30, 20));
    // "second" (at 3, 2) lies over "first" (at 1, 1), both half see-through
    // there; where neither is, nothing. Straight colours, drawn "over":
    // a = as + ad(1 - as), c = (cs as + cd ad (1 - as)) / a.
    const QRgb below = img::pixelAt(group->firstChild->leftImage, 3, 2);
    const QRgb above = img::pixelAt(group->firstChild->next->leftImage, 1, 1);
    ASSERT_TRUE(qAlpha(below) > 0 && qAlpha(below) < 255 && qAlpha(above) > 0 && qAlpha(above) < 255);
    const double as = qAlpha(above) / 255.0, ad = qAlpha(below) / 255.0;
    // For example, with as = ad = 0.5, a = 0.5 + 0.5 × 0.5 = 0.75, about 191 of 255.
    const double a = as + ad * (1 - as);
    const QRgb got = img::pixelAt(group->leftImage, 4, 3);
    EXPECT_NEAR(qAlpha(got), a * 255, 1.5);
    EXPECT_NEAR(qRed(got), (qRed(above) * as + qRed(below) * ad * (1 - as)) / a, 2.5);
    EXPECT_NEAR(qGreen(got), (qGreen(above) * as + qGreen(below) * ad * (1 - as)) / a, 2.5);
    EXPECT_EQ(img::pixelAt(group->leftImage, 0, 0), 0u);
}

TEST_F(PsdImport, PsdFirstThenPhotoAsksNoPairQuestion)
{
    QImage photo(20, 10, QImage::Format_ARGB32);
    photo.fill(0xFF336699);
    // The photo is written into the shared directory, next to scene.psd.
    ASSERT_TRUE(photo.save(file("photo.png")));
    int asked = 0;
    ImportQuestions q;
    q.pair = [&](const QString&, const QString&) { ++asked; return true; };
    CVemoDoc doc;
    // The pair callback counts its calls; the test expects none when the PSD comes first, and the
    // photo becomes the newest top layer.
    importFiles(doc, {file("scene.psd"), file("photo.png")}, q);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(doc.topLayerCount(), 2);
    EXPECT_EQ(doc.firstLayer->name, "photo.png");
}

TEST_F(PsdImport, DepthLayerBecomesItsSiblingsMap)
{
    CVemoDoc doc;
    QString message;
    ASSERT_TRUE(importPsd(doc, file("relief.psd"), &message)) << message.toStdString();
    // "face 深度" is face's map, not a layer; a depth layer without a sibling stays a layer.
    EXPECT_EQ(subNames(doc.firstLayer), QStringList({"face", "ground_depth"}));
    const Layer* face = doc.firstLayer->firstChild;
    const DepthMap& map = face->depthMap;
    ASSERT_FALSE(map.isNull());
    // Black stays at the layer's own depth, white comes 10 nearer.
    EXPECT_EQ(map.near, -10);
    EXPECT_EQ(map.far, 0);
    ASSERT_EQ(map.picture.size(), QSize(200, 200));
    ASSERT_EQ(map.picture.format(), QImage::Format_Grayscale8);
    // Laid where the depth layer lies on the canvas: its columns 150 … 249
    // are the face's 50 … 149; elsewhere far.
    for (int y : {0, 77, 199})
        for (int x : {0, 49, 50, 100, 149, 150, 199})
            EXPECT_EQ(map.picture.pixelColor(x, y).red(), x >= 50 && x < 150 ? y : 0) << x << "," << y;
    // ground_depth has no sibling named ground, so it stays a layer with no map.
    EXPECT_TRUE(doc.firstLayer->firstChild->next->depthMap.isNull());
}

TEST(PsdDepthNames, BothConventions)
{
    // A name maps to the part before its depth suffix, either the spaced form shown here or
    // "_depth"; an empty base or a missing separator gives an empty string.
    EXPECT_EQ(psddepth::mappedName(QStringLiteral("脸 深度")), QStringLiteral("脸"));
    EXPECT_EQ(psddepth::mappedName(QStringLiteral("sky_depth")), QStringLiteral("sky"));
    EXPECT_EQ(psddepth::mappedName(QStringLiteral("_depth")), QString());
    EXPECT_EQ(psddepth::mappedName(QStringLiteral("脸深度")), QString());
    EXPECT_EQ(psddepth::mappedName(QStringLiteral("depth")), QString());
}

TEST_F(PsdImport, NamesFitTheFilesAndSurviveReopening)
{
    // A relative path names the group after the file, and its sub-layers
    // stay sub-layers once the project has been saved and opened again; an
    // overlong layer name is cut before a surrogate pair it would split.
    const QString cwd = QDir::currentPath();
    // Relative file names resolve against the shared directory.
    ASSERT_TRUE(QDir::setCurrent(dir->path()));
    CVemoDoc doc;
    QString message;
    const bool relative = importPsd(doc, "scene.psd", &message);
    const bool longName = importPsd(doc, "long.psd", &message);
    // The old directory is restored before any ASSERT can return early and leave it changed.
    QDir::setCurrent(cwd);
    ASSERT_TRUE(relative && longName) << message.toStdString();
    // The expected cut name is 126 copies of one character.
    const QString cut = QString(126, QChar(0x957F));
    // Both the project format and the template format must keep the groups, their order, the
    // sub-layers and the owner names.
    for (const char* ending : {"vmx", "vmt"}) {
        const QString path = dir->filePath(QStringLiteral("names.") + ending);
        CVemoDoc back;
        if (QLatin1String(ending) == QLatin1String("vmx")) {
            ASSERT_TRUE(saveProject(doc, path).ok);
            ASSERT_TRUE(loadProject(back, path).complete);
        } else {
            ASSERT_TRUE(saveTemplate(doc, path).ok);
            ASSERT_TRUE(loadTemplate(back, path).complete);
        }
        ASSERT_EQ(back.topLayerCount(), 2) << ending;
        EXPECT_EQ(back.firstLayer->name, "long.psd");
        EXPECT_EQ(subNames(back.firstLayer), QStringList({cut}));
        EXPECT_EQ(back.lastLayer->name, "scene.psd");
        EXPECT_EQ(subNames(back.lastLayer), QStringList({"clipped", "inside"}));
        EXPECT_EQ(back.lastLayer->firstChild->ownerName, "scene.psd");
    }
}

} // namespace
