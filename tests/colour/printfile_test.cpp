/*
 * Checks that the print writers turn an sRGB picture into press CMYK through the profile in
 * TiffOptions::press, by comparing the written inks with littleCMS converting the same picture
 * directly. SetUp loads Ghostscript's default CMYK profile and skips the test when it is absent.
 * Each test then calls write, which opens a sink for the path, feeds it the picture in two calls
 * and finishes it, keeping the sink's message for failure output. reference gives the littleCMS
 * inks that the tests compare the written file against, within a tolerance.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include "colour/embedded.h"
#include "model/rowsink.h"
#include "tests/colour/jpegread.h"
#include "tests/colour/lcmsref.h"
#include "tests/lenticular/tiffread.h"

using namespace lenticular;

namespace {

class PrintFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        cmyk = lcmsref::ghostscriptProfile("default_cmyk.icc");
        if (cmyk.isEmpty())
            GTEST_SKIP() << "ghostscript's ICC profiles are not installed";
        ASSERT_TRUE(dir.isValid());
    }

    bool write(const QString& path, const TiffOptions& options)
    {
        auto sink = openFile(path, options);
        // The picture is split after row 17 so the sink has to join rows that arrive over more
        // than one write call. Each step runs only if the one before it succeeded, so a refused
        // begin never reaches write or finish.
        const bool ok = sink && sink->begin(picture.width(), picture.height(), 720)
                     && sink->write(reinterpret_cast<const QRgb*>(picture.constBits()), picture.bytesPerLine(), 17)
                     && sink->write(reinterpret_cast<const QRgb*>(picture.constScanLine(17)), picture.bytesPerLine(),
                                    picture.height() - 17)
                     && sink->finish();
        // The message is kept even when a step failed, so a failed assertion can print the sink's
        // own reason.
        if (sink)
            message = sink->message();
        return ok;
    }

    std::vector<uint8_t> reference(int intent, cmsUInt32Number format) const
    {
        // Reads the picture as four bytes a pixel in BGRA order. The last flag is true for every
        // intent except absolute colorimetric.
        return lcmsref::convert(lcmsref::srgbProfile(), TYPE_BGRA_8, cmyk, format, picture.constBits(),
                                size_t(picture.width()) * size_t(picture.height()), intent, intent != INTENT_ABSOLUTE_COLORIMETRIC);
    }

    QTemporaryDir dir;
    QByteArray cmyk;
    QString message;
    // Wide enough for strips of several rows to be made on several cores.
    const QImage picture = lcmsref::colourfulPicture(1200, 300);
};

TEST_F(PrintFile, CmykTiffHoldsLittleCmsConversionAndTheProfileBytes)
{
    // Three cases pair each compression with a different intent and mix big and classic TIFF, so
    // one loop covers all three compressions and both file kinds.
    const struct {
        TiffCompression compression;
        colour::Intent intent;
        int lcmsIntent;
        bool big;
    } cases[] = {
        {TiffCompression::Deflate, colour::Intent::Perceptual, INTENT_PERCEPTUAL, true},
        {TiffCompression::Lzw, colour::Intent::Relative, INTENT_RELATIVE_COLORIMETRIC, false},
        {TiffCompression::None, colour::Intent::Absolute, INTENT_ABSOLUTE_COLORIMETRIC, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(colour::intentName(c.intent).toStdString());
        TiffOptions options;
        options.compression = c.compression;
        options.forceBigTiff = c.big;
        options.press = {colour::Profile::fromBytes(cmyk), c.intent};
        // Every case writes to the same path, so each pass replaces the file from the pass before.
        const QString path = dir.filePath("cmyk.tif");
        ASSERT_TRUE(write(path, options)) << message.toStdString();
        const CmykTiff read = readCmykTiff(path);
        EXPECT_EQ(read.big, c.big);
        EXPECT_EQ(read.width, picture.width());
        EXPECT_EQ(read.photometric, PHOTOMETRIC_SEPARATED);
        EXPECT_EQ(read.inkset, INKSET_CMYK);
        EXPECT_EQ(read.samples, 4);
        // The embedded profile must be the very bytes given to Profile::fromBytes, not a rebuilt
        // copy.
        EXPECT_TRUE(read.profile == cmyk) << "the press's profile, byte for byte";
        lcmsref::expectInksNear(read.ink, reference(c.lcmsIntent, TYPE_CMYK_8), 1.5, 4);
    }
}

TEST_F(PrintFile, CmykJpegIsAdobeCmykWithTheProfile)
{
    TiffOptions options;
    options.press = {colour::Profile::fromBytes(cmyk), colour::Intent::Perceptual};
    const QString path = dir.filePath("cmyk.jpg");
    ASSERT_TRUE(write(path, options)) << message.toStdString();
    EXPECT_TRUE(colour::embeddedProfile(path).bytes == cmyk);
    bool adobe = false;
    // The reference below uses TYPE_CMYK_8_REV, the inverted CMYK layout, because an Adobe CMYK
    // JPEG stores its inks inverted.
    const std::vector<uint8_t> ink = readCmykJpeg(path, &adobe);
    EXPECT_TRUE(adobe);
    // Quality 100 without subsampling: a level or so of JPEG's own rounding.
    lcmsref::expectInksNear(ink, reference(INTENT_PERCEPTUAL, TYPE_CMYK_8_REV), 1.5, 6);
}

TEST_F(PrintFile, PressProfileThatCannotConvertLeavesTheOldFile)
{
    const QString path = dir.filePath("old.tif");
    ASSERT_TRUE(lcmsref::writeBytes(path, "the print of yesterday"));
    TiffOptions options;
    // Opens (header and tag table are whole) but its tables are cut off.
    options.press = {colour::Profile::fromBytes(cmyk.left(cmyk.size() / 2)), colour::Intent::Perceptual};
    // The cut profile still loads as CMYK, so the refusal has to come from building the conversion
    // while writing, not from loading.
    ASSERT_TRUE(options.press.isCmyk());
    // old.jpg never existed, so the final listing also shows that a failed JPEG write leaves no
    // file behind.
    for (const char* name : {"old.tif", "old.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(write(dir.filePath(QString::fromLatin1(name)), options));
        EXPECT_FALSE(message.isEmpty());
    }
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("the print of yesterday"));
    // QDir::Hidden is included so that a hidden temporary file left by either failed write would
    // also show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.tif"});
}

} // namespace
