// The depth budget: lenticules per step for plain, depth-mapped and
// contoured layers, the window rule, fitting to the lens, and vemo-cli
// check / testpage. Expected figures are worked out by hand in inches.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cmath>

#include "lenticular/depthbudget.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "tests/cli/cli_runner.h"

using namespace lenticular;

namespace {

// Appends a visible single layer one inch tall at y = 1 with the given x, width and depth. Its
// picture is a 100 × 10 grey fill. A negative width is passed through as given, which the window
// cases use for a mirrored layer.
Layer* addLayer(CVemoDoc& doc, const char* name, float x, float width, int depth)
{
    Layer* l = CVemoDoc::newLayer();
    l->name = QString::fromUtf8(name);
    l->x = x;
    l->y = 1;
    l->width = width;
    l->height = 1;
    l->depth = depth;
    l->visible = 1;
    l->kind = LayerKind::Single;
    l->leftImage = QImage(100, 10, QImage::Format_ARGB32);
    l->leftImage.fill(0xFF808080u);
    doc.appendTopLayer(l);
    return l;
}

// A uniform mid-grey map, so every point of a mapped layer gets the same relief from it.
QImage greyMap()
{
    QImage map(4, 4, QImage::Format_Grayscale8);
    map.fill(128);
    return map;
}

// A 6-inch canvas under 50 LPI, printed in 11 frames (10 steps): one step
// of depth d moves d × 6 / 200 / 10 inches = 0.003 d inches, 0.15 d lenticules.
struct Budget : ::testing::Test {
    CVemoDoc doc;
    void SetUp() override
    {
        doc.canvasWidth = 6;
        doc.lpi = 50;
    }
    // 50 LPI and 11 frames: 10 steps, as the struct's figures assume.
    DepthBudget budget() { return depthBudget(doc, 50, 11); }
};

TEST_F(Budget, PlainMappedAndContouredLayersAgainstTheFormula)
{
    addLayer(doc, "plain", 2, 1, -12);
    Layer* mapped = addLayer(doc, "mapped", 2, 1, 2);
    mapped->depthMap = {greyMap(), -6, 4};   // depths 2 - 6 = -4 to 2 + 4 = 6
    // A contour whose relief moves points 20 pixels right and 10 left across
    // the sequence, on a picture drawn 81 pixels wide into 0.81 inch: 0.2 and
    // 0.1 inch, on top of the layer's own 0.03 inch (depth 1).
    Layer* contoured = addLayer(doc, "contoured", 2, 0.81f, 1);
    contoured->contour = std::make_unique<ContourSet>();
    // The span offsets of 20 and -10 pixels give the relief's right and left movement; 81 pixels
    // over 0.81 inch is 100 pixels per inch, so 0.2 and 0.1 inch.
    contoured->spans = {{10, 0, 0}, {50, 0, 20}, {90, 0, -10}};

    const DepthBudget b = budget();
    ASSERT_EQ(b.layers.size(), 3u);
    const LayerBudget& plain = b.layers[0];
    EXPECT_NEAR(plain.perStep, 1.8, 1e-9);          // 12 × 0.003 × 50
    // The total is perStep over the 10 steps: 1.8 × 10 = 18.
    EXPECT_NEAR(plain.total, 18.0, 1e-9);
    // 1.8 and 1.15 lenticules per step count as over, while the mapped layer's 0.9 is within.
    EXPECT_TRUE(plain.over);
    EXPECT_STREQ(plain.status(), "over");

    const LayerBudget& m = b.layers[1];
    EXPECT_DOUBLE_EQ(m.nearDepth, -4);
    EXPECT_DOUBLE_EQ(m.farDepth, 6);
    EXPECT_NEAR(m.perStep, 0.9, 1e-9);              // the far end: 6 × 0.003 × 50
    EXPECT_STREQ(m.status(), "within");

    const LayerBudget& c = b.layers[2];
    // (0.03 + 0.2) inch over 10 steps, × 50.
    EXPECT_NEAR(c.perStep, 1.15, 1e-6);
    // One depth unit moves 6 / 200 = 0.03 inch across the sequence, so 0.2 inch is 6.67 units
    // beyond depth 1, about 7.67. The 0.1 inch to the left gives 1 − 3.33 = −2.33.
    EXPECT_NEAR(c.farDepth, 1 + 0.2 * 200 / 6, 1e-6);
    EXPECT_NEAR(c.nearDepth, 1 - 0.1 * 200 / 6, 1e-6);
    EXPECT_TRUE(c.over);

    // worst is the index of the plain layer, whose 1.8 is the largest per-step figure.
    EXPECT_EQ(b.worst, 0);
    // The summary line and the warning both name the worst layer and its 1.8 figure.
    EXPECT_EQ(budgetLine(b), QStringLiteral("最大视差：每帧 1.8 条光栅（plain）"));
    EXPECT_TRUE(budgetWarning(b).contains(QStringLiteral("“plain”每帧移动 1.8 条光栅")));
}

TEST_F(Budget, TheFrameCountDefaultsToTheDotsUnderALens)
{
    addLayer(doc, "a", 2, 1, 10);
    // 300 dpi / 50 LPI: 6 frames, 5 steps; 10 × 6 / 200 / 5 × 50 = 3.
    const DepthBudget b = depthBudget(doc);
    EXPECT_EQ(b.frames, 6);
    EXPECT_NEAR(b.worstPerStep(), 3.0, 1e-9);
}

TEST_F(Budget, AFrontLayerIsCutOnlyByTheEdgeItMovesOutThrough)
{
    // A depth of -4 moves 0.12 inch to the left from the left view to the right one.
    const struct {
        const char* name;
        float x, width;
        int depth;
        bool window;
    } cases[] = {
        {"clear of the left edge", 0.5f, 1, -4, false},
        {"moves over the left edge", 0.1f, 1, -4, true},
        {"starts on the left edge", 0, 1, -4, true},
        {"on the right edge, moving away", 5, 1, -4, false},
        {"past the right edge", 5.5f, 1, -4, false},
        {"behind the print on the left edge", 0, 1, 4, false},
        {"mirrored, reaching the left edge", 1, -0.95f, -4, true},
        {"wholly left of the canvas", -3, 1, -4, false},
    };
    // Each case gets its own document on a 6-inch canvas, so the only layer is always at index 0.
    for (const auto& c : cases) {
        CVemoDoc d;
        d.canvasWidth = 6;
        addLayer(d, c.name, c.x, c.width, c.depth);
        // Across 6 frames a depth of −4 moves 0.12 inch left. A layer starting at 0.1 reaches
        // −0.02 and crosses the left edge. A layer starting at 0.5 stays clear. A mirrored layer
        // spanning 0.05 to 1 reaches −0.07.
        const LayerBudget b = depthBudget(d, 50, 11).layers.at(0);
        EXPECT_EQ(b.window, c.window) << c.name;
        EXPECT_EQ(QString::fromLatin1(b.status()) == QLatin1String("window"), c.window) << c.name;
    }
}

// 4 / 200 / 40 × 20 = 0.01 lenticule per depth unit per step, so the worst layer, at −230, starts
// at 2.30.
TEST_F(Budget, FittingScalesEveryDepthByOneFactorAndKeepsTheOrder)
{
    // 4 inches under 20 LPI in 41 frames: a depth unit is 0.01 lenticule per
    // step, fine enough for whole depths to land within 0.02 of one.
    doc.canvasWidth = 4;
    const int depths[] = {-230, -50, 0, 37, 120, 121};
    for (int d : depths)
        addLayer(doc, "l", 1, 1, d);
    Layer* mapped = doc.lastLayer;
    mapped->depthMap = {greyMap(), -40, 10};
    // The hidden layer's 500 would give 5.00. The before figure of 2.30 shows it is left out of
    // the budget, yet the expected depths show scaleDepths still scales it, to 217.
    Layer* hidden = addLayer(doc, "hidden", 1, 1, 500);
    hidden->visible = 0;

    const DepthBudget before = depthBudget(doc, 20, 41);
    EXPECT_NEAR(before.worstPerStep(), 2.30, 1e-9);
    // The factor is 1 / 2.30 = 100 / 230, which brings the worst layer to one lenticule per step.
    const double factor = fitFactor(before);
    scaleDepths(doc, factor);
    const DepthBudget after = depthBudget(doc, 20, 41);
    EXPECT_NEAR(after.worstPerStep(), 1.0, 0.02);
    std::vector<int> got;
    doc.forEachLayer([&](Layer* l) { got.push_back(l->depth); });
    // For example 37 × 100 / 230 = 16.09 rounds to 16, and 121 gives 52.6, so 53.
    EXPECT_EQ(got, (std::vector<int>{-100, -22, 0, 16, 52, 53, 217}));   // × 100 / 230, nearest
    // The last entry, the hidden layer, is left out of the order check.
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end() - 1));
    EXPECT_EQ(mapped->depthMap.near, -17);
    // The map ends scale by the same factor: −40 gives −17.39, so −17, and 10 gives 4.35, so 4.
    EXPECT_EQ(mapped->depthMap.far, 4);

    // Nothing moves: nothing to fit.
    CVemoDoc flat;
    addLayer(flat, "flat", 1, 1, 0);
    // With every layer at depth 0 nothing moves, and the factor is 0 rather than a division by
    // zero.
    EXPECT_EQ(fitFactor(depthBudget(flat, 20, 41)), 0);
}

