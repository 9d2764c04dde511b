#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "tests/cli/cli_runner.h"
#include "tests/view/testlayers.h"

namespace {

CliResult cli(const QStringList& arguments) { return runCli(arguments); }

QImage readImage(const QString& path, QByteArray* format = nullptr)
{
    QImageReader reader(path);
    if (format)
        *format = reader.format();
    return reader.read();
}

int opaquePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) == 255;
    return n;
}

struct CliTest : ::testing::Test {
    QTemporaryDir dir;
    QString demo;
    QString path(const QString& name) const { return dir.filePath(name); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        demo = path(QStringLiteral("demo.vmx"));
        ASSERT_EQ(cli({QStringLiteral("demo"), demo}).exitCode, 0);
    }
};

TEST_F(CliTest, ExportsViewsAnaglyphPairAndLayerPictures)
{
    struct Case {
        QStringList options;
        QString file;
        QByteArray format;
        QSize size;
    } cases[] = {
        {{"--left", "--dpi", "72"}, "left.png", "png", {432, 648}},
        {{"--right"}, "right.jpg", "jpeg", {1800, 2700}},
        {{"--anaglyph"}, "anaglyph.jpg", "jpeg", {900, 1350}},
        {{"--pair"}, "pair.jpg", "jpeg", {3600, 2700}},
        {{"--left", "--layer", "标题"}, "title.png", "png", {400, 100}},
        {{"--left", "--layer", "天空"}, "sky.bmp", "bmp", {600, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const CliResult run = cli(QStringList({"export", demo}) + c.options + QStringList{path(c.file)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QByteArray format;
        const QImage image = readImage(path(c.file), &format);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(image.size(), c.size);
    }
}

TEST_F(CliTest, ExportRefusesWhatItCannotDo)
{
    struct Case {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{"--left", "--right"}, 2},
        {{}, 2},
        {{"--anaglyph", "--layer", "天空"}, 2},
        {{"--right", "--layer", "天空"}, 1},     // the sky has no right picture
        {{"--left", "--layer", "无此图层"}, 1},
        {{"--left", "--dpi", "-3"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliResult run = cli(QStringList({"export", demo}) + c.arguments + QStringList{path("out.png")});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_FALSE(QFile::exists(path("out.png")));
    }
    EXPECT_EQ(cli({"export", demo, "--left", path("out.gif")}).exitCode, 2);
    EXPECT_EQ(cli({"export", path("missing.vmx"), "--pair", path("out.jpg")}).exitCode, 1);
}

TEST_F(CliTest, KeysALayerAndSavesTheProject)
{
    const QString out = path("keyed.vmx");
    CliResult run = cli({"key", demo, "--layer", "天空", "--blue", "-o", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    CVemoDoc before, after;
    ASSERT_TRUE(loadProject(before, demo).complete);
    ASSERT_TRUE(loadProject(after, out).complete);
    const int opaqueBefore = opaquePixels(before.firstLayer->leftImage);
    const int opaqueAfter = opaquePixels(after.firstLayer->leftImage);
    EXPECT_EQ(opaqueBefore, 600 * 900);
    EXPECT_LT(opaqueAfter, opaqueBefore * 3 / 4);
    const QImage& sky = after.firstLayer->leftImage;
    EXPECT_EQ(testlayers::at(sky, 300, 20), 0u);   // the deep blue at the top is gone
    EXPECT_EQ(testlayers::at(sky, 300, 880), testlayers::at(before.firstLayer->leftImage, 300, 880));   // the pale horizon stays
    // The other layers are as they were.
    EXPECT_TRUE(before.lastLayer->leftImage == after.lastLayer->leftImage);

    // Without -o the project itself is keyed.
    run = cli({"key", demo, "--layer", "标题", "--transparent"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    CVemoDoc inPlace;
    ASSERT_TRUE(loadProject(inPlace, demo).complete);
    EXPECT_EQ(testlayers::at(inPlace.lastLayer->leftImage, 0, 0), 0u);
    EXPECT_LT(opaquePixels(inPlace.lastLayer->leftImage), opaquePixels(before.lastLayer->leftImage));

    EXPECT_EQ(cli({"key", demo, "--layer", "标题"}).exitCode, 2);
    EXPECT_EQ(cli({"key", demo, "--blue"}).exitCode, 2);
    EXPECT_EQ(cli({"key", demo, "--layer", "无此图层", "--blue"}).exitCode, 1);
}

} // namespace
