/*
 * Builds JPEG and PNG files with and without embedded ICC profiles, some of them damaged, and
 * checks how the import functions treat them. The helpers encode a picture untagged with Qt, then
 * splice a profile in as JPEG APP2 markers or as a PNG iCCP chunk. importInto runs importFiles on
 * a fresh document and collects the messages it passes to inform. A picture with a usable profile
 * must come out as littleCMS's relative-colorimetric, black-point-compensated conversion to sRGB.
 * A damaged or unusable profile must leave Qt's decoded pixels as they are and give one message
 * naming the file and sRGB. Further tests cover replaceImage, attachRightImage, paired imports and
 * a CMYK JPEG written through a press profile.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include "colour/transform.h"
#include "model/rowsink.h"
#include "model/imageimport.h"
#include "model/imaging.h"
#include "model/layer.h"
#include "model/vemodoc.h"
#include "tests/colour/jpegread.h"
#include "tests/colour/lcmsref.h"

namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
// returns a value; 100 is the highest quality.
QByteArray encodedUntagged(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, 100));
    return bytes;
}

// The profile in `pieces` APP2 markers right after the JPEG's start; one
// piece may be left out, as a damaged file would.
QByteArray jpegWithProfile(const QByteArray& jpeg, const QByteArray& icc, int pieces, int leaveOut = 0)
{
    QByteArray markers;
    // This is ceiling division. For example, a 1000-byte profile in 3 pieces gives each = 334, so
    // the pieces are 334, 334 and 332 bytes long.
    const qsizetype each = (icc.size() + pieces - 1) / pieces;
    for (int i = 1; i <= pieces; ++i) {
        const QByteArray part = icc.mid((i - 1) * each, each);
        if (i == leaveOut)
            continue;
        // The length field counts its own two bytes, the 12-byte "ICC_PROFILE\0" signature and the
        // two sequence bytes (14 in all), plus the data. It is written big-endian, so a piece
        // above 65519 bytes would not fit.
        const int length = 2 + 14 + int(part.size());
        markers += QByteArray("\xFF\xE2", 2) + char(length >> 8) + char(length & 0xFF);
        // The first byte after the signature is the 1-based piece number and the second is the
        // total count; the count still says `pieces` when one piece is left out.
        markers += QByteArray("ICC_PROFILE\0", 12) + char(i) + char(pieces) + part;
    }
    // The markers go right after the two-byte start-of-image marker.
    return jpeg.left(2) + markers + jpeg.mid(2);
}

// A PNG chunk is a big-endian length of the data alone, the 4-byte type, the data and a CRC. The
// CRC covers the type and the data, hence the offset of 4 and the size of data plus 4.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += QByteArray(type, 4) + data;
    quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4), uInt(data.size() + 4)));
    QByteArray tail(4, '\0');
    qToBigEndian(crc, tail.data());
    return chunk + tail;
}

// An iCCP chunk after the header; `deflated` may be replaced by broken bytes.
QByteArray pngWithProfile(const QByteArray& png, const QByteArray& icc, bool breakDeflate = false)
{
    QByteArray deflated = qCompress(icc).mid(4);   // qCompress leads with the length; the rest is a zlib stream
    if (breakDeflate)
        deflated = deflated.left(deflated.size() / 2);
    // Offset 33 is the 8-byte PNG signature plus the IHDR chunk (4 length, 4 type, 13 data, 4
    // CRC). The chunk data is the name "wide", its null terminator, compression method 0, and then
    // the stream.
    return png.left(33) + pngChunk("iCCP", QByteArray("wide\0\0", 6) + deflated) + png.mid(33);
}

struct Imported {
    QImage picture;
    QStringList messages;
};

// Each call imports into a new document and sets only the inform callback. The picture stays null
// when no layer was created.
Imported importInto(const QString& path)
{
    CVemoDoc doc;
    Imported r;
    ImportQuestions ask;
    ask.inform = [&](const QString& text, const QString&) { r.messages << text; };
    importFiles(doc, {path}, ask);
    if (doc.firstLayer)
        r.picture = doc.firstLayer->leftImage;
    return r;
}

TEST(ImportColour, EmbeddedProfilesAreConvertedToSrgbAndDamagedOnesSaid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage source = lcmsref::colourfulPicture(240, 120);
    const QByteArray wide = lcmsref::wideGamutProfile();
    const QByteArray jpeg = encodedUntagged(source, "jpg");
    const QByteArray png = encodedUntagged(source, "png");
    const struct {
        const char* name;
        QByteArray bytes;
        bool converted;   // else taken as sRGB as decoded
        bool notice;
    } cases[] = {
        {"none.png", png, false, false},
        {"none.jpg", jpeg, false, false},
        {"one-marker.jpg", jpegWithProfile(jpeg, wide, 1), true, false},
        {"three-markers.jpg", jpegWithProfile(jpeg, wide, 3), true, false},
        {"iccp.png", pngWithProfile(png, wide), true, false},
        {"piece-missing.jpg", jpegWithProfile(jpeg, wide, 3, 2), false, true},
        {"not-a-profile.jpg", jpegWithProfile(jpeg, QByteArray(600, 'x'), 2), false, true},
        {"cut-deflate.png", pngWithProfile(png, wide, true), false, true},
        {"cut-profile.png", pngWithProfile(png, wide.left(200)), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(lcmsref::writeBytes(path, c.bytes));
        const QImage decoded = img::decodeFile(path);
        ASSERT_FALSE(decoded.isNull());
        const Imported imported = importInto(path);
        // Import keeps the decoded size whether or not the picture is converted.
        ASSERT_EQ(imported.picture.size(), decoded.size());
        EXPECT_EQ(imported.messages.size(), c.notice ? 1 : 0) << imported.messages.join('|').toStdString();
        if (c.notice)
            EXPECT_TRUE(imported.messages.value(0).contains(QString::fromLatin1(c.name))
                        && imported.messages.value(0).contains(QStringLiteral("sRGB")))
                << imported.messages.value(0).toStdString();
        // A picture left unconverted must equal Qt's own decode exactly.
        if (!c.converted) {
            EXPECT_EQ(lcmsref::colourDifference(imported.picture, decoded).max, 0);
            continue;
        }
        // The reference is littleCMS converting Qt's decoded pixels from the wide profile to sRGB.
        const std::vector<uint8_t> expected = lcmsref::convert(
            wide, TYPE_BGRA_8, lcmsref::srgbProfile(), TYPE_BGRA_8, decoded.constBits(),
            size_t(decoded.width()) * size_t(decoded.height()), INTENT_RELATIVE_COLORIMETRIC, true);
        ASSERT_FALSE(expected.empty());
        QImage reference(expected.data(), decoded.width(), decoded.height(), QImage::Format_ARGB32);
        const lcmsref::Difference d = lcmsref::colourDifference(imported.picture, reference);
        EXPECT_LE(d.mean, 0.5);
        EXPECT_LE(d.max, 1);
        // The conversion matters: a wide-gamut photo taken as sRGB is far off.
        EXPECT_GT(lcmsref::colourDifference(decoded, reference).mean, 3);
    }
}

// A picture that replaces a layer's image or becomes its right image tells
// of a profile it could not use, as an imported one does; a right image that
// cannot be read says so rather than blaming its size.
TEST(ImportColour, ReplacedAndPairedPicturesSayWhatAnImportSays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage source = lcmsref::colourfulPicture(120, 80);
    const QByteArray jpeg = encodedUntagged(source, "jpg");
    const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
    const QString damaged = dir.filePath(QStringLiteral("damaged.jpg"));
    const QString unreadable = dir.filePath(QStringLiteral("unreadable.jpg"));
    ASSERT_TRUE(lcmsref::writeBytes(plain, jpeg));
    ASSERT_TRUE(lcmsref::writeBytes(damaged, jpegWithProfile(jpeg, lcmsref::wideGamutProfile(), 3, 2)));
    // The first 40 bytes of a JPEG are too little to decode, which makes the file unreadable.
    ASSERT_TRUE(lcmsref::writeBytes(unreadable, jpeg.left(40)));
    const auto isNotice = [](const QString& m) {
        return m.contains(QStringLiteral("damaged.jpg")) && m.contains(QStringLiteral("sRGB"));
    };

    CVemoDoc doc;
    QString message;
    Layer* layer = importImage(doc, plain, {}, &message);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(message.isEmpty());

    for (int which : {-1, 1}) {
        SCOPED_TRACE(which);
        // The message is set to "stale" so that each call is seen to overwrite it. The plain
        // picture must leave it empty, not keep the notice from the call before.
        message = QStringLiteral("stale");
        EXPECT_TRUE(replaceImage(damaged, which, *layer, &message));
        EXPECT_TRUE(isNotice(message)) << message.toStdString();
        EXPECT_TRUE(replaceImage(plain, which, *layer, &message));
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    }

    Layer* single = importImage(doc, plain, {}, &message);
    ASSERT_NE(single, nullptr);
    // The failure must name the file and leave the layer without a right image.
    EXPECT_FALSE(attachRightImage(unreadable, *single, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("unreadable.jpg"))) << message.toStdString();
    EXPECT_TRUE(single->rightImage.isNull());
    EXPECT_TRUE(attachRightImage(damaged, *single, &message));
    EXPECT_TRUE(isNotice(message)) << message.toStdString();
    EXPECT_FALSE(single->rightImage.isNull());

    // Two photos taken as a pair by the import command.
    CVemoDoc pairDoc;
    QStringList told;
    ImportQuestions ask;
    // Every offer to pair is accepted. Only the damaged second photo should cause a message, so
    // exactly one is expected.
    ask.pair = [](const QString&, const QString&) { return true; };
    ask.inform = [&](const QString& text, const QString&) { told << text; };
    importFiles(pairDoc, {plain, damaged}, ask);
    ASSERT_NE(pairDoc.firstLayer, nullptr);
    EXPECT_FALSE(pairDoc.firstLayer->rightImage.isNull());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(isNotice(told.front())) << told.front().toStdString();
}

// A print shop's CMYK JPEG comes in through its CMYK profile, not through
// the formula Qt's reader turns inks into RGB with.
TEST(ImportColour, CmykJpegComesInThroughItsProfile)
{
    const QByteArray cmyk = lcmsref::ghostscriptProfile("default_cmyk.icc");
    if (cmyk.isEmpty())
        GTEST_SKIP() << "ghostscript's ICC profiles are not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("press.jpg");
    const QImage source = lcmsref::colourfulPicture(240, 120);
    // The test picture is written as a CMYK JPEG through the press profile with the perceptual
    // intent.
    auto sink = lenticular::openJpeg(path, colour::Press{colour::Profile::fromBytes(cmyk), colour::Intent::Perceptual});
    ASSERT_TRUE(sink->begin(source.width(), source.height(), 300)
                && sink->write(reinterpret_cast<const QRgb*>(source.constBits()), source.bytesPerLine(), source.height())
                && sink->finish());
    bool adobe = false;
    const std::vector<uint8_t> inks = readCmykJpeg(path, &adobe);
    // The file must have an Adobe marker, which means its stored inks are inverted (255 is no
    // ink). That is why littleCMS reads them with the reversed TYPE_CMYK_8_REV format.
    ASSERT_TRUE(adobe);
    const std::vector<uint8_t> expected
        = lcmsref::convert(cmyk, TYPE_CMYK_8_REV, lcmsref::srgbProfile(), TYPE_BGRA_8, inks.data(),
                           size_t(source.width()) * size_t(source.height()), INTENT_RELATIVE_COLORIMETRIC, true);
    ASSERT_FALSE(expected.empty());
    QImage reference(expected.data(), source.width(), source.height(), QImage::Format_RGB32);

    const Imported imported = importInto(path);
    EXPECT_TRUE(imported.messages.isEmpty()) << imported.messages.join('|').toStdString();
    ASSERT_EQ(imported.picture.size(), source.size());
    EXPECT_LE(lcmsref::colourDifference(imported.picture, reference).max, 1);
    // The alpha byte of the first pixel must be 0xFF, so a CMYK import comes in opaque.
    EXPECT_EQ(imported.picture.pixel(0, 0) >> 24, 0xFFu) << "opaque";
    EXPECT_GT(lcmsref::colourDifference(img::decodeFile(path), reference).mean, 3) << "the formula is far off";
}

} // namespace