// ---------------------------------------------------------------------------
// vemo-cli

QString writeProject(QTemporaryDir& dir, CVemoDoc& doc, const char* name)
{
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions can only be used in
    // functions returning void.
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(saveProject(doc, path).ok);
    return path;
}

TEST_F(Budget, CheckPrintsTheFiguresAndFitWritesTheFittedProject)
{
    QTemporaryDir dir;
    addLayer(doc, "far", 2, 1, 30);
    addLayer(doc, "title", 2, 1, -60);
    const QString path = writeProject(dir, doc, "p.vmx");

    // 41 frames give 40 steps: 60 × 6 / 200 / 40 × 20 = 0.9 per step for the title layer, the
    // worst.
    const CliResult check = runCli({"check", path, "--frames", "41", "--lpi", "20"});
    ASSERT_EQ(check.exitCode, 0) << check.err.constData();
    const QJsonObject j = check.json();
    EXPECT_EQ(j["frames"].toInt(), 41);
    EXPECT_EQ(j["lpi"].toDouble(), 20);
    const QJsonArray layers = j["layers"].toArray();
    ASSERT_EQ(layers.size(), 2);
    // 60 × 6 / 200 / 40 × 20 = 0.9 per step, 36 across.
    EXPECT_NEAR(layers[1].toObject()["lenticulesPerStep"].toDouble(), 0.9, 1e-12);
    EXPECT_NEAR(layers[1].toObject()["totalLenticules"].toDouble(), 36, 1e-9);
    EXPECT_EQ(layers[1].toObject()["status"].toString(), QStringLiteral("within"));
    EXPECT_EQ(j["worst"].toObject()["name"].toString(), QStringLiteral("title"));

    // The project's own LPI (50) and 300 dpi: 6 frames; 60 × 0.03 / 5 × 50 = 18.
    const CliResult own = runCli({"check", path});
    ASSERT_EQ(own.exitCode, 0);
    EXPECT_EQ(own.json()["frames"].toInt(), 6);
    EXPECT_NEAR(own.json()["worst"].toObject()["lenticulesPerStep"].toDouble(), 18, 1e-9);
    EXPECT_EQ(own.json()["layers"].toArray()[1].toObject()["status"].toString(), QStringLiteral("over"));

    const QString fitted = dir.filePath("fitted.vmx");
    // Fitting also scales up. The worst figure of 0.9 gives a factor of 1 / 0.9 = 200 / 180, so
    // −60 becomes −66.7, rounded to −67.
    const CliResult fit = runCli({"check", path, "--frames", "41", "--lpi", "20", "--fit", "-o", fitted});
    ASSERT_EQ(fit.exitCode, 0) << fit.err.constData();
    EXPECT_NEAR(fit.json()["worst"].toObject()["lenticulesPerStep"].toDouble(), 1.0, 0.02);
    CVemoDoc reread;
    ASSERT_TRUE(loadProject(reread, fitted).complete);
    EXPECT_EQ(reread.firstLayer->depth, 33);   // 30 × 200 / 180, nearest
    EXPECT_EQ(reread.lastLayer->depth, -67);
}

