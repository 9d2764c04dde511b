#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "contour/curveraster.h"
#include "contourfixture.h"

using fixture::px;

namespace {

constexpr uint32_t kLevel0 = 0x80000000u;
constexpr uint32_t kLevel1 = 0x80000001u;

struct PixelRun {
    int from, to;   // inclusive
    uint32_t value;
};

std::vector<PixelRun> runsOf(const QImage& image, int y)
{
    std::vector<PixelRun> runs;
    for (int x = 0; x < image.width(); ++x) {
        const uint32_t v = px(image, x, y);
        if (!v)
            continue;
        if (!runs.empty() && runs.back().to == x - 1 && runs.back().value == v)
            runs.back().to = x;
        else
            runs.push_back({x, x, v});
    }
    return runs;
}

std::set<uint32_t> valuesOf(const QImage& image)
{
    std::set<uint32_t> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (px(image, x, y))
                values.insert(px(image, x, y));
    return values;
}

std::vector<QPoint> circle(int cx, int cy, int r, int n)
{
    std::vector<QPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.emplace_back(int(cx + r * std::cos(2 * M_PI * i / n) + 0.5), int(cy + r * std::sin(2 * M_PI * i / n) + 0.5));
    return pts;
}

TEST(CurveRaster, BlendIsExactSourceOver)
{
    EXPECT_EQ(raster::blendOver(0, kLevel1), kLevel1);
    EXPECT_EQ(raster::blendOver(0x12345678, 0xFFABCDEF), 0xFFABCDEFu);
    EXPECT_EQ(raster::blendOver(0x12345678, 0x00ABCDEF), 0x12345678u);
    // Overlaps leave values that differ from both curves and depend on
    // which curve came last.
    const uint32_t a = raster::blendOver(kLevel0, kLevel1);
    const uint32_t b = raster::blendOver(kLevel1, kLevel0);
    EXPECT_EQ(a >> 24, 0xC0u);
    EXPECT_NE(a, b);
    EXPECT_NE(a, kLevel1);
    EXPECT_NE(raster::blendOver(kLevel0, kLevel0), kLevel0);
    // Semi-transparent blue over semi-transparent red keeps both channels.
    const uint32_t mask = raster::blendOver(0x80FF0000u, 0x800000FFu);
    EXPECT_NE(mask & 0xFF, 0u);
    EXPECT_NE((mask >> 16) & 0xFF, 0u);
    EXPECT_EQ((raster::blendOver(0, 0x800000FFu) >> 16) & 0xFF, 0u);
}

TEST(CurveRaster, LinesAreOnePixelThickAndExact)
{
    QImage image = img::create(80, 50);
    raster::strokeCardinal(image, {{10, 5}, {10, 40}}, false, kLevel1);
    for (int y = 0; y < 50; ++y) {
        const std::vector<PixelRun> runs = runsOf(image, y);
        if (y < 5 || y > 40) {
            EXPECT_TRUE(runs.empty()) << y;
            continue;
        }
        ASSERT_EQ(runs.size(), 1u) << y;
        EXPECT_EQ(runs[0].from, 10);
        EXPECT_EQ(runs[0].to, 10);
        EXPECT_EQ(runs[0].value, kLevel1);
    }

    // A shallow line: one pixel per column, rows joined into single runs.
    QImage shallow = img::create(80, 50);
    raster::strokeCardinal(shallow, {{0, 0}, {60, 10}}, false, kLevel0);
    int pixels = 0;
    for (int y = 0; y < 50; ++y) {
        const std::vector<PixelRun> runs = runsOf(shallow, y);
        EXPECT_LE(runs.size(), 1u);
        for (const PixelRun& r : runs)
            pixels += r.to - r.from + 1;
    }
    EXPECT_EQ(pixels, 61);
    EXPECT_EQ(valuesOf(shallow), std::set<uint32_t>{kLevel0});
}

TEST(CurveRaster, ACurvePaintsEachPixelOnce)
{
    // A closed spline through two points runs out and back over itself.
    QImage image = img::create(60, 60);
    raster::strokeCardinal(image, {{10, 10}, {50, 50}}, true, kLevel0);
    EXPECT_EQ(valuesOf(image), std::set<uint32_t>{kLevel0});

    // A closed curve crosses every row strictly inside it twice, in runs
    // of one value.
    QImage ring = img::create(100, 100);
    raster::strokeCardinal(ring, circle(50, 50, 30, 12), true, kLevel0);
    EXPECT_EQ(valuesOf(ring), std::set<uint32_t>{kLevel0});
    for (int y = 22; y <= 78; ++y)
        EXPECT_EQ(runsOf(ring, y).size(), 2u) << y;
    EXPECT_EQ(runsOf(ring, 19).size(), 0u);
    EXPECT_EQ(runsOf(ring, 81).size(), 0u);
}

TEST(CurveRaster, CurvesOfDifferentLevelsStayApart)
{
    QImage image = img::create(100, 100);
    raster::strokeCardinal(image, {{50, 0}, {50, 99}}, false, kLevel1);
    raster::strokeCardinal(image, {{0, 50}, {99, 50}}, false, kLevel0);
    EXPECT_EQ(px(image, 50, 50), raster::blendOver(kLevel1, kLevel0));
    EXPECT_EQ(px(image, 50, 20), kLevel1);
    EXPECT_EQ(px(image, 20, 50), kLevel0);
    // Row 50: the crossing splits the horizontal line into three runs.
    EXPECT_EQ(runsOf(image, 50).size(), 3u);
}

TEST(CurveRaster, FarAwayPointsAreClipped)
{
    QImage image = img::create(64, 32);
    raster::strokeCardinal(image, {{-100000000, 20}, {100000000, 20}}, false, kLevel0);
    const std::vector<PixelRun> runs = runsOf(image, 20);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].from, 0);
    EXPECT_EQ(runs[0].to, 63);
    EXPECT_EQ(raster::roundCoordinate(1e30f), 100000000);
    EXPECT_EQ(raster::roundCoordinate(-1e30f), -100000000);
    EXPECT_EQ(raster::roundCoordinate(NAN), -100000000);
    EXPECT_EQ(raster::roundCoordinate(2.5f), 3);
    EXPECT_EQ(raster::roundCoordinate(-0.7f), 0);   // +0.5, then toward zero
    EXPECT_EQ(raster::roundCoordinate(-1.7f), -1);
}

