// Depth from a stereo pair made with a known disparity: a textured
// background 4 pixels apart between the photographs and a square in front
// of it 12 pixels apart.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <random>

#include "contour/depthmapwarp.h"
#include "model/imaging.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "stereo/stereodepth.h"
#include "tests/cli/cli_runner.h"

namespace {

constexpr int kW = 320, kH = 240;
constexpr int kBackDisparity = 4, kSquareDisparity = 12;
const QRect kSquare(110, 70, 100, 100);   // in the left photograph

QImage noise(int seed)
{
    std::mt19937 random{uint32_t(seed)};
    QImage image = img::create(kW + 64, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW + 64; ++x)
            image.setPixel(x, y, qRgb(int(random() % 256), int(random() % 256), int(random() % 256)));
    return image;
}

// Left x of a point seen at right x is right x + disparity.
struct Pair {
    QImage left = img::create(kW, kH), right = img::create(kW, kH);
    Pair()
    {
        const QImage back = noise(1), front = noise(2);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                left.setPixel(x, y, (kSquare.contains(x, y) ? front : back).pixel(x, y));
                const int xs = x + kSquareDisparity;   // where the square would be in the left picture
                const bool onSquare = kSquare.contains(xs, y);
                right.setPixel(x, y, onSquare ? front.pixel(xs, y) : back.pixel(x + kBackDisparity, y));
            }
    }
};

double depthAt(const DepthMap& map, int x, int y)
{
    const double level = reinterpret_cast<const quint16*>(map.picture.constScanLine(y))[x] / 65535.0;
    return map.far + (map.near - map.far) * level;
}

TEST(StereoDepth, RecoversTheKnownDisparityLayout)
{
    const Pair pair;
    // 320 pixels drawn 3.2 in wide on a 6-inch canvas: depth d moves d × 6 / 200
    // in = 3d pixels, so disparity p is depth −p / 3.
    QString message;
    const DepthMap map = stereo::depthFromPair(pair.left, pair.right, 3.2, 6.0f, &message);
    ASSERT_FALSE(map.isNull()) << message.toStdString();
    EXPECT_EQ(map.picture.size(), QSize(kW, kH));
    EXPECT_LT(map.near, map.far) << "nearer is further left in the right view";
    // Inside the square and on the background, away from the edges.
    EXPECT_NEAR(depthAt(map, 160, 120), -kSquareDisparity / 3.0, 0.4);
    EXPECT_NEAR(depthAt(map, 60, 30), -kBackDisparity / 3.0, 0.4);
    EXPECT_NEAR(depthAt(map, 260, 210), -kBackDisparity / 3.0, 0.4);

    // The right view the map makes is the right photograph.
    const DepthMap& m = map;
    const double ppd = mapwarp::pixelsPerDepth(6.0f, 1, 1, kW, 3.2);
    const mapwarp::Extent e = mapwarp::extentOf(m, kW, ppd);
    const QImage warped = mapwarp::warpRows(pair.left, 0, kH, m, ppd, e);
    int same = 0, compared = 0;
    for (int y = 20; y < kH - 20; y += 3)
        for (int x = 30; x < kW - 30; x += 3) {
            ++compared;
            const QRgb a = warped.pixel(x - e.left, y), b = pair.right.pixel(x, y);
            same += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 30;
        }
    EXPECT_GT(same, compared * 85 / 100);
}

TEST(StereoDepth, RefusesWithoutAPairOrAMatch)
{
    const Pair pair;
    QString message;
    EXPECT_TRUE(stereo::depthFromPair(pair.left, QImage(), 3.2, 6, &message).isNull());
    EXPECT_EQ(message, QString::fromUtf8(stereo::kNoPair));
    message.clear();
    EXPECT_TRUE(stereo::depthFromPair(pair.left, pair.right, 0, 6, &message).isNull());
    EXPECT_FALSE(message.isEmpty());
}

TEST(StereoDepth, CommandLineMakesTheMapFromTheLayersPair)
{
    QTemporaryDir dir;
    const Pair pair;
    CVemoDoc doc;
    Layer* layer = CVemoDoc::newLayer();
    layer->name = QStringLiteral("双眼");
    layer->kind = LayerKind::Pair;
    layer->width = 3.2f;
    layer->height = 2.4f;
    layer->leftImage = pair.left;
    layer->rightImage = pair.right;
    doc.appendTopLayer(layer);
    const QString path = dir.filePath("pair.vmx");
    ASSERT_TRUE(saveProject(doc, path).ok);
    const CliResult r = runCli({"depthmap", path, "--layer", QStringLiteral("双眼"), "--pair"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const int nearDepth = r.json()["depthMap"].toObject()["near"].toInt();
    EXPECT_TRUE(nearDepth == -4 || nearDepth == -5) << nearDepth;

    CVemoDoc loaded;
    ASSERT_TRUE(loadProject(loaded, path).complete);
    EXPECT_FALSE(loaded.firstLayer->depthMap.isNull());
    EXPECT_EQ(loaded.firstLayer->rightImage, pair.right) << "the pair stays";
}

} // namespace
