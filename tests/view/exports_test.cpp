/*
 * Checks the exports module, which turns a project into files: a 150 dpi JPEG anaglyph, a 300 dpi
 * side-by-side JPEG pair, a layer's own picture in the format its file ending names, and a whole
 * view at any resolution. Each file is read back and compared with what RenderComposite or the
 * module's in-memory pictures (pairPicture, viewPicture, anaglyphPicture) give, so the written and
 * the drawn results must agree. Failures come back as a Result with ok false and a message; the
 * streamed tests use a 70-inch-wide canvas, written in several blocks of rows, to check progress,
 * stopping and that an existing file survives.
 */
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "model/encoder.h"
#include "tests/view/testlayers.h"
#include "view/exports.h"
#include "view/render.h"

using namespace testlayers;

namespace {

struct ReadBack {
    QImage image;
    QByteArray format;
};

ReadBack readBack(const QString& path)
{
    // The format is taken from what QImageReader detects in the file, so the tests see what the
    // ending actually produced rather than what was asked for.
    QImageReader reader(path);
    ReadBack r;
    r.format = reader.format();
    r.image = reader.read();
    r.image.setColorSpace(QColorSpace());   // the file says sRGB; pictures in memory carry no tag
    return r;
}

// A pair, white in the left view and black in the right, at (1, 1), 1 × 1
// inch, on the default 6 × 9 canvas.
struct ExportsTest : ::testing::Test {
    QTemporaryDir dir;
    CVemoDoc doc;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // add returns the new layer, so its right picture can be set in the same statement; white
        // on the left and black on the right make the two views differ only in that square.
        add(doc, "pair", {1, 1, 1, 1}, solid(8, 8, 0xFFFFFFFFu), 0, LayerKind::Pair)->rightImage =
            solid(8, 8, 0xFF000000u);
    }
};

TEST_F(ExportsTest, AnaglyphIs150DpiJpeg)
{
    const exports::Result result = exports::exportAnaglyph(doc, path("a.jpg"));
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    const ReadBack back = readBack(path("a.jpg"));
    EXPECT_EQ(back.format, "jpeg");
    EXPECT_EQ(back.image.size(), QSize(900, 1350));
    EXPECT_NEAR(img::dpiX(back.image), 150, 0.5);
    EXPECT_NEAR(img::dpiY(back.image), 150, 0.5);
    // At 150 dpi the square covers 150 … 299 and 225 is its middle. Left luminance goes to red and
    // right luminance to green and blue, so white over black gives red, with ten levels left for
    // JPEG.
    const QRgb red = back.image.pixel(225, 225);   // white only in the left view
    EXPECT_GT(qRed(red), 245);
    EXPECT_LT(qGreen(red), 10);
    EXPECT_LT(qBlue(red), 10);
}

TEST_F(ExportsTest, PairIs300DpiJpegWithTheLeftViewOnTheLeft)
{
    const exports::Result result = exports::exportPair(doc, path("p.jpg"));
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    const ReadBack back = readBack(path("p.jpg"));
    EXPECT_EQ(back.format, "jpeg");
    EXPECT_EQ(back.image.size(), QSize(3600, 2700));
    EXPECT_NEAR(img::dpiX(back.image), 300, 0.5);
    // At 300 dpi the square covers 300 … 599 in each half; the right half starts 1800 columns
    // along, and 1000 lies outside the square.
    EXPECT_GT(qGray(back.image.pixel(450, 450)), 245);          // white in the left view
    EXPECT_LT(qGray(back.image.pixel(1800 + 450, 450)), 10);    // black in the right view
    EXPECT_LT(qGray(back.image.pixel(1000, 1000)), 10);         // black background in both halves
}

TEST_F(ExportsTest, PairHalvesAreExactlyTheTwoViews)
{
    // A second, shifted layer with one odd pixel makes the views differ, so swapped or resampled
    // halves would be caught; each half must equal RenderComposite at 300 dpi pixel for pixel.
    Layer* single = add(doc, "single", {2, 3, 2, 2}, solid(5, 5, 0xFF2080C0u), 30);
    single->leftImage.setPixel(2, 2, 0xFFFF00FFu);
    QString message;
    const QImage pair = exports::pairPicture(doc, &message);
    ASSERT_FALSE(pair.isNull());
    QImage left = target(1800, 2700, 300), right = target(1800, 2700, 300);
    ASSERT_TRUE(RenderComposite(doc, true, left));
    ASSERT_TRUE(RenderComposite(doc, false, right));
    EXPECT_TRUE(pair.copy(0, 0, 1800, 2700) == left);
    EXPECT_TRUE(pair.copy(1800, 0, 1800, 2700) == right);
}