TEST(CurveRaster, FillCoversTheInsideAndOutlinesTheEdge)
{
    QImage image = img::create(40, 40);
    // The spline rounds each corner over one anchor step; between, the
    // sides run straight along collinear anchors.
    std::vector<QPoint> square;
    for (int i = 0; i < 4; ++i)
        square.emplace_back(10 + 5 * i, 10);
    for (int i = 0; i < 4; ++i)
        square.emplace_back(30, 10 + 5 * i);
    for (int i = 0; i < 4; ++i)
        square.emplace_back(30 - 5 * i, 30);
    for (int i = 0; i < 4; ++i)
        square.emplace_back(10, 30 - 5 * i);
    raster::fillAndStrokeCardinal(image, square, 0x800000FFu);
    const uint32_t once = 0x800000FFu, twice = raster::blendOver(once, once);
    EXPECT_EQ(px(image, 20, 20), once);
    EXPECT_EQ(px(image, 11, 15), once);
    // The outline over the fill; the fill takes pixel centres on its left
    // and top edges but not on its right and bottom ones.
    EXPECT_EQ(px(image, 10, 20), twice);
    EXPECT_EQ(px(image, 20, 10), twice);
    EXPECT_EQ(px(image, 20, 30), once);
    EXPECT_EQ(px(image, 30, 20), once);
    EXPECT_EQ(px(image, 5, 20), 0u);
    EXPECT_EQ(px(image, 20, 35), 0u);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x <= 30 && y >= 10 && y <= 30;
            const bool nearCorner = (x < 16 || x > 24) && (y < 16 || y > 24);   // the spline rounds corners
            if (x % 10 && y % 10 && !nearCorner)
                EXPECT_EQ(px(image, x, y) != 0, inside) << x << "," << y;
        }
}

} // namespace
