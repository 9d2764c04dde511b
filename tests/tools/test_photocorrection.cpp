#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "model/imaging.h"
#include "tools/photocorrection.h"

namespace {

// Every byte different from its neighbours, so any move of a row shows.
QImage noise(int w, int h, unsigned seed)
{
    QImage image = img::create(w, h);
    unsigned s = seed;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int i = 0; i < 4 * w; ++i) {
            s = s * 1103515245u + 12345u;
            row[i] = uint8_t(s >> 16);
        }
    }
    return image;
}

QImage opaque(QImage image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[4 * x + 3] = 255;
    return image;
}

QImage filled(int w, int h, QRgb argb)
{
    QImage image = img::create(w, h);
    image.fill(argb);
    return image;
}

// Sets the y of all four points of a grid row.
void setRowY(photo::ControlGrid& grid, int row, float y)
{
    for (int c = 0; c < 4; ++c)
        grid[size_t(c + 4 * row)].y = y;
}

} // namespace

TEST(PhotoCorrection, StartGridIsEvenAndReachesTheBorder)
{
    const photo::ControlGrid g = photo::startGrid(300, 90);
    EXPECT_FLOAT_EQ(g[0].x, 0);
    EXPECT_FLOAT_EQ(g[0].y, 0);
    EXPECT_FLOAT_EQ(g[3].x, 300);
    EXPECT_FLOAT_EQ(g[5].x, 100);
    EXPECT_FLOAT_EQ(g[5].y, 30);
    EXPECT_FLOAT_EQ(g[15].x, 300);
    EXPECT_FLOAT_EQ(g[15].y, 90);
}

// The untouched grid must be the identity whatever rounding its thirds carry.
TEST(PhotoCorrection, WarpWithTheStartingGridLeavesEveryPixel)
{
    const QSize sizes[] = {{90, 90}, {100, 100}, {97, 61}, {7, 301}, {1, 1}, {640, 1000}};
    for (const QSize& s : sizes) {
        const QImage src = noise(s.width(), s.height(), unsigned(s.width() * 31 + s.height()));
        const QImage out = photo::warpVertical(src, photo::startGrid(s.width(), s.height()));
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out, src) << s.width() << "x" << s.height();
    }
}

TEST(PhotoCorrection, WarpDropsRowsPushedAboveTheTop)
{
    // Row 0 red, the rest blue; lifting the top row of the grid above the
    // picture must drop the red row instead of squeezing it in.
    QImage src = filled(40, 60, 0xFF0000FF);
    auto* top = reinterpret_cast<QRgb*>(src.scanLine(0));
    for (int x = 0; x < 40; ++x)
        top[x] = 0xFFFF0000;
    photo::ControlGrid grid = photo::startGrid(40, 60);
    setRowY(grid, 0, -12.0f);
    const QImage out = photo::warpVertical(src, grid);
    ASSERT_FALSE(out.isNull());
    for (int y = 0; y < out.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(out.constScanLine(y));
        for (int x = 0; x < out.width(); ++x)
            ASSERT_EQ(qRed(row[x]), 0) << x << "," << y;
    }
    EXPECT_EQ(out.pixel(20, 59), 0xFF0000FFu);
}