TEST_F(ExportsTest, ProjectWithoutLayersGivesABlackAnaglyph)
{
    CVemoDoc empty;
    // A project without layers still gives a full-size 150 dpi picture, black within three levels
    // of JPEG noise.
    ASSERT_TRUE(exports::exportAnaglyph(empty, path("e.jpg")).ok);
    const QImage back = readBack(path("e.jpg")).image;
    EXPECT_EQ(back.size(), QSize(900, 1350));
    EXPECT_LT(qGray(back.pixel(450, 675)), 3);
}

TEST_F(ExportsTest, LayerPicturesByTheEnding)
{
    Layer* layer = doc.firstLayer;
    img::setDpi(layer->leftImage, 123, 123);
    // Index -1 takes the left picture and 1 the right. The file keeps the picture's own 8 × 8 size
    // and its 123 dpi, not the canvas size or an export resolution.
    ASSERT_TRUE(exports::exportLayerImage(layer, -1, path("l.png")).ok);
    ReadBack back = readBack(path("l.png"));
    EXPECT_EQ(back.format, "png");
    EXPECT_EQ(back.image.size(), QSize(8, 8));
    EXPECT_NEAR(img::dpiX(back.image), 123, 0.5);
    ASSERT_TRUE(exports::exportLayerImage(layer, -1, path("l.bmp")).ok);
    EXPECT_EQ(readBack(path("l.bmp")).format, "bmp");

    // No right picture: nothing written, nothing reported.
    layer->rightImage = QImage();
    const exports::Result none = exports::exportLayerImage(layer, 1, path("r.png"));
    EXPECT_TRUE(none.ok);
    EXPECT_FALSE(QFile::exists(path("r.png")));

    // A null layer, unlike a missing right picture, is refused with a message.
    EXPECT_EQ(exports::exportLayerImage(nullptr, -1, path("x.png")).message,
              QString::fromUtf8("必须先选定一个图层,才能导出！"));
}

TEST_F(ExportsTest, WriteFailuresAreReported)
{
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/a.jpg"));
    // Four exports aimed into a folder that does not exist, and a layer picture with a .gif
    // ending, all fail with the same message.
    for (const exports::Result& r : {exports::exportAnaglyph(doc, missing), exports::exportPair(doc, missing),
                                     exports::exportLayerImage(doc.firstLayer, -1, missing),
                                     exports::exportView(doc, true, 72, missing),
                                     exports::exportLayerImage(doc.firstLayer, -1, path("a.gif"))}) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QString::fromUtf8("文件保存失败！"));
    }
    EXPECT_FALSE(QFile::exists(path("a.gif")));
}

TEST_F(ExportsTest, CanvasTooLargeToDrawIsRefusedWithAMessage)
{
    doc.canvasWidth = 1.0e6f;   // 1.5e8 × 1350 pixels
    const exports::Result r = exports::exportAnaglyph(doc, path("big.jpg"));
    EXPECT_FALSE(r.ok);
    // 1e6 inches at 150 dpi is 1.5e8 columns; the message must be the one canvasSizeProblem gives
    // for the anaglyph's resolution, and no file may appear.
    EXPECT_EQ(r.message, canvasSizeProblem(doc, exports::kAnaglyphDpi));
    EXPECT_TRUE(r.message.contains(QStringLiteral("无法绘制")));
    EXPECT_FALSE(QFile::exists(path("big.jpg")));
}

TEST_F(ExportsTest, WholeViewAtAnyResolution)
{
    // At 72 dpi the canvas is 432 × 648 and the square covers 72 … 143, so (100, 100) lies inside
    // it and (10, 10) on the background; PNG keeps both exact.
    ASSERT_TRUE(exports::exportView(doc, true, 72, path("v.png")).ok);
    const ReadBack back = readBack(path("v.png"));
    EXPECT_EQ(back.image.size(), QSize(432, 648));
    EXPECT_NEAR(img::dpiX(back.image), 72, 0.01);
    EXPECT_EQ(back.image.pixel(100, 100), 0xFFFFFFFFu);
    EXPECT_EQ(back.image.pixel(10, 10), 0xFF000000u);
}

} // namespace

namespace {

// Every channel changes across the picture, and pixels where (x + y) % 5 is zero get alpha 90, so
// blending is exercised too.
QImage gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, (x * y) & 255, (x + y) % 5 ? 255 : 90));
    return image;
}

