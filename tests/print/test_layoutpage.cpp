/*
 * Checks layoutpage::renderPage and layoutpage::writePageFile on one small PageJob. The expected
 * page is white paper of the job's size times the output dpi, with the picture drawn at its real
 * size at the margins. When the job carries a render callback, the callback draws the picture into
 * a target sized from the picture's inches at the output dpi, and its failure fails the page. File
 * writing picks the format by the path's ending, stores the resolution in the file, and leaves no
 * file behind when it fails.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include "model/imaging.h"
#include "print/layoutpage.h"

using layoutpage::PageJob;

namespace {

// A 2 x 1 inch picture at 72 ppi, red with a blue right half, on 4 x 3 inch paper.
PageJob job()
{
    // 144 x 72 pixels at 72 ppi is the 2 x 1 inches set below; the blue half starts at column 72,
    // one inch in.
    QImage picture = img::create(144, 72);
    picture.fill(0xFFFF0000u);
    for (int y = 0; y < 72; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        std::fill(row + 72, row + 144, 0xFF0000FFu);
    }
    PageJob j;
    j.picture = picture;
    j.pictureWidthInches = 2;
    j.pictureHeightInches = 1;
    j.marginLeft = 0.5f;
    j.marginTop = 0.25f;
    j.paperWidth = 4;
    j.paperHeight = 3;
    return j;
}

TEST(LayoutPage, PictureAtItsRealSizeAtTheMargins)
{
    // At 100 dpi the 4 x 3 inch paper is 400 x 300 pixels. The picture spans x 50 to 250 and y 25
    // to 125, and its halves meet at 50 + 100 = 150.
    const QImage page = layoutpage::renderPage(job(), 100);
    ASSERT_EQ(page.size(), QSize(400, 300));
    EXPECT_NEAR(img::dpiX(page), 100, 0.01);
    EXPECT_EQ(img::pixelAt(page, 49, 100), 0xFFFFFFFFu);   // left margin: paper
    EXPECT_EQ(img::pixelAt(page, 51, 26), 0xFFFF0000u);    // picture's top-left
    EXPECT_EQ(img::pixelAt(page, 148, 50), 0xFFFF0000u);
    EXPECT_EQ(img::pixelAt(page, 152, 50), 0xFF0000FFu);   // its middle at 0.5 + 1 inch
    EXPECT_EQ(img::pixelAt(page, 248, 123), 0xFF0000FFu);
    EXPECT_EQ(img::pixelAt(page, 251, 100), 0xFFFFFFFFu);  // right of it: paper
    EXPECT_EQ(img::pixelAt(page, 100, 126), 0xFFFFFFFFu);  // below it

    // Negative margins cut the picture off at the paper's edge.
    PageJob off = job();
    // At -1.5 inches the picture spans x -150 to 50 at 100 dpi, so only its blue half, from -50 to
    // 50, lands on the paper, and paper shows from x 50.
    off.marginLeft = -1.5f;
    const QImage cut = layoutpage::renderPage(off, 100);
    EXPECT_EQ(img::pixelAt(cut, 10, 50), 0xFF0000FFu);
    EXPECT_EQ(img::pixelAt(cut, 60, 50), 0xFFFFFFFFu);
}

TEST(LayoutPage, ARendererDrawsThePictureAtTheOutputsResolution)
{
    PageJob j = job();
    QSize asked;
    double askedDpi = 0;
    // The callback records the target it is handed and paints it green, so the checks below show
    // where and at what size the page places what it draws.
    j.render = [&](QImage& target) {
        asked = target.size();
        askedDpi = img::dpiX(target);
        target.fill(0xFF00FF00u);
        return true;
    };
    const QImage page = layoutpage::renderPage(j, 150);
    EXPECT_EQ(asked, QSize(300, 150));   // 2 x 1 inches at 150 dpi, not the 72 ppi composite
    EXPECT_NEAR(askedDpi, 150, 0.05);   // kept as whole dots per metre
    // The picture's top-left at 150 dpi is (75, 37.5) and its bottom-right is (375, 187.5), so
    // (76, 38) and (374, 186) lie just inside it and x 73 and 377 lie just outside.
    EXPECT_EQ(img::pixelAt(page, 76, 38), 0xFF00FF00u);
    EXPECT_EQ(img::pixelAt(page, 374, 186), 0xFF00FF00u);
    EXPECT_EQ(img::pixelAt(page, 73, 100), 0xFFFFFFFFu);
    EXPECT_EQ(img::pixelAt(page, 377, 100), 0xFFFFFFFFu);

    // A renderer that fails (out of memory) fails the page, and the file.
    j.render = [](QImage&) { return false; };
    // A callback returning false makes renderPage return a null image, and writePageFile then
    // reports kNoMemoryText and creates no file.
    EXPECT_TRUE(layoutpage::renderPage(j, 150).isNull());
    QTemporaryDir dir;
    const layoutpage::FileResult r = layoutpage::writePageFile(j, dir.filePath(QStringLiteral("p.bmp")), 150);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QString::fromUtf8(layoutpage::kNoMemoryText));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("p.bmp"))));

    // No picture at all: a blank page.
    PageJob empty = job();
    // A null picture still gives a valid white page of the paper's size.
    empty.picture = QImage();
    const QImage blank = layoutpage::renderPage(empty, 100);
    ASSERT_FALSE(blank.isNull());
    EXPECT_EQ(img::pixelAt(blank, 100, 50), 0xFFFFFFFFu);
}

float tiffResolution(const QString& path)
{
    // Reads a TIFF back with libtiff. It returns -1 when the file cannot be opened, -2 when the
    // image cannot be read, is not 400 pixels wide, or lacks the picture's red at (60, 30), and
    // otherwise the stored X resolution.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return -1;
    float x = 0;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x);
    uint32_t w = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    // Also check a pixel: the picture's red at (60, 30).
    uint32_t h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(size_t(w) * h);
    // TIFFReadRGBAImageOriented packs each pixel as ABGR, so opaque red reads as 0xFF0000FF.
    // Top-left orientation lets row 30 be indexed as 30 * w.
    const bool read = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
    TIFFClose(tif);
    if (!read || w != 400 || raster[30 * w + 60] != 0xFF0000FFu)   // ABGR
        return -2;
    return x;
}

TEST(LayoutPage, FilesByEndingWithTheirResolution)
{
    QTemporaryDir dir;
    // Both tif spellings are tried, so the ending is matched without regard to case.
    for (const char* name : {"page.bmp", "page.jpg", "page.tif", "PAGE.TIF"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        const layoutpage::FileResult r = layoutpage::writePageFile(job(), path, 100);
        ASSERT_TRUE(r.ok) << name << " " << r.message.toStdString();
        // TIFF files are checked through libtiff, and the others through img::decodeFile.
        if (path.endsWith(QLatin1String("IF"), Qt::CaseInsensitive)) {
            EXPECT_FLOAT_EQ(tiffResolution(path), 100) << name;
        } else {
            const QImage back = img::decodeFile(path);
            ASSERT_EQ(back.size(), QSize(400, 300)) << name;
            EXPECT_NEAR(img::dpiX(back), 100, 0.5) << name;
            // JPEG is lossy, so red only has to come within 8 of pure red, counting its lost red
            // and any green gained together.
            EXPECT_LT(qAbs(qRed(img::pixelAt(back, 60, 30)) - 255) + qGreen(img::pixelAt(back, 60, 30)), 8) << name;
        }
    }
    // Four files and no more means each write left no temporary file next to its output.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);   // no temporary left beside them
}

TEST(LayoutPage, FailedWritesLeaveNoFile)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("page.png"));
    // A png ending is not one of the written formats, so the write fails with a message.
    layoutpage::FileResult r = layoutpage::writePageFile(job(), png, 100);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
    // Missing folders make both the BMP and the TIFF writer fail with the same leading failure
    // text.
    for (const char* name : {"no/page.bmp", "no/page.tif"}) {
        r = layoutpage::writePageFile(job(), dir.filePath(QString::fromLatin1(name)), 100);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_TRUE(r.message.startsWith(QString::fromUtf8("文件保存失败！"))) << r.message.toStdString();
    }
    PageJob noPaper = job();
    // Paper with zero width fails the write. The empty folder then shows that none of the failed
    // writes left a file.
    noPaper.paperWidth = 0;
    r = layoutpage::writePageFile(noPaper, dir.filePath(QStringLiteral("p.bmp")), 100);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
