/*
 * Runs vemo-cli's demo command to make a project in a temporary folder, then runs interlace on it
 * and reads back what it writes. The first test covers the blur question: interlace refuses,
 * writes nothing and exits non-zero when the dots under a lens are fewer than the frames, and goes
 * ahead under --yes. It then checks the pixel size, resolution and codec of BMP and TIFF prints,
 * and options that must be rejected. The second test checks that leaving out --frames prints the
 * same as asking for one frame per dot under a lens.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "tests/cli/cli_runner.h"
#include "tests/lenticular/tiffread.h"

namespace {

TEST(CliInterlace, WritesThePrintAndAsksBeforeBlurring)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString demo = dir.filePath("demo.vmx");
    // Every later call reads this project, so a failed demo would make all of them meaningless.
    ASSERT_EQ(runCli({"demo", demo}).exitCode, 0);

    // 300 dpi under the demo's 32 lenses: 9.4 dots for 15 frames.
    const QString out = dir.filePath("print.bmp");
    // 300 / 32 = 9.375 dots per lens, shown rounded to 9.4, which is fewer than 15 frames, so no
    // file may be made.
    const CliResult refused = runCli({"interlace", demo, "--dpi", "300", "--frames", "15", "-o", out});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(refused.err).contains(QString::fromUtf8("每条光栅只有 9.4 个打印点，少于 15 帧，图像会模糊。是否继续？")))
        << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    // --yes answers the question in advance; --marks adds the margin counted in the expected size
    // below.
    const CliResult done = runCli({"interlace", demo, "--dpi", "300", "--frames", "15", "--yes", "--marks", "-o", out});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_TRUE(done.err.contains("100%")) << done.err.toStdString();
    const QImage bmp(out);
    // 6 × 300 = 1800 and 9 × 300 = 2700 dots; the half inch on each side is 150 dots, so 300 more
    // in each direction.
    EXPECT_EQ(bmp.size(), QSize(1800 + 300, 2700 + 300));   // 6 x 9 inches and half an inch around
    // 300 dots per inch is 300 / 0.0254 = 11811 dots per metre, rounded.
    EXPECT_EQ(bmp.dotsPerMeterX(), 11811);

    // Fewer frames than dots: no question; a size of its own scales the canvas.
    const QString tif = dir.filePath("seq.tif");
    // 3 × 200 = 600 and 4.5 × 200 = 900 dots. At 200 / 40 = 5 dots per lens no question is asked.
    const CliResult seq = runCli({"interlace", demo, "--dpi", "200", "--lpi", "40", "--mode", "sequence", "--size",
                                  "3x4.5", "--horizontal", "-o", tif});
    ASSERT_EQ(seq.exitCode, 0) << seq.err.toStdString();
    const TiffRead read = readTiff(tif);
    EXPECT_EQ(read.image.size(), QSize(600, 900));
    EXPECT_FLOAT_EQ(read.xres, 200);
    // The default TIFF codec is Deflate.
    EXPECT_EQ(read.compression, COMPRESSION_ADOBE_DEFLATE);

    // The codec of a TIFF may be chosen; it reads back as the same picture.
    const QString lzw = dir.filePath("seq-lzw.tif");
    const CliResult withLzw = runCli({"interlace", demo, "--dpi", "200", "--lpi", "40", "--mode", "sequence", "--size",
                                      "3x4.5", "--horizontal", "--compression", "lzw", "-o", lzw});
    ASSERT_EQ(withLzw.exitCode, 0) << withLzw.err.toStdString();
    const TiffRead readLzw = readTiff(lzw);
    EXPECT_EQ(readLzw.compression, COMPRESSION_LZW);
    // LZW is lossless, so its pixels must equal the Deflate file's.
    EXPECT_EQ(readLzw.image, read.image);
    // An unknown codec name makes the run fail.
    EXPECT_NE(runCli({"interlace", demo, "--dpi", "200", "--compression", "zip", "-o", tif}).exitCode, 0);
    EXPECT_NE(runCli({"interlace", demo, "--dpi", "300", "--yes", "--compression", "lzw", "-o", out}).exitCode, 0)
        << "a codec is for TIFF files only";

    // A frame count of 61, an unsupported PNG ending and an unknown mode each make interlace fail.
    EXPECT_NE(runCli({"interlace", demo, "--dpi", "300", "--frames", "61", "-o", out}).exitCode, 0);
    EXPECT_NE(runCli({"interlace", demo, "--dpi", "300", "-o", dir.filePath("x.png")}).exitCode, 0);
    EXPECT_NE(runCli({"interlace", demo, "--dpi", "300", "--mode", "flip", "-o", out}).exitCode, 0);
}

// 720 / 60 = 12 dots per lens, so the default frame count should be 12.
TEST(CliInterlace, WithoutFramesTakesOneFramePerDotUnderALens)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString demo = dir.filePath("demo.vmx");
    ASSERT_EQ(runCli({"demo", demo}).exitCode, 0);

    // 720 dpi under 60 lenses: 12 dots, so 12 frames and no question.
    auto print = [&](const QString& name, const QStringList& more) {
        const QString out = dir.filePath(name);
        const CliResult r =
            runCli(QStringList{"interlace", demo, "--lpi", "60", "--dpi", "720", "--size", "1x1.5", "-o", out} + more);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QImage(out);
    };
    const QImage chosenByLens = print("default.bmp", {});
    ASSERT_EQ(chosenByLens.size(), QSize(720, 1080));
    // An explicit 12 must match the default exactly, and 11 must not, which shows the default
    // really is 12.
    EXPECT_TRUE(chosenByLens == print("twelve.bmp", {"--frames", "12"}));
    EXPECT_FALSE(chosenByLens == print("eleven.bmp", {"--frames", "11"}));
}

} // namespace