// The greatest difference in red, green or blue between two pictures, alpha ignored; b must be at
// least as large as a.
int largestDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

// Exports are streamed a block of rows at a time: a canvas wide enough to
// take several blocks must come out as the picture made in one piece.
TEST(StreamedExports, FilesMatchThePicturesMadeWhole)
{
    QTemporaryDir dir;
    CVemoDoc doc;
    doc.canvasWidth = 70;   // 21000 px wide at 300 dpi: rows of 84 KB, blocks of about 200 rows
    doc.canvasHeight = 2;
    // Two layers at depths 3 and -2 make the left and right views differ, and the 64 × 48 picture
    // is enlarged across nearly all 70 inches.
    add(doc, "wide", {0.5, 0.1, 69, 1.8}, gradient(64, 48), 3, LayerKind::Single);
    add(doc, "cut", {10, 0.4, 30, 1.2}, solid(8, 8, 0xFF2080F0u), -2, LayerKind::Region);

    QString message;
    const QString png = dir.filePath(QStringLiteral("v.png"));
    ASSERT_TRUE(exports::exportView(doc, false, 300, png).ok);
    const QImage view = exports::viewPicture(doc, false, 300, &message);
    const QImage pngBack = readBack(png).image;
    ASSERT_EQ(pngBack.size(), view.size());
    // PNG and BMP are lossless, so once alpha is dropped through RGB32 the file must equal the
    // picture made whole; the JPEG files below are allowed eight levels.
    EXPECT_EQ(pngBack.convertToFormat(QImage::Format_RGB32), view.convertToFormat(QImage::Format_RGB32));
    EXPECT_NEAR(img::dpiX(pngBack), 300, 0.5);

    const QString jpg = dir.filePath(QStringLiteral("p.jpg"));
    ASSERT_TRUE(exports::exportPair(doc, jpg).ok);
    const QImage pair = exports::pairPicture(doc, &message);
    const QImage jpgBack = readBack(jpg).image;
    ASSERT_EQ(jpgBack.size(), pair.size());
    EXPECT_LE(largestDifference(jpgBack, pair), 8);

    const QString anaglyph = dir.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(exports::exportAnaglyph(doc, anaglyph).ok);
    EXPECT_LE(largestDifference(readBack(anaglyph).image, exports::anaglyphPicture(doc, &message)), 8);

    const QString bmp = dir.filePath(QStringLiteral("l.bmp"));
    ASSERT_TRUE(exports::exportView(doc, true, 300, bmp).ok);
    const QImage left = exports::viewPicture(doc, true, 300, &message);
    EXPECT_EQ(readBack(bmp).image.convertToFormat(QImage::Format_RGB32), left.convertToFormat(QImage::Format_RGB32));
}

TEST(StreamedExports, AStoppedExportWritesNothingAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    CVemoDoc doc;
    doc.canvasWidth = 70;   // several blocks of rows in every export, so there is a "between"
    doc.canvasHeight = 8;
    add(doc, "wide", {0.5, 0.1, 69, 7.8}, gradient(64, 48), 3, LayerKind::Single);

    for (const char* name : {"v.png", "p.jpg", "a.jpg"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old file");
        old.close();
        int asked = 0;
        int lastDone = 0;
        // asked counts the calls, and the second call returns true, so the export is told to stop
        // after its first block.
        const exports::Stop stopSecond = [&] { return ++asked > 1; };
        const render::Progress progress = [&](int done, int) { lastDone = done; };
        const QByteArray which(name);
        const exports::Result r = which == "v.png" ? exports::exportView(doc, true, 300, path, progress, stopSecond)
                                  : which == "p.jpg" ? exports::exportPair(doc, path, progress, stopSecond)
                                                     : exports::exportAnaglyph(doc, path, progress, AnaglyphMethod::Gray,
                                                                               stopSecond);
        EXPECT_FALSE(r.ok) << name;
        // A stop is told apart from a failure by ok being false with an empty message.
        EXPECT_TRUE(r.message.isEmpty()) << name;
        EXPECT_EQ(asked, 2) << name << ": stopped between the first and the second block";
        EXPECT_GT(lastDone, 0) << name;
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old file")) << name;
        old.close();
        // Files accumulate across the loop, one kept file per name so far, so the count grows 1,
        // 2, 3; any further file would be a temporary one left behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                  qsizetype(std::string(name) == "v.png" ? 1 : std::string(name) == "p.jpg" ? 2 : 3))
            << name << ": no temporary file left behind";
    }
}
