// The depth map warp: occlusion, gap filling, exact whole-pixel shifts and
// rows warped alone equal to the same rows of the whole picture.

#include <gtest/gtest.h>

#include "contour/depthmapwarp.h"
#include "model/imaging.h"

namespace {

constexpr QRgb kSquare = 0xFFFF0000u, kBack = 0xFF00FF00u;

// A near square (white in the map) over a far background (black).
struct TwoLevels {
    QImage picture = img::create(60, 20);
    DepthMap map;
    TwoLevels(int nearDepth, int farDepth)
    {
        picture.fill(kBack);
        map.picture = QImage(60, 20, QImage::Format_Grayscale8);
        map.picture.fill(0);
        for (int y = 5; y < 15; ++y)
            for (int x = 20; x < 30; ++x) {
                picture.setPixel(x, y, kSquare);
                map.picture.scanLine(y)[x] = 255;
            }
        map.near = nearDepth;
        map.far = farDepth;
    }
};

QRgb at(const QImage& image, int x, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]; }

TEST(DepthMapWarp, NearSquareCoversTheBackgroundAndItsGapShowsBackground)
{
    // Near moving right of far, and left of it: both drawing orders.
    struct Case {
        int nearDepth, farDepth;
    } cases[] = {{6, 0}, {-6, 0}, {4, -3}, {-2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "near " << c.nearDepth << " far " << c.farDepth);
        TwoLevels t(c.nearDepth, c.farDepth);
        const double ppd = 1.0;   // one column per unit of depth
        const mapwarp::Extent e = mapwarp::extentOf(t.map, 60, ppd);
        EXPECT_EQ(e.left, std::min(c.nearDepth, c.farDepth));
        EXPECT_EQ(e.width, 60 + std::abs(c.nearDepth - c.farDepth));
        const QImage out = mapwarp::warpRows(t.picture, 0, 20, t.map, ppd, e);
        ASSERT_EQ(out.size(), QSize(e.width, 20));
        for (int y = 0; y < 20; ++y) {
            const bool squareRow = y >= 5 && y < 15;
            // Output column of source column x at depth d: x + d − left.
            const int backFrom = c.farDepth - e.left, backTo = 60 + c.farDepth - e.left;
            const int squareFrom = 20 + c.nearDepth - e.left, squareTo = 30 + c.nearDepth - e.left;
            for (int x = backFrom; x < backTo; ++x) {
                const QRgb p = at(out, x, y);
                if (squareRow && x >= squareFrom && x < squareTo)
                    ASSERT_EQ(p, kSquare) << "background over the square at " << x << "," << y;
                else
                    ASSERT_EQ(p, kBack) << "no background at " << x << "," << y << " (hole or smeared square)";
            }
        }
    }
}

// Mean |difference| of grey between neighbours in the columns [c0, c1) and
// rows [r0, r1): down (row to row) or across.
double meanStep(const QImage& image, int c0, int c1, int r0, int r1, bool down)
{
    double sum = 0;
    int count = 0;
    for (int y = r0; y + (down ? 1 : 0) < r1; ++y)
        for (int x = c0; x + (down ? 0 : 1) < c1; ++x) {
            sum += std::abs(qGreen(at(image, x, y)) - qGreen(at(image, x + (down ? 0 : 1), y + (down ? 1 : 0))));
            ++count;
        }
    return sum / std::max(1, count);
}

TEST(DepthMapWarp, UncoveredBackgroundKeepsItsTextureInsteadOfRowStreaks)
{
    // Grain in both directions behind a near square; the square moves 8
    // columns right and uncovers 8 columns of background, and the picture's
    // right side uncovers 8 more. Repeating the edge pixel along each row
    // (one streak per row) makes those openings flat across and as busy as
    // the grain down: a ratio of down to across far above 1.
    QImage picture = img::create(80, 40);
    uint32_t seed = 5;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int v = 40 + int(seed >> 25);
            picture.setPixel(x, y, qRgb(v, v, v));
        }
    DepthMap map{QImage(80, 40, QImage::Format_Grayscale8), 8, 0};
    map.picture.fill(0);
    for (int y = 10; y < 30; ++y)
        for (int x = 30; x < 50; ++x) {
            picture.setPixel(x, y, kSquare);
            map.picture.scanLine(y)[x] = 255;
        }
    const mapwarp::Extent e = mapwarp::extentOf(map, 80, 1.0);
    ASSERT_EQ(e.left, 0);
    const QImage out = mapwarp::warpRows(picture, 0, 40, map, 1.0, e);
    ASSERT_EQ(out.width(), 88);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 88; ++x)
            ASSERT_EQ(qAlpha(at(out, x, y)), 255) << "uncovered at " << x << "," << y;
    const struct {
        const char* where;
        int c0, c1, r0, r1;
    } openings[] = {{"behind the square", 30, 38, 10, 30}, {"the picture's side", 80, 88, 0, 40}};
    for (const auto& o : openings) {
        const double down = meanStep(out, o.c0, o.c1, o.r0, o.r1, true);
        const double across = meanStep(out, o.c0, o.c1, o.r0, o.r1, false);
        EXPECT_LT(down, 1.5 * across) << o.where << ": down " << down << ", across " << across;
        for (int y = o.r0; y < o.r1; ++y)
            for (int x = o.c0; x < o.c1; ++x)
                ASSERT_NE(at(out, x, y), kSquare) << o.where << ": the square smeared at " << x << "," << y;
    }
}