TEST_F(Budget, CheckRefusesBadValuesAndFitsNothingFlat)
{
    QTemporaryDir dir;
    addLayer(doc, "flat", 2, 1, 0);
    const QString path = writeProject(dir, doc, "flat.vmx");
    const QString out = dir.filePath("out.vmx");
    // Each bad value exits with code 2 and writes nothing to standard output. A flat project asked
    // to fit exits with 1 and writes no file, so out must never appear.
    const struct {
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {{"--frames", "1"}, 2, "--frames takes a whole number from 2 to 60"},
        {{"--frames", "2.5"}, 2, "--frames"},
        {{"--lpi", "0"}, 2, "--lpi takes a number from 1 to 1000"},
        {{"--lpi", "-5"}, 2, "--lpi"},
        {{"--lpi", "nan"}, 2, "--lpi"},
        {{"--dpi", "0"}, 2, "--dpi"},
        {{"--fit"}, 2, "-o OUT"},
        {{"--fit", "-o", out}, 1, "nothing to fit, nothing written"},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(QStringList{"check", path} + c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
    }
    EXPECT_FALSE(QFile::exists(out));

    CVemoDoc empty;
    // A project with no layers at all is refused with code 1 rather than reported with empty
    // figures.
    const CliResult none = runCli({"check", writeProject(dir, empty, "empty.vmx")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("no layers")) << none.err.constData();
}

TEST(TestPageRows, TheCliListsThePrintedRowsAsLabelled)
{
    QTemporaryDir dir;
    // 600 dpi, 50 LPI: pitches 11.9, 12, 12.1 pixels.
    const CliResult r = runCli({"testpage", "--lpi", "50", "--range", "1", "--dpi", "600", "-o", dir.filePath("t.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonArray rows = r.json()["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    // 600 / 11.9 = 50.42016, held in the JSON at the four decimals the page prints, which the raw
    // output text also shows.
    EXPECT_EQ(rows[0].toObject()["lpi"].toDouble(), 50.4202);   // 600 / 11.9, as the page prints it
    EXPECT_EQ(rows[1].toObject()["lpi"].toDouble(), 50);
    EXPECT_TRUE(rows[1].toObject()["nominal"].toBool());
    // 600 / 12.1 = 49.58677, printed as 49.5868.
    EXPECT_EQ(rows[2].toObject()["lpi"].toDouble(), 49.5868);
    EXPECT_TRUE(r.out.contains("\"lpi\": 50.4202,")) << r.out.constData();
}

} // namespace
