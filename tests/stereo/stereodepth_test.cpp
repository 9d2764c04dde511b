// Depth from rendered pairs whose disparity is known (stereoscene.h): the
// map must give each pixel its disparity wherever the pair sits, whatever
// the sign or offset, and refuse what is not a pair of one scene.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <random>

#include "model/imaging.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "stereo/stereodepth.h"
#include "tests/cli/cli_runner.h"
#include "tests/stereo/stereoscene.h"

namespace {

// Drawn w inches wide on a 200-inch canvas: one depth is one pixel of
// disparity of a w-pixel picture, nearer (larger disparity) more negative.
constexpr float kCanvas = 200.0f;

struct Error {
    double bad2 = 0, median = 0;
};

// The map's disparity against the truth, over the picture but its outer
// tenth across (off the other picture's side nothing can be measured).
Error errorOf(const DepthMap& map, const scene::Pair& pair)
{
    const int w = pair.left.width(), h = pair.left.height();
    std::vector<double> errors;
    size_t bad = 0;
    for (int y = 0; y < h; y += 2)
        for (int x = w / 10; x < w - w / 10; x += 2) {
            // The map is matched at the picture's size here (small pairs).
            const double level = reinterpret_cast<const quint16*>(map.picture.constScanLine(y))[x] / 65535.0;
            const double disparity = -(map.far + (map.near - double(map.far)) * level);
            const double e = std::abs(disparity - pair.truthAt(x, y));
            errors.push_back(e);
            bad += e > 2;
        }
    std::nth_element(errors.begin(), errors.begin() + long(errors.size() / 2), errors.end());
    return {100.0 * double(bad) / double(errors.size()), errors[errors.size() / 2]};
}

TEST(StereoDepth, FindsTheDisparityWhereverThePairSits)
{
    // A camera file sits near −100 px at 640 wide (the old fixed window of
    // ±W/16 around zero missed it), a benchmark scene at +20 … +70, and a
    // ground plane runs through zero.
    const struct {
        scene::Scene scene;
        double lowest, highest;
    } cases[] = {
        {scene::objects("camera", 640, 480, -100), -101, -53},
        {scene::objects("benchmark", 640, 480, 25), 24, 72},
        {scene::ground("ground", 480, 360, 0), -15, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene.name.toStdString());
        const scene::Pair pair = scene::render(c.scene);
        const stereo::PairDepth d = stereo::depthFromPair(pair.left, pair.right, pair.left.width(), kCanvas);
        ASSERT_FALSE(d.map.isNull()) << d.message.toStdString();
        ASSERT_EQ(d.map.picture.size(), pair.left.size());
        EXPECT_FALSE(d.notRectified);
        EXPECT_LE(d.lowDisparityPx, c.lowest);
        EXPECT_GE(d.highDisparityPx, c.highest);
        const Error e = errorOf(d.map, pair);
        EXPECT_LT(e.bad2, 12.0);
        EXPECT_LT(e.median, 0.5);
    }
}

TEST(StereoDepth, SaysWhenThePairIsNotOnItsRows)
{
    scene::Pair pair = scene::render(scene::objects("low", 480, 360, 20));
    pair.right = pair.right.copy(0, -3, pair.right.width(), pair.right.height());   // 3 rows down
    const stereo::PairDepth d = stereo::depthFromPair(pair.left, pair.right, pair.left.width(), kCanvas);
    ASSERT_FALSE(d.map.isNull()) << d.message.toStdString();
    EXPECT_TRUE(d.notRectified);
    EXPECT_NEAR(d.rowErrorPx, 3.0, 0.6);
}

TEST(StereoDepth, RefusesWhatIsNotAPairOfOneScene)
{
    const scene::Pair a = scene::render(scene::objects("a", 400, 300, 10));
    scene::Scene other = scene::ground("b", 400, 300, 0);
    for (scene::Surface& s : other.surfaces)
        s.seed += 100;
    const scene::Pair b = scene::render(other);
    QImage plain(400, 300, QImage::Format_ARGB32);
    plain.fill(0xFF808080u);
    const struct {
        const char* what;
        QImage left, right;
        stereo::Refusal refusal;
    } cases[] = {
        {"unrelated photographs", a.left, b.right, stereo::Refusal::TooFewMatches},
        {"no texture", plain, plain, stereo::Refusal::TooFewMatches},
        {"no right picture", a.left, QImage(), stereo::Refusal::NoPair},
        {"sizes differ", a.left, a.right.copy(0, 0, 300, 300), stereo::Refusal::NoPair},
    };
    for (const auto& c : cases) {
        const stereo::PairDepth d = stereo::depthFromPair(c.left, c.right, 4.0, 8.0f);
        EXPECT_TRUE(d.map.isNull()) << c.what;
        EXPECT_EQ(d.refusal, c.refusal) << c.what;
        EXPECT_FALSE(d.message.isEmpty()) << c.what;
    }
}

TEST(StereoDepth, StopsWhenCancelledAndReportsProgress)
{
    const scene::Pair pair = scene::render(scene::objects("p", 320, 240, 10));
    std::atomic<bool> cancel{false};
    int last = -1, calls = 0;
    stereo::DepthOptions options;
    options.cancel = &cancel;
    options.progress = [&](int percent) {
        EXPECT_GE(percent, last);
        last = percent;
        if (++calls == 3)
            cancel = true;
    };
    const stereo::PairDepth d = stereo::depthFromPair(pair.left, pair.right, 3.2, 6.0f, options);
    EXPECT_TRUE(d.map.isNull());
    EXPECT_EQ(d.refusal, stereo::Refusal::Cancelled);
    EXPECT_EQ(calls, 3) << "no work reported after the cancel";
}

TEST(StereoDepth, CommandLineMakesTheMapFromTheLayersPair)
{
    QTemporaryDir dir;
    const scene::Pair pair = scene::render(scene::objects("p", 320, 240, -50));
    CVemoDoc doc;
    Layer* layer = CVemoDoc::newLayer();
    layer->name = QStringLiteral("双眼");
    layer->kind = LayerKind::Pair;
    layer->width = 3.2f;
    layer->height = 2.4f;
    layer->leftImage = pair.left;
    layer->rightImage = pair.right;
    doc.appendTopLayer(layer);
    doc.canvasWidth = 6.4f;
    const QString path = dir.filePath("pair.vmx");
    ASSERT_TRUE(saveProject(doc, path).ok);
    const CliResult r = runCli({"depthmap", path, "--layer", QStringLiteral("双眼"), "--pair"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 320 pixels 3.2 in wide on a 6.4-inch canvas: depth d moves d × 6.4 / 200 in,
    // 3.2 d pixels, so disparity p (−51.6 … −27 here) is depth −p / 3.2: 8.4 … 16.1.
    const QJsonObject map = r.json()["depthMap"].toObject();
    EXPECT_LE(map["near"].toInt(), 9);
    EXPECT_GE(map["far"].toInt(), 15);
    EXPECT_TRUE(r.json()["pair"].toObject()["rectified"].toBool());
    EXPECT_GT(r.json()["pair"].toObject()["matches"].toInt(), 12);

    CVemoDoc loaded;
    ASSERT_TRUE(loadProject(loaded, path).complete);
    EXPECT_FALSE(loaded.firstLayer->depthMap.isNull());
    EXPECT_EQ(loaded.firstLayer->rightImage, pair.right) << "the pair stays";

    // --align goes with --pair only; a failure leaves the file as it was.
    EXPECT_EQ(runCli({"depthmap", path, "--layer", QStringLiteral("双眼"), "--align", "--near", "1", "--far", "2"})
                  .exitCode,
              2);
}

} // namespace
