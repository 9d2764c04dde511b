/*
 * Runs the command-line tool on a demo project and holds its colour output to littleCMS called
 * directly. The fixture writes the demo project into a temporary directory and skips each test
 * when ghostscript's CMYK profile cannot be found. Each test then drives the interlace, export or
 * frames command through runCli and reads back the files it writes. CMYK prints are compared,
 * intent by intent, with littleCMS's conversion of the matching RGB print, and proofs with a round
 * trip through the press profile. Bad arguments are checked by exit code, error text and the files
 * left as they were.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "colour/embedded.h"
#include "colour/profile.h"
#include "model/imaging.h"
#include "tests/cli/cli_runner.h"
#include "tests/colour/lcmsref.h"
#include "tests/lenticular/tiffread.h"

namespace {

class CliColour : public ::testing::Test {
protected:
    // The profile is looked up before anything else, so a machine without ghostscript's profiles
    // skips the test body without running the CLI at all.
    void SetUp() override
    {
        press = lcmsref::ghostscriptProfilePath("default_cmyk.icc");
        if (press.isEmpty())
            GTEST_SKIP() << "ghostscript's ICC profiles are not installed";
        ASSERT_TRUE(dir.isValid());
        demo = dir.filePath("demo.vmx");
        // Every test reads this project, so a failure here stops the test before its body runs.
        ASSERT_EQ(runCli({"demo", demo}).exitCode, 0);
    }

    // Gives an empty array when the file cannot be opened, so a missing output shows up as a
    // content mismatch rather than an error.
    QByteArray bytesOf(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString press, demo;
};

TEST_F(CliColour, CmykPrintIsLittleCmsConversionOfTheRgbPrint)
{
    // The RGB and CMYK runs share these settings so that their outputs have the same pixel size
    // and can be compared pixel for pixel, as asserted further down.
    const QStringList print{"interlace", demo, "--lpi", "60", "--dpi", "240", "--size", "3x2", "--marks", "--yes"};
    const QString rgb = dir.filePath("rgb.tif");
    const CliResult plain = runCli(print + QStringList{"-o", rgb});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const TiffRead rgbPrint = readTiff(rgb);
    ASSERT_FALSE(rgbPrint.image.isNull());
    // The plain print must carry an embedded profile byte for byte equal to the program's own sRGB
    // profile.
    EXPECT_EQ(colour::embeddedProfile(rgb).bytes, colour::Profile::srgb().bytes());

    // A null intent means no --intent is passed, and the output is then held to littleCMS's
    // perceptual conversion.
    const struct {
        const char* intent;
        int lcmsIntent;
    } cases[] = {{nullptr, INTENT_PERCEPTUAL}, {"relative", INTENT_RELATIVE_COLORIMETRIC}, {"saturation", INTENT_SATURATION}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intent ? c.intent : "default");
        // Every case writes to the same path, so each run overwrites the last one's print.
        const QString out = dir.filePath("cmyk.tif");
        QStringList args = print + QStringList{"--cmyk", press, "-o", out};
        if (c.intent)
            args << "--intent" << c.intent;
        const CliResult r = runCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());

        const CmykTiff read = readCmykTiff(out);
        // The press profile is embedded unchanged, byte for byte.
        EXPECT_EQ(read.profile, bytesOf(press));
        EXPECT_EQ(read.photometric, PHOTOMETRIC_SEPARATED);
        EXPECT_EQ(read.inkset, INKSET_CMYK);
        ASSERT_EQ(read.samples, 4);
        ASSERT_EQ(QSize(read.width, read.height), rgbPrint.image.size());
        const std::vector<uint8_t>& ink = read.ink;
        const size_t w = size_t(read.width), h = size_t(read.height);

        // The reference inks come from littleCMS converting the RGB print's BGRA bytes from sRGB
        // to the press profile, with the case's intent and black-point compensation (the final
        // true), for w × h pixels.
        const std::vector<uint8_t> expected
            = lcmsref::convert(lcmsref::srgbProfile(), TYPE_BGRA_8, bytesOf(press), TYPE_CMYK_8,
                               rgbPrint.image.constBits(), size_t(w) * h, c.lcmsIntent, true);
        // Across all four ink samples of every pixel, the mean difference may be at most 1.5
        // levels and the 99th percentile at most 4.
        lcmsref::expectInksNear(ink, expected, 1.5, 4);
    }
}

TEST_F(CliColour, BadProfilesAreRefusedAndNothingIsWritten)
{
    const QString out = dir.filePath("print.tif");
    // This file's known content is checked after all cases, to show that a refused run leaves an
    // existing print untouched.
    ASSERT_TRUE(lcmsref::writeBytes(out, "yesterday's print"));
    const QString text = dir.filePath("notes.icc");
    ASSERT_TRUE(lcmsref::writeBytes(text, "these are not colours"));
    const QString rgbProfile = lcmsref::ghostscriptProfilePath("srgb.icc");
    const QStringList print{"interlace", demo, "--dpi", "100", "--yes"};
    // Exit code 1 is for profile files that cannot be used. Exit code 2 is for argument
    // combinations the tool rejects: an unknown intent, --intent without --cmyk, --cmyk with a
    // .bmp output, and --proof with an anaglyph JPEG.
    const struct {
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {print + QStringList{"--cmyk", text, "-o", out}, 1, "not an ICC colour profile"},
        {print + QStringList{"--cmyk", rgbProfile, "-o", out}, 1, "not a CMYK profile"},
        {print + QStringList{"--cmyk", dir.filePath("missing.icc"), "-o", out}, 1, "cannot read"},
        {print + QStringList{"--cmyk", press, "--intent", "vivid", "-o", out}, 2, "--intent"},
        {print + QStringList{"--intent", "relative", "-o", out}, 2, "--intent"},
        {print + QStringList{"--cmyk", press, "-o", dir.filePath("print.bmp")}, 2, "--cmyk"},
        {{"export", demo, dir.filePath("proof.png"), "--left", "--proof", text}, 1, "not an ICC colour profile"},
        {{"export", demo, dir.filePath("proof.jpg"), "--anaglyph", "--proof", press}, 2, "--proof"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    EXPECT_EQ(bytesOf(out), QByteArray("yesterday's print"));
    // The refused runs also create no new output files.
    EXPECT_FALSE(QFile::exists(dir.filePath("print.bmp")));
    EXPECT_FALSE(QFile::exists(dir.filePath("proof.png")));
}

TEST_F(CliColour, ProofShowsThePictureAsThePressPrintsIt)
{
    const QString plainPath = dir.filePath("plain.png");
    const QString proofPath = dir.filePath("proof.png");
    ASSERT_EQ(runCli({"export", demo, plainPath, "--left", "--dpi", "50"}).exitCode, 0);
    // The relative intent here must match the intent littleCMS is given for both conversions
    // below.
    const CliResult r = runCli({"export", demo, proofPath, "--left", "--dpi", "50", "--proof", press, "--intent", "relative"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage plain = img::decodeFile(plainPath);
    const QImage proof = img::decodeFile(proofPath);
    ASSERT_EQ(plain.size(), proof.size());

    // sRGB to the press's 8-bit inks and back, as littleCMS does it.
    const QByteArray cmyk = bytesOf(press);
    const size_t n = size_t(plain.width()) * size_t(plain.height());
    const std::vector<uint8_t> ink = lcmsref::convert(lcmsref::srgbProfile(), TYPE_BGRA_8, cmyk, TYPE_CMYK_8,
                                                      plain.constBits(), n, INTENT_RELATIVE_COLORIMETRIC, true);
    // The inks are turned back into sRGB with the same intent, which gives the colours the press
    // can actually show.
    std::vector<uint8_t> back = lcmsref::convert(cmyk, TYPE_CMYK_8, lcmsref::srgbProfile(), TYPE_BGRA_8, ink.data(), n,
                                                 INTENT_RELATIVE_COLORIMETRIC, true);
    ASSERT_EQ(back.size(), n * 4);
    // This wraps back's buffer without copying it, so back must outlive expected.
    const QImage expected(back.data(), plain.width(), plain.height(), QImage::Format_RGB32);
    const lcmsref::Difference d = lcmsref::colourDifference(proof, expected);
    // The proof may differ from the round trip by at most one level per channel.
    EXPECT_LE(d.max, 1);
    // Some of the demo's colours are beyond the press: the proof shows them duller.
    EXPECT_GT(lcmsref::colourDifference(proof, plain).max, 20);
}

TEST_F(CliColour, FramesSayTheyAreSrgb)
{
    const QString out = dir.filePath("frames");
    ASSERT_EQ(runCli({"frames", demo, out, "--count", "2"}).exitCode, 0);
    const QByteArray frame = bytesOf(out + "/frame_00.png");
    ASSERT_FALSE(frame.isEmpty());
    // indexOf returns -1 when the bytes are absent, so requiring a value above 0 also fails on a
    // file without "sRGB" anywhere after its first byte.
    EXPECT_GT(frame.indexOf("sRGB"), 0);
}

} // namespace