TEST(DepthMapWarp, WholePixelShiftMovesThePictureExactly)
{
    QImage picture = img::create(16, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, qRgba(x * 15, y * 80, 255 - x * 9, x == 3 ? 0 : (x == 4 ? 128 : 255)));
    DepthMap flat{QImage(2, 2, QImage::Format_Grayscale16), 3, 3};
    flat.picture.fill(0);
    const mapwarp::Extent e = mapwarp::extentOf(flat, 16, 1.0);
    ASSERT_EQ(e.left, 3);
    const QImage out = mapwarp::warpRows(picture, 0, 3, flat, 1.0, e);
    ASSERT_EQ(out.width(), 16);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb want = picture.pixel(x, y);
            // Straight colour of a transparent pixel carries no meaning.
            const QRgb got = at(out, x, y);
            if (qAlpha(want) == 0) {
                EXPECT_EQ(qAlpha(got), 0);
            } else if (qAlpha(want) == 255) {
                EXPECT_EQ(got, want) << x << "," << y;
            } else {   // premultiplied and back: a rounding step
                EXPECT_EQ(qAlpha(got), qAlpha(want));
                EXPECT_NEAR(qRed(got), qRed(want), 1);
                EXPECT_NEAR(qBlue(got), qBlue(want), 1);
            }
        }
}

TEST(DepthMapWarp, RowsWarpedAloneMatchTheWholePicture)
{
    QImage picture = img::create(50, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            picture.setPixel(x, y, qRgb((x * 37) & 255, (y * 53) & 255, (x * y) & 255));
    DepthMap map{QImage(7, 9, QImage::Format_Grayscale8), -9, 4};
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 7; ++x)
            map.picture.scanLine(y)[x] = uchar((x * 41 + y * 29) & 255);
    const double ppd = 1.7;
    const mapwarp::Extent e = mapwarp::extentOf(map, 50, ppd);
    const QImage whole = mapwarp::warpRows(picture, 0, 40, map, ppd, e);
    const QImage part = mapwarp::warpRows(picture.copy(0, 13, 50, 11), 13, 40, map, ppd, e);
    ASSERT_EQ(part.size(), QSize(e.width, 11));
    EXPECT_EQ(part, whole.copy(0, 13, e.width, 11));
}

TEST(DepthMapWarp, PlacedRectangleFollowsTheFrameShiftRule)
{
    // Canvas 2 in wide: depth 10 moves 0.1 in in the last view, 0.05 in half way.
    QImage picture = img::create(200, 10);
    picture.fill(0xFFFFFFFFu);
    for (int y = 0; y < 10; ++y)
        picture.setPixel(0, y, kSquare);   // the first column, found again below
    DepthMap map{QImage(1, 1, QImage::Format_Grayscale8), 10, -10};
    map.picture.fill(255);   // all near
    const QRectF rect(0.5, 0, 2, 1);
    struct Case {
        int k, n;
        double shift;
    } cases[] = {{0, 4, 0}, {2, 4, 0.05}, {4, 4, 0.1}, {1, 1, 0.1}, {0, 0, 0}};
    for (const Case& c : cases) {
        const mapwarp::Placed p = mapwarp::warpPlaced(picture, 0, 10, rect, map, 2.0f, c.k, c.n);
        ASSERT_FALSE(p.image.isNull());
        const double perColumn = p.rect.width() / p.image.width();
        EXPECT_NEAR(perColumn, 0.01, 1e-9);
        // The picture's first column lands at rect.x + shift.
        const int firstColumn = [&] {
            for (int x = 0; x < p.image.width(); ++x)
                if (p.image.pixel(x, 5) == kSquare)
                    return x;
            return -1;
        }();
        EXPECT_NEAR(p.rect.x() + firstColumn * perColumn, 0.5 + c.shift, 1e-6) << c.k << " of " << c.n;
    }
}

} // namespace
