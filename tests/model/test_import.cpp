/*
 * Tests importing photos into a document. importImage turns one file into one layer. importFiles
 * and importDropped handle lists of files and ask their questions through the ImportQuestions
 * callbacks: whether to split a wide photo into left and right, and whether to take a second photo
 * as the first one's right image. The fixture records every question and message and answers with
 * preset flags, so each test picks the user's answer before it imports. Other tests check that
 * imports fit the canvas, that the newest import comes first, and how unreadable files are
 * refused.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include "model/imageimport.h"
#include "model/imaging.h"
#include "model/psdimport.h"
#include "model/vemodoc.h"

namespace {

class ImportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QStringList splitAsked, pairAsked, told;
    bool splitAnswer = false, pairAnswer = false;

    // Each callback records the text it was given. split and pair answer with splitAnswer and
    // pairAnswer as they stand when asked, so a test may change them between imports.
    ImportQuestions questions()
    {
        ImportQuestions q;
        q.split = [this](const QString& text) { splitAsked << text; return splitAnswer; };
        q.pair = [this](const QString& a, const QString& b) { pairAsked << pairQuestionText(a, b); return pairAnswer; };
        q.inform = [this](const QString& text, const QString&) { told << text; };
        return q;
    }

    // A photo whose columns can be told apart: red = x % 256, green = x / 256.
    QString photo(const char* name, int w, int h, double dpi = 96)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] = qRgb(x % 256, x / 256, y % 256);
        }
        img::setDpi(image, dpi, dpi);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    static QStringList topNames(const CVemoDoc& doc)
    {
        QStringList out;
        for (Layer* l = doc.firstLayer; l; l = l->next)
            out << l->name;
        return out;
    }
};

// A photo exactly twice as wide as high (2000×1000) is not offered a split; 3000×1000 is. With the
// default answer of no, the wide photo stays a single image.
TEST_F(ImportTest, SplitQuestionOnlyForPhotosWiderThanTwiceTheirHeight)
{
    CVemoDoc doc;
    importFiles(doc, {photo("square.png", 2000, 1000)}, questions());
    EXPECT_TRUE(splitAsked.isEmpty());
    const QString wide = photo("wide.png", 3000, 1000);
    importFiles(doc, {wide}, questions());
    ASSERT_EQ(splitAsked.size(), 1);
    EXPECT_EQ(splitAsked[0], wide + QStringLiteral("\n    是否要切分为左右照片！"));
    EXPECT_TRUE(doc.firstLayer->rightImage.isNull()) << "answered no";
}

// 3001 columns split into two halves of 1500. The right half starts at source column 1500, so its
// last column is source column 2999 and column 3000 is dropped. The pixel checks read the column
// back from red and green.
TEST_F(ImportTest, SplittingDropsTheOddColumn)
{
    splitAnswer = true;
    CVemoDoc doc;
    QString error;
    Layer* l = importImage(doc, photo("pair.png", 3001, 1000), questions().split, &error);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->leftImage.size(), QSize(1500, 1000));
    EXPECT_EQ(l->rightImage.size(), QSize(1500, 1000));
    EXPECT_EQ(l->kind, 1);
    EXPECT_EQ(img::pixelAt(l->leftImage, 1499, 7), qRgb(1499 % 256, 1499 / 256, 7));
    EXPECT_EQ(img::pixelAt(l->rightImage, 0, 7), qRgb(1500 % 256, 1500 / 256, 7));
    EXPECT_EQ(img::pixelAt(l->rightImage, 1499, 7), qRgb(2999 % 256, 2999 / 256, 7));
}

// The first import sets the canvas from the photo: 1800×2700 at 300 dpi is 6×9 inches, and the
// layer fills it from 0.
TEST_F(ImportTest, CanvasAndRectangles)
{
    CVemoDoc doc;
    QString error;
    Layer* first = importImage(doc, photo("first.png", 1800, 2700, 300), {}, &error);
    ASSERT_NE(first, nullptr);
    // 300 dpi is stored as 11811 dots per metre; the canvas is still whole inches.
    EXPECT_EQ(doc.canvasWidth, 6.0f);
    EXPECT_EQ(doc.canvasHeight, 9.0f);
    EXPECT_EQ(first->x, 0);
    EXPECT_EQ(first->width, doc.canvasWidth);
    EXPECT_EQ(first->height, doc.canvasHeight);
    EXPECT_EQ(first->name, "first.png");

    doc.canvasWidth = 6;
    doc.canvasHeight = 9;
    // Later imports fit the existing canvas. 1000×500 scaled to width 6 is 3 high and is centred:
    // y = (9 − 3) / 2 = 3. Importing leaves changed at 0.
    Layer* second = importImage(doc, photo("second.png", 1000, 500), {}, &error);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->width, 6);
    EXPECT_FLOAT_EQ(second->height, 3);
    EXPECT_FLOAT_EQ(second->y, 3);
    EXPECT_FLOAT_EQ(doc.canvasWidth, 6) << "the canvas stays";
    EXPECT_EQ(doc.changed, 0);
}

// Each import goes in front of the top-level list, so the last file given ends up first. With
// three files, no pairing is offered.
TEST_F(ImportTest, NewestImportComesFirst)
{
    CVemoDoc doc;
    importFiles(doc, {photo("a.png", 10, 10), photo("b.png", 10, 10), photo("c.png", 10, 10)}, questions());
    EXPECT_EQ(topNames(doc), QStringList({"c.png", "b.png", "a.png"}));
    EXPECT_TRUE(pairAsked.isEmpty());
}

// a and b are the same size, while c is one column wider. Saying yes to b joins it to a as a right
// image, leaving one layer of kind 2. Saying yes to c is refused with a message, and a stays kind
// 1 with no right image. Saying no keeps two layers, with the later one first.
TEST_F(ImportTest, PairQuestionForTwoPhotos)
{
    const QString a = photo("a.png", 40, 30), b = photo("b.png", 40, 30), c = photo("c.png", 41, 30);
    {
        pairAnswer = true;
        CVemoDoc doc;
        importFiles(doc, {a, b}, questions());
        ASSERT_EQ(pairAsked.size(), 1);
        EXPECT_EQ(pairAsked[0], QStringLiteral("是否需要把  \"") + b + QStringLiteral("\" 做为 \"") + a + QStringLiteral("\" 的右图导入！"));
        EXPECT_EQ(topNames(doc), QStringList({"a.png"}));
        EXPECT_EQ(doc.firstLayer->kind, 2);
        // Both photos come from the same generator, so the right image matches the left pixel for
        // pixel.
        EXPECT_EQ(img::pixelAt(doc.firstLayer->rightImage, 5, 5), img::pixelAt(doc.firstLayer->leftImage, 5, 5));
    }
    {
        CVemoDoc doc;
        importFiles(doc, {a, c}, questions());
        EXPECT_EQ(topNames(doc), QStringList({"a.png"}));
        EXPECT_EQ(doc.firstLayer->kind, 1);
        EXPECT_TRUE(doc.firstLayer->rightImage.isNull());
        EXPECT_EQ(told.value(0), QStringLiteral("照片大小不一致,不能导入！"));
    }
    {
        pairAnswer = false;
        CVemoDoc doc;
        importFiles(doc, {a, b}, questions());
        EXPECT_EQ(topNames(doc), QStringList({"b.png", "a.png"}));
    }
}

TEST_F(ImportTest, ReplaceImage)
{
    CVemoDoc doc;
    QString error;
    Layer* l = importImage(doc, photo("a.png", 40, 30), {}, &error);
    ASSERT_NE(l, nullptr);
    QString message;
    // which 1 puts the file in as the right image of a single-image layer, and kind becomes 0x21.
    EXPECT_TRUE(replaceImage(photo("r.png", 40, 30), 1, *l, &message));
    EXPECT_FALSE(l->rightImage.isNull());
    EXPECT_EQ(l->kind, 0x21);

    Layer* m = importImage(doc, photo("m.png", 40, 30), {}, &error);
    const QImage before = m->leftImage;
    // which -1 aims at the left image. A 40×31 file against a 40×30 layer is refused with a
    // message and the left image is kept.
    EXPECT_FALSE(replaceImage(photo("big.png", 40, 31), -1, *m, &message));
    EXPECT_EQ(message, QStringLiteral("图形宽高不相等，不能替换！"));
    EXPECT_EQ(m->kind, 0x21) << "the flag is set even when refused";
    EXPECT_EQ(m->leftImage, before);
}

// A file that is not a picture gives no layer and leaves the canvas at its default width of 6.
TEST_F(ImportTest, UnreadableFilesChangeNothing)
{
    const QString bad = dir.filePath("broken.jpg");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture at all");
    f.close();

    CVemoDoc doc;
    QString error;
    EXPECT_EQ(importImage(doc, bad, {}, &error), nullptr);
    EXPECT_EQ(doc.firstLayer, nullptr);
    EXPECT_FLOAT_EQ(doc.canvasWidth, 6);

    // A drop stops at the first photo that cannot be read and ignores other files.
    const QString good1 = photo("one.png", 10, 10), good2 = photo("two.png", 10, 10);
    // The drop imports one.png and passes over notes.txt without a word. It stops at broken.jpg
    // with one message, so two.png is never imported.
    importDropped(doc, {good1, dir.filePath("notes.txt"), bad, good2}, questions());
    EXPECT_EQ(topNames(doc), QStringList({"one.png"}));
    EXPECT_EQ(told, QStringList({QStringLiteral("\"") + bad + QStringLiteral("\"导入文件失败！")}));
}

} // namespace
