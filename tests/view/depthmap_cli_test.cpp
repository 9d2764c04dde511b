// A layer with a depth map through the command line: every row of the
// right view and of the frames moves by its own depth.

#include <gtest/gtest.h>

#include <QImageReader>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <random>

#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "tests/cli/cli_runner.h"
#include "tests/view/testlayers.h"

namespace {

// Smooth noise with features a few pixels wide, different in every row,
// so that a row's shift can be found by matching.
QImage texture(int w, int h)
{
    std::mt19937 random(21);
    const int cell = 4, gw = w / cell + 2;
    std::vector<int> grid(size_t(gw) * size_t(h) * 3);
    for (int& v : grid)
        v = int(random() % 256);
    QImage image = img::create(w, h);
    img::setDpi(image, 100, 100);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int g = x / cell;
            const double f = double(x % cell) / cell;
            int c[3];
            for (int i = 0; i < 3; ++i) {
                const int a = grid[(size_t(y) * gw + g) * 3 + i], b = grid[(size_t(y) * gw + g + 1) * 3 + i];
                c[i] = int(a + (b - a) * f);
            }
            image.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    return image;
}

double grey(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p); }

// How far row y of `moved` lies to the right of the same row of `still`,
// to a fraction of a pixel, by matching columns from x0 to x1.
double rowShift(const QImage& still, const QImage& moved, int y, int x0, int x1)
{
    auto cost = [&](int s) {
        double sum = 0;
        for (int x = x0; x < x1; ++x)
            sum += std::abs(grey(moved.pixel(x + s, y)) - grey(still.pixel(x, y)));
        return sum;
    };
    int best = -15;
    for (int s = -15; s <= 15; ++s)
        if (cost(s) < cost(best))
            best = s;
    const double a = cost(best - 1), b = cost(best), c = cost(best + 1);
    const double denominator = a - 2 * b + c;
    return best + (denominator > 0 ? 0.5 * (a - c) / denominator : 0.0);
}

QImage readImage(const QString& path) { return QImageReader(path).read().convertToFormat(QImage::Format_ARGB32); }

struct DepthMapCli : ::testing::Test {
    QTemporaryDir dir;
    QString project, mapped;
    QString path(const QString& name) const { return dir.filePath(name); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        CVemoDoc doc;
        doc.canvasWidth = 2;
        doc.canvasHeight = 2;
        testlayers::add(doc, QStringLiteral("纹理"), {0, 0, 2, 2}, texture(200, 200));
        project = path("flat.vmx");
        ASSERT_TRUE(saveProject(doc, project).ok);
        mapped = path("mapped.vmx");
        // A vertical ramp: white (near, -10) at the top, black (far, +10) at the bottom.
        const CliResult r = runCli({"depthmap", project, "--layer", QStringLiteral("纹理"), "--ramp", "linear",
                                    "--near", "-10", "--far", "10", "-o", mapped});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject map = r.json()["depthMap"].toObject();
        EXPECT_EQ(map["near"].toInt(), -10);
        EXPECT_EQ(map["far"].toInt(), 10);
        EXPECT_EQ(map["bits"].toInt(), 16);
    }
};

// The depth of row y's centre on the ramp, in pixels at dpi: depth × 2 / 200 inches.
double expectedShift(int y, int height, double dpi, double fraction)
{
    const double depth = -10 + 20 * (y + 0.5) / height;
    return depth * 2.0 / 200.0 * dpi * fraction;
}

TEST_F(DepthMapCli, RightViewMovesEveryRowByItsOwnDepth)
{
    ASSERT_EQ(runCli({"export", mapped, "--left", "--dpi", "100", path("left.png")}).exitCode, 0);
    ASSERT_EQ(runCli({"export", mapped, "--right", "--dpi", "100", path("right.png")}).exitCode, 0);
    const QImage left = readImage(path("left.png")), right = readImage(path("right.png"));
    ASSERT_EQ(right.size(), QSize(200, 200));
    for (int y : {1, 20, 60, 99, 100, 140, 180, 198}) {
        SCOPED_TRACE(y);
        EXPECT_NEAR(rowShift(left, right, y, 25, 175), expectedShift(y, 200, 100, 1.0), 1.5);
    }
    // The ends as the description gives them.
    EXPECT_NEAR(rowShift(left, right, 0, 25, 175), -10, 1.5);
    EXPECT_NEAR(rowShift(left, right, 199, 25, 175), 10, 1.5);
}

TEST_F(DepthMapCli, FrameTwoOfFiveMovesHalfAsFar)
{
    ASSERT_EQ(runCli({"frames", mapped, path("frames"), "--count", "5"}).exitCode, 0);
    const QImage first = readImage(path("frames/frame_00.png")), middle = readImage(path("frames/frame_02.png"));
    ASSERT_EQ(middle.size(), QSize(192, 192));   // 96 dpi previews
    for (int y : {2, 40, 96, 150, 189}) {
        SCOPED_TRACE(y);
        EXPECT_NEAR(rowShift(first, middle, y, 25, 167), expectedShift(y, 192, 96, 0.5), 1.5);
    }
}

TEST_F(DepthMapCli, RemovingTheMapGivesTheFlatProjectBack)
{
    const CliResult removed = runCli({"depthmap", mapped, "--layer", QStringLiteral("纹理"), "--remove", "-o", path("removed.vmx")});
    ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    EXPECT_TRUE(removed.json()["depthMap"].isNull());
    QFile a(project), b(path("removed.vmx"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST_F(DepthMapCli, RefusalsSayWhyAndWriteNothing)
{
    struct Case {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{"--ramp", "linear", "--near", "1"}, 2},                 // a new map needs both depths
        {{"--ramp", "spiral", "--near", "1", "--far", "2"}, 2},
        {{"--from", "x.png", "--ramp", "linear", "--near", "1", "--far", "2"}, 2},
        {{"--remove", "--near", "3"}, 2},
        {{"--near", "one", "--far", "2", "--ramp", "linear"}, 2},
        {{"--from", "/nonexistent/map.png", "--near", "1", "--far", "2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QString out = path("refused.vmx");
        const CliResult r = runCli(QStringList{"depthmap", project, "--layer", QStringLiteral("纹理"), "-o", out} + c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(QFile::exists(out));
    }
    // The flat layer has no map to remove or to change.
    for (const QStringList& arguments : {QStringList{"--remove"}, QStringList{"--near", "4"}}) {
        const CliResult r = runCli(QStringList{"depthmap", project, "--layer", QStringLiteral("纹理")} + arguments);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
    }
}

} // namespace
