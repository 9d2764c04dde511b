#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "colour/embedded.h"
#include "colour/profile.h"
#include "model/rowsink.h"
#include "model/imaging.h"
#include "tests/colour/lcmsref.h"

namespace {

bool hasPngChunk(const QString& path, const char* type)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll().indexOf(QByteArray(type, 4)) > 0;
}

bool writeThroughSink(lenticular::RowSink& sink, const QImage& picture)
{
    return sink.begin(picture.width(), picture.height(), 300)
        && sink.write(reinterpret_cast<const QRgb*>(picture.constBits()), picture.bytesPerLine(), picture.height())
        && sink.finish();
}

// Nobody has to guess what our RGB files are: each says sRGB, by littleCMS's
// own profile where the format embeds one, by PNG's sRGB chunk otherwise.
TEST(WrittenFiles, RgbFilesSayTheyAreSrgb)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage picture = lcmsref::colourfulPicture(64, 40);
    const QByteArray srgb = colour::Profile::srgb().bytes();
    ASSERT_FALSE(srgb.isEmpty());

    const struct {
        const char* name;
        std::unique_ptr<lenticular::RowSink> (*open)(const QString&);
    } sinks[] = {
        {"print.tif", [](const QString& p) { return lenticular::openTiff(p); }},
        {"print.jpg", [](const QString& p) { return lenticular::openJpeg(p); }},
        {"print.png", [](const QString& p) { return lenticular::openPng(p); }},
    };
    for (const auto& s : sinks) {
        SCOPED_TRACE(s.name);
        const QString path = dir.filePath(QString::fromLatin1(s.name));
        auto sink = s.open(path);
        ASSERT_TRUE(writeThroughSink(*sink, picture)) << sink->message().toStdString();
        if (path.endsWith(".png"))
            EXPECT_TRUE(hasPngChunk(path, "sRGB"));
        else
            EXPECT_EQ(colour::embeddedProfile(path).bytes, srgb);
        // And the pixels are what was given: a tag, not a conversion.
        const QImage back = img::decodeFile(path);
        if (!path.endsWith(".tif"))
            EXPECT_LE(lcmsref::colourDifference(back, picture).mean, 1.0);
    }

    // Pictures written whole through Qt's writers (a layer's picture, a test page).
    for (const char* name : {"layer.png", "layer.jpg"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(img::encodeFile(picture, path, path.endsWith(".png") ? "image/png" : "image/jpeg"));
        EXPECT_EQ(colour::embeddedProfile(path).bytes, srgb);
    }
}

} // namespace