TEST(PhotoCorrection, WarpStretchesRowsDownward)
{
    // Pulling the second grid row down stretches the top of the picture:
    // the pixel at y 30 then comes from a source row above it.
    QImage src = img::create(8, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<QRgb*>(src.scanLine(y))[x] = qRgba(0, 0, y * 2, 255);
    photo::ControlGrid grid = photo::startGrid(8, 90);
    setRowY(grid, 1, 50.0f);
    const QImage out = photo::warpVertical(src, grid);
    EXPECT_LT(qBlue(out.pixel(3, 30)), 2 * 30 - 4);
    EXPECT_EQ(qAlpha(out.pixel(3, 30)), 255);
    EXPECT_EQ(out.pixel(3, 0), src.pixel(3, 0));
}

// Rows folded over each other add up on the destination pixels they share;
// the sum must saturate, not wrap around into a dark value.
TEST(PhotoCorrection, WarpFoldSaturatesInsteadOfWrapping)
{
    const int h = 200;
    const QImage src = filled(4, h, qRgba(200, 200, 200, 200));
    photo::ControlGrid grid = photo::startGrid(4, h);
    setRowY(grid, 1, 1.5f * h);
    setRowY(grid, 2, -0.5f * h);
    const QImage out = photo::warpVertical(src, grid);
    // y(v) rises to about 0.59 h, falls back to about 0.41 h and rises to h:
    // the middle is covered twice, the rest once.
    const QRgb twice = out.pixel(1, h / 2);
    EXPECT_EQ(qRed(twice), 255);
    EXPECT_EQ(qAlpha(twice), 255);
    const QRgb once = out.pixel(1, h / 5);
    EXPECT_NEAR(qRed(once), 200, 1);
    EXPECT_NEAR(qAlpha(once), 200, 1);
}

TEST(PhotoCorrection, StartCopiesTheTopLeftOfTheRightImage)
{
    const QImage right = noise(120, 80, 7);
    const QImage out = photo::startCorrected(right, 100, 50);
    ASSERT_EQ(out.size(), QSize(100, 50));
    EXPECT_EQ(out, right.copy(0, 0, 100, 50));
}

TEST(PhotoCorrection, SmallerRightImageSitsOnTransparency)
{
    const QImage right = noise(60, 30, 9);
    const QImage out = photo::startCorrected(right, 100, 50);
    ASSERT_EQ(out.size(), QSize(100, 50));
    EXPECT_EQ(out.copy(0, 0, 60, 30), right);
    EXPECT_EQ(out.pixel(60, 10), 0u);
    EXPECT_EQ(out.pixel(10, 30), 0u);
    EXPECT_EQ(out.pixel(99, 49), 0u);
}

TEST(PhotoCorrection, RebuildWithoutChangeScalesTheRightImageToTheLeftSize)
{
    // A right image twice the left size, in 20-pixel blocks: scaled to the
    // left size each block becomes 10 pixels with its colour at its middle.
    QImage right = img::create(200, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            reinterpret_cast<QRgb*>(right.scanLine(y))[x] = qRgba((x / 20) * 25, (y / 20) * 50, 90, 255);
    QImage corrected = photo::startCorrected(right, 100, 50);
    photo::drawCorrected(corrected, right, photo::Transform());
    ASSERT_EQ(corrected.size(), QSize(100, 50));
    for (int by = 0; by < 5; ++by)
        for (int bx = 0; bx < 10; ++bx)
            EXPECT_EQ(corrected.pixel(bx * 10 + 5, by * 10 + 5), right.pixel(bx * 20 + 10, by * 20 + 10));
}

TEST(PhotoCorrection, ShiftMovesTheRightImageByWholePixels)
{
    const QImage right = opaque(noise(50, 40, 3));
    QImage corrected = photo::startCorrected(right, 50, 40);
    photo::Transform t;
    t.shiftX = 10;
    t.shiftY = -3;
    photo::drawCorrected(corrected, right, t);
    for (int y = 0; y < 37; ++y)
        for (int x = 10; x < 50; ++x)
            ASSERT_EQ(corrected.pixel(x, y), right.pixel(x - 10, y + 3)) << x << "," << y;
    EXPECT_EQ(corrected.pixel(5, 5), 0u);
}

TEST(PhotoCorrection, RotationTurnsClockwiseAboutTheCentre)
{
    photo::Transform t;
    t.angle = 10.0f;
    const photo::Parallelogram p = photo::placement(t, 400, 200);
    const double a = 10.0 * M_PI / 180.0;
    EXPECT_NEAR(p.topLeft.x(), std::tan(a) * 100, 1e-3);
    EXPECT_NEAR(p.topLeft.y(), -std::tan(a) * 200, 1e-3);
    // Clockwise on screen: the top edge goes down towards the right.
    EXPECT_GT(p.topRight.y(), p.topLeft.y());
    EXPECT_LT(p.bottomLeft.x(), p.topLeft.x());
    // The centre stays near its place.
    const QPointF centre = (p.topRight + p.bottomLeft) / 2;
    EXPECT_NEAR(centre.x(), 200, 6);
    EXPECT_NEAR(centre.y(), 100, 6);

    t.angle = 0.05f;
    const photo::Parallelogram q = photo::placement(t, 400, 200);
    EXPECT_NEAR(std::atan2(q.topRight.y() - q.topLeft.y(), q.topRight.x() - q.topLeft.x()) * 180 / M_PI, 0.05, 1e-4);
}

TEST(PhotoCorrection, ScaleGrowsTheParallelogram)
{
    photo::Transform t;
    t.rightScale = 1.5f;
    t.shiftX = 4;
    const photo::Parallelogram p = photo::placement(t, 100, 60);
    EXPECT_DOUBLE_EQ(p.topLeft.x(), 4);
    EXPECT_DOUBLE_EQ(p.topRight.x(), 154);
    EXPECT_DOUBLE_EQ(p.bottomLeft.y(), 90);
}

TEST(PhotoCorrection, OverlayTakesRedFromTheLeftAndCyanFromTheRight)
{
    QImage view = filled(3, 2, qRgba(10, 20, 30, 255));
    const QImage right = filled(3, 2, qRgba(200, 100, 50, 0));
    photo::overlayMix(view, right);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(view.pixel(x, y), qRgba(10, 100, 50, 255));
}
