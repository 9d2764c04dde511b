#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <tiffio.h>

#include "colour/embedded.h"
#include "lenticular/rowsink.h"
#include "tests/colour/lcmsref.h"
#include "tests/lenticular/tiffread.h"

using namespace lenticular;

namespace {

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// A CMYK JPEG's samples as stored (Adobe's: 255 is no ink); empty when it is not CMYK.
std::vector<uint8_t> readCmykJpeg(const QString& path, bool* adobe)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); };
    std::vector<uint8_t> out;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK) {
        *adobe = info.saw_Adobe_marker;
        info.out_color_space = JCS_CMYK;
        jpeg_start_decompress(&info);
        out.resize(size_t(info.output_width) * info.output_height * 4);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.data() + size_t(info.output_scanline) * info.output_width * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return out;
}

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
        const bool ok = sink && sink->begin(picture.width(), picture.height(), 720)
                     && sink->write(reinterpret_cast<const QRgb*>(picture.constBits()), picture.bytesPerLine(), 17)
                     && sink->write(reinterpret_cast<const QRgb*>(picture.constScanLine(17)), picture.bytesPerLine(),
                                    picture.height() - 17)
                     && sink->finish();
        if (sink)
            message = sink->message();
        return ok;
    }

    std::vector<uint8_t> reference(int intent, cmsUInt32Number format) const
    {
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
        const QString path = dir.filePath("cmyk.tif");
        ASSERT_TRUE(write(path, options)) << message.toStdString();
        const CmykTiff read = readCmykTiff(path);
        EXPECT_EQ(read.big, c.big);
        EXPECT_EQ(read.width, picture.width());
        EXPECT_EQ(read.photometric, PHOTOMETRIC_SEPARATED);
        EXPECT_EQ(read.inkset, INKSET_CMYK);
        EXPECT_EQ(read.samples, 4);
        EXPECT_TRUE(read.profile == cmyk) << "the press's profile, byte for byte";
        const std::vector<uint8_t> expected = reference(c.lcmsIntent, TYPE_CMYK_8);
        ASSERT_EQ(read.ink.size(), expected.size());
        const lcmsref::Difference d = lcmsref::difference(read.ink.data(), expected.data(), expected.size());
        EXPECT_LE(d.mean, 1.5);
        EXPECT_LE(d.p99, 4);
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
    const std::vector<uint8_t> ink = readCmykJpeg(path, &adobe);
    const std::vector<uint8_t> expected = reference(INTENT_PERCEPTUAL, TYPE_CMYK_8_REV);
    ASSERT_EQ(ink.size(), expected.size());
    EXPECT_TRUE(adobe);
    // Quality 100 without subsampling: a level or so of JPEG's own rounding.
    const lcmsref::Difference d = lcmsref::difference(ink.data(), expected.data(), expected.size());
    EXPECT_LE(d.mean, 1.5);
    EXPECT_LE(d.p99, 6);
}

TEST_F(PrintFile, PressProfileThatCannotConvertLeavesTheOldFile)
{
    const QString path = dir.filePath("old.tif");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the print of yesterday");
    old.close();
    TiffOptions options;
    // Opens (header and tag table are whole) but its tables are cut off.
    options.press = {colour::Profile::fromBytes(cmyk.left(cmyk.size() / 2)), colour::Intent::Perceptual};
    ASSERT_TRUE(options.press.isCmyk());
    for (const char* name : {"old.tif", "old.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(write(dir.filePath(QString::fromLatin1(name)), options));
        EXPECT_FALSE(message.isEmpty());
    }
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("the print of yesterday"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.tif"});
}

} // namespace
