/*
 * Writes the interlaced print of a fixed two-layer project to TIFF, BMP and JPEG files through row
 * sinks, and checks what ends up on disk. The fixture first interlaces the project into an
 * ImageSink to get the expected picture. Most tests then write the same project through a file
 * sink and compare the file read back with that picture. Other tests feed a TIFF sink uneven
 * bands, cancel or fail writes and check that no file is left and an old file is untouched, pick
 * formats by file ending, and refuse oversized pictures before writing anything.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <atomic>

#include <tiffio.h>

#include "lenticular/interlacer.h"
#include "model/rowsink.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "tests/contour/contourfixture.h"
#include "tests/lenticular/tiffread.h"
#include "tests/view/testlayers.h"

using namespace lenticular;
using testlayers::add;
using testlayers::at;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        doc.canvasWidth = 3.5f;
        doc.canvasHeight = 2.25f;
        // 3.5 × 300 = 1050 and 2.25 × 300 = 675 dots, the size checked below.
        add(doc, "back", {0, 0, 3.5, 2.25}, fixture::pattern(330, 210, 7), -20);
        add(doc, "front", {0.5, 0.4, 1.5, 1.2}, fixture::pattern(150, 120, 99), 30);
        settings.lens.lpi = 20.4;
        settings.lens.dpi = 300;
        settings.lens.frames = 12;
        // Bands of 20 rows make the interlacer hand each sink many separate writes.
        settings.bandRows = 20;
        ImageSink sink;
        ASSERT_TRUE(interlaceProject(doc, settings, sink).ok());
        expected = sink.image();
        ASSERT_EQ(expected.size(), QSize(1050, 675));
    }

    // Takes a TIFF sink with the given options, or else a sink chosen by the file ending. It
    // returns Failed when no sink can be made, for instance for an unknown ending.
    PrintResult write(const QString& path, const std::atomic<bool>* cancel = nullptr, const TiffOptions* tiff = nullptr)
    {
        std::unique_ptr<RowSink> sink = tiff ? openTiff(path, *tiff) : openFile(path);
        if (!sink)
            return {PrintResult::Failed, QStringLiteral("no sink")};
        return interlaceProject(doc, settings, *sink, {}, cancel);
    }

    // Hidden files are listed too, so a leftover temporary would show up.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    CVemoDoc doc;
    PrintSettings settings;
    QImage expected;
};

TEST_F(FilesTest, TiffHoldsThePictureInStripsWithItsResolutionInEveryCodec)
{
    struct Case {
        const char* file;
        bool big;
        TiffCompression codec;
        uint16_t tag;
    };
    const Case cases[] = {
        {"print.tif", false, TiffCompression::Deflate, COMPRESSION_ADOBE_DEFLATE},
        {"big.tif", true, TiffCompression::Deflate, COMPRESSION_ADOBE_DEFLATE},
        {"lzw.tif", false, TiffCompression::Lzw, COMPRESSION_LZW},
        {"biglzw.tif", true, TiffCompression::Lzw, COMPRESSION_LZW},
        {"raw.tif", false, TiffCompression::None, COMPRESSION_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(c.file);
        TiffOptions options;
        // forceBigTiff writes the 64-bit TIFF variant even for a small picture, which r.big
        // reports back.
        options.forceBigTiff = c.big;
        options.compression = c.codec;
        const PrintResult result = write(path, nullptr, &options);
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        const TiffRead r = readTiff(path);
        EXPECT_EQ(r.big, c.big);
        EXPECT_EQ(r.compression, c.tag);
        EXPECT_EQ(r.unit, RESUNIT_INCH);
        EXPECT_FLOAT_EQ(r.xres, 300);
        EXPECT_FLOAT_EQ(r.yres, 300);
        EXPECT_GT(r.rowsPerStrip, 1u);
        EXPECT_LT(r.rowsPerStrip, 675u);   // several strips, not one block
        EXPECT_EQ(r.image, expected);
    }
    // The default TIFF codec is Deflate.
    EXPECT_EQ(TiffOptions().compression, TiffCompression::Deflate);
    // Only the five outputs may remain; no temporaries are left beside them.
    EXPECT_EQ(entries(), (QStringList{"big.tif", "biglzw.tif", "lzw.tif", "print.tif", "raw.tif"}))
        << entries().join(' ').toStdString();
}

TEST(TiffSink, StripsMadeTogetherAndApartReadBackInOrder)
{
    // A wide picture has strips of a few rows; bands of 45 and 7 rows end
    // in the middle of strips and hand over several strips at once.
    QTemporaryDir dir;
    // At 20000 pixels wide a strip holds only a few rows.
    const int width = 20000, height = 160;
    QImage picture = img::create(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x * 7 + y) & 0xFF, (y * 13) & 0xFF, (x / 80 + y * 3) & 0xFF);
    }
    const QString path = dir.filePath("wide.tif");
    std::unique_ptr<RowSink> sink = openTiff(path);
    ASSERT_TRUE(sink->begin(width, height, 150));
    for (int y = 0; y < height;) {
        // Bands alternate between 45 and 7 rows: 45 + 7 + 45 + 7 + 45 + 7 = 156, then the last
        // band is min(45, 4) = 4, for 160 in all.
        const int rows = std::min(y % 2 ? 7 : 45, height - y);
        // The row stride is passed separately, so the sink must step by bytesPerLine rather than
        // by the width.
        ASSERT_TRUE(sink->write(reinterpret_cast<const QRgb*>(picture.constScanLine(y)), picture.bytesPerLine(), rows));
        y += rows;
    }
    ASSERT_TRUE(sink->finish());
    const TiffRead r = readTiff(path);
    // Strips under 45 rows mean a 45-row band covers several strips and ends partway through one.
    EXPECT_LT(r.rowsPerStrip, 45u);
    EXPECT_EQ(r.image, picture);
}

TEST_F(FilesTest, BmpAndJpegHoldThePictureWithItsResolution)
{
    ASSERT_TRUE(write(dir.filePath("print.bmp")).ok());
    QImage bmp(dir.filePath("print.bmp"));
    ASSERT_FALSE(bmp.isNull());
    EXPECT_EQ(bmp.dotsPerMeterX(), 11811);   // 300 dpi
    EXPECT_EQ(bmp.dotsPerMeterY(), 11811);
    // The file is converted to ARGB32 before comparing, because a BMP may load in a different
    // pixel format.
    EXPECT_EQ(bmp.convertToFormat(QImage::Format_ARGB32), expected);

    ASSERT_TRUE(write(dir.filePath("print.jpg")).ok());
    QImage jpg(dir.filePath("print.jpg"));
    ASSERT_FALSE(jpg.isNull());
    EXPECT_NEAR(img::dpiX(jpg), 300, 0.05);
    jpg = jpg.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(jpg.size(), expected.size());
    // Quality 100 with full colour resolution: strips a pixel wide keep their colour.
    long worst = 0;
    // Every seventh row is compared, over the red, green and blue bytes only; alpha is skipped.
    for (int y = 0; y < jpg.height(); y += 7)
        for (int x = 0; x < jpg.width(); ++x)
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, long(std::abs(int((at(jpg, x, y) >> s) & 0xFF) - int((at(expected, x, y) >> s) & 0xFF))));
    EXPECT_LE(worst, 12);
}

TEST_F(FilesTest, CancelledOrFailedWritesLeaveNoFile)
{
    for (const char* name : {"cancel.tif", "cancel.bmp", "cancel.jpg"}) {
        // Cancelled once the first band is made.
        std::atomic<bool> cancel{false};
        std::unique_ptr<RowSink> sink = openFile(dir.filePath(name));
        // Cancels from the first progress report after a band is done, so the sink has already
        // received rows when the run stops.
        const PrintResult result = interlaceProject(doc, settings, *sink, [&](int done, int) {
            if (done > 0)
                cancel = true;
        }, &cancel);
        EXPECT_EQ(result.status, PrintResult::Cancelled) << name;
        // The listing is taken only after the sink is destroyed, so the check covers what the sink
        // leaves behind once it is gone.
        sink.reset();
        EXPECT_TRUE(entries().isEmpty()) << name << ": " << entries().join(' ').toStdString();
    }
    // An existing file is kept as it was when a new one is cancelled.
    QFile old(dir.filePath("keep.tif"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // Cancelled before any band is made, so the new file never replaces keep.tif.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(write(dir.filePath("keep.tif"), &cancel).status, PrintResult::Cancelled);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_EQ(entries(), QStringList{"keep.tif"});

    // A folder that does not exist: a message, no file.
    const PrintResult missing = write(dir.filePath("no/such/print.tif"));
    EXPECT_EQ(missing.status, PrintResult::Failed);
    // The message starts with kWriteFailed and may add detail after it.
    EXPECT_TRUE(missing.message.startsWith(QString::fromUtf8(kWriteFailed))) << missing.message.toStdString();
}

TEST(FileTypes, ChosenByEnding)
{
    // Endings match whatever their case.
    EXPECT_EQ(fileTypeForPath("a/b.TIF"), FileType::Tiff);
    EXPECT_EQ(fileTypeForPath("b.tiff"), FileType::Tiff);
    EXPECT_EQ(fileTypeForPath("b.bmp"), FileType::Bmp);
    EXPECT_EQ(fileTypeForPath("b.Jpg"), FileType::Jpeg);
    EXPECT_EQ(fileTypeForPath("b.jpeg"), FileType::Jpeg);
    EXPECT_EQ(fileTypeForPath("b.png"), FileType::None);
    // An unsupported ending gives no sink at all, which is why write() checks for null.
    EXPECT_EQ(openFile("b.png"), nullptr);
}

TEST(FileLimits, PicturesTooLargeForBmpOrJpegAreRefusedBeforeWriting)
{
    QTemporaryDir dir;
    std::unique_ptr<RowSink> bmp = openBmp(dir.filePath("huge.bmp"));
    EXPECT_FALSE(bmp->begin(40000, 40000, 720));   // 4.8 GB of rows
    EXPECT_EQ(bmp->message(), QString::fromUtf8(kTooLargeForBmp));
    std::unique_ptr<RowSink> jpg = openJpeg(dir.filePath("huge.jpg"));
    // 70000 pixels is wider than the JPEG format allows, while 100 rows is small.
    EXPECT_FALSE(jpg->begin(70000, 100, 720));
    EXPECT_EQ(jpg->message(), QString::fromUtf8(kTooLargeForJpeg));
    bmp.reset();
    jpg.reset();
    // Neither refused sink left a file, not even an empty one.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
