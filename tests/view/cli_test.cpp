/*
 * Runs the command-line program through runCli and checks what it leaves on disk: exported
 * pictures with the formats and sizes they are read back as, refused exports with their exit codes
 * and error text, the grey and colour anaglyph methods, keying a layer into a copy or in place,
 * and where the demo project's title and sky sit in depth. Each CliTest gets its own temporary
 * folder and a demo project made there by the demo command in SetUp, so no test sees another's
 * files. In the cases, exit code 2 goes with arguments that do not fit together, and 1 with
 * requests that parse but name a layer, picture or file that is not there.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <climits>
#include <cstdlib>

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

// Counts only fully opaque pixels, alpha exactly 255, so a partly keyed pixel counts as removed.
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
        // An ASSERT in SetUp ends the test before its body runs, so every test body starts with a
        // readable demo project.
        ASSERT_EQ(cli({QStringLiteral("demo"), demo}).exitCode, 0);
    }
};

// The file ending picks the format, checked against what QImageReader detects. The canvas is 6 × 9
// inches: 432 × 648 at the given 72 dpi, 1800 × 2700 for a view at its default resolution, 900 ×
// 1350 for the anaglyph, and two 1800 × 2700 views side by side for the pair. Layer pictures come
// out at their stored size, such as 600 × 900 for the sky.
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

// Every refusal must explain itself on the error stream and leave out.png unwritten; the same name
// serves all cases, so a file left by one case would also fail the next.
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
        {{"--anaglyph", "--method", "grey"}, 2},
        {{"--left", "--method", "color"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliResult run = cli(QStringList({"export", demo}) + c.arguments + QStringList{path("out.png")});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_FALSE(QFile::exists(path("out.png")));
    }
    // A .gif ending is refused as a usage error, while a project file that does not exist parses
    // but cannot be loaded.
    EXPECT_EQ(cli({"export", demo, "--left", path("out.gif")}).exitCode, 2);
    EXPECT_EQ(cli({"export", path("missing.vmx"), "--pair", path("out.jpg")}).exitCode, 1);
}

TEST_F(CliTest, AnaglyphMethodChangesThePicture)
{
    QImage pictures[2];
    const char* methods[2] = {"gray", "color"};
    for (int i = 0; i < 2; ++i) {
        const QString out = path(QStringLiteral("%1.jpg").arg(QLatin1String(methods[i])));
        const CliResult run = cli({"export", demo, "--anaglyph", out, "--method", methods[i]});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        pictures[i] = readImage(out);
        ASSERT_EQ(pictures[i].size(), QSize(900, 1350));
    }
    // Grey leaves green and blue equal everywhere; colour keeps the blue sky blue.
    int colourful[2] = {0, 0};
    // Every 50th pixel is sampled, 27 rows by 18 columns, 486 in all; the margin of 24 lets JPEG
    // noise through without counting it as colour.
    for (int i = 0; i < 2; ++i)
        for (int y = 0; y < 1350; y += 50)
            for (int x = 0; x < 900; x += 50) {
                const QRgb p = pictures[i].pixel(x, y);
                colourful[i] += std::abs(qGreen(p) - qBlue(p)) > 24;
            }
    EXPECT_EQ(colourful[0], 0);
    EXPECT_GT(colourful[1], 50);
}

TEST_F(CliTest, KeysALayerAndSavesTheProject)
{
    const QString out = path("keyed.vmx");
    CliResult run = cli({"key", demo, "--layer", "天空", "--blue", "-o", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    CVemoDoc before, after;
    // Loading the original after the keyed copy is written, and finding its sky still wholly
    // opaque, shows that -o leaves the source project alone.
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

    // Naming a layer but no key method, or a method but no layer, is a usage error; an unknown
    // layer name parses but cannot be found.
    EXPECT_EQ(cli({"key", demo, "--layer", "标题"}).exitCode, 2);
    EXPECT_EQ(cli({"key", demo, "--blue"}).exitCode, 2);
    EXPECT_EQ(cli({"key", demo, "--layer", "无此图层", "--blue"}).exitCode, 1);
}

// The sideways offset in pixels that best carries the left view onto the
// right view over an area: the disparity of what is shown there.
int disparity(const QImage& left, const QImage& right, const QRect& area, int range)
{
    // Tries every shift from -range to range and keeps the one with the smallest sum of absolute
    // colour differences; on a tie the earlier, more negative shift stays. The area widened by
    // range must lie inside right: the title's columns 110 … 489 with range 30 read columns 80 …
    // 519 of a 600-pixel picture.
    int best = 0;
    qint64 bestCost = LLONG_MAX;
    for (int s = -range; s <= range; ++s) {
        qint64 cost = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb l = left.pixel(x, y), r = right.pixel(x + s, y);
                cost += std::abs(qRed(l) - qRed(r)) + std::abs(qGreen(l) - qGreen(r)) + std::abs(qBlue(l) - qBlue(r));
            }
        if (cost < bestCost) {
            bestCost = cost;
            best = s;
        }
    }
    return best;
}

TEST(DemoProject, TheTitleStandsInFrontOfThePrintAndTheSkyBehindIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString demo = dir.filePath("demo.vmx");
    ASSERT_EQ(cli({"demo", demo}).exitCode, 0);
    const QString leftPath = dir.filePath("left.png"), rightPath = dir.filePath("right.png");
    ASSERT_EQ(cli({"export", demo, "--left", leftPath, "--dpi", "100"}).exitCode, 0);
    ASSERT_EQ(cli({"export", demo, "--right", rightPath, "--dpi", "100"}).exitCode, 0);
    const QImage left = readImage(leftPath), right = readImage(rightPath);
    // At 100 dpi the 6 × 9-inch demo is 600 × 900, so the compared area, 1.1 … 4.9 by 7.7 … 8.5
    // inches, keeps a margin inside the title for its shifted edges.
    ASSERT_EQ(left.size(), QSize(600, 900));
    ASSERT_EQ(right.size(), left.size());
    // The title (1 … 5 × 7.6 … 8.6 inches) moves left in the right view:
    // crossed disparity, in front of the print surface.
    EXPECT_LT(disparity(left, right, QRect(110, 770, 380, 80), 30), 0);
    // The sky moves right (uncrossed, behind it): black comes in at the left edge.
    EXPECT_NE(left.pixel(1, 50), 0xFF000000u);
    // Opaque black is what the view shows where no layer reaches, so black at column 1 means the
    // sky has been pulled away from the right view's left edge.
    EXPECT_EQ(right.pixel(1, 50), 0xFF000000u);
}

} // namespace
