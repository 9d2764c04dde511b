#include <gtest/gtest.h>

#include <vector>

#include "tests/view/testlayers.h"
#include "view/keying.h"

using namespace testlayers;

namespace {

constexpr QRgb kOpaque = 0xFF808080u;

QImage rows(const std::vector<std::vector<QRgb>>& pixels)
{
    QImage image = img::create(int(pixels[0].size()), int(pixels.size()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = pixels[size_t(y)][size_t(x)];
    return image;
}

std::vector<QRgb> row(const QImage& image, int y)
{
    const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    return {p, p + image.width()};
}

std::vector<int> alphas(const QImage& image, int y)
{
    std::vector<int> out;
    for (QRgb p : row(image, y))
        out.push_back(qAlpha(p));
    return out;
}

TEST(KeyTransparent, RemovesColoursCloseToTheTopLeftPixel)
{
    // Each candidate sits between opaque black pixels in a row that starts
    // opaque, so only the key test can change it.
    struct Case {
        QRgb pixel;
        bool removed;
    } cases[] = {
        {0xFFFFFFFFu, true}, {0xFFE0E0E0u, true}, {0xFFE5F0FFu, true}, {0xFFFFFFE0u, true},
        {0xFFDFFFFFu, false}, {0xFFFFDFFFu, false}, {0xFFFFFFDFu, false}, {0xFEFFFFFFu, false},
    };
    for (const Case& c : cases) {
        QImage image = rows({{0xFFFFFFFFu, 0xFF000000u, 0xFF000000u}, {0xFF000000u, c.pixel, 0xFF000000u}});
        ASSERT_TRUE(keying::keyTransparent(image));
        EXPECT_EQ(at(image, 1, 1), c.removed ? 0u : c.pixel) << std::hex << c.pixel;
        EXPECT_EQ(at(image, 0, 0), 0u);   // the key pixel itself goes too
    }
}

TEST(KeyTransparent, DropsSpecksAndFadesTheEndsOfLongerRuns)
{
    // Row 0 is the transparent key; row 1 holds a run of n opaque pixels
    // between transparent ones.
    struct Case {
        int length;
        std::vector<int> alphas;
    } cases[] = {
        {1, {0}},
        {3, {0, 0, 0}},
        {5, {0, 0, 0, 0, 0}},
        {6, {0x50, 0xA0, 255, 255, 0xA0, 0x50}},
        {8, {80, 160, 255, 255, 255, 255, 160, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<QRgb> line(size_t(c.length + 2), 0u);
        for (int i = 1; i <= c.length; ++i)
            line[size_t(i)] = kOpaque;
        QImage image = rows({std::vector<QRgb>(line.size(), 0u), line});
        ASSERT_TRUE(keying::keyTransparent(image));
        std::vector<int> expected{0};
        expected.insert(expected.end(), c.alphas.begin(), c.alphas.end());
        expected.push_back(0);
        EXPECT_EQ(alphas(image, 1), expected);
        for (int i = 1; i <= c.length; ++i)
            if (c.alphas[size_t(i - 1)])
                EXPECT_EQ(at(image, i, 1) & 0x00FFFFFFu, kOpaque & 0x00FFFFFFu);   // colours stay
    }
}

TEST(KeyTransparent, MasksAlphaBitwiseNotByScaling)
{
    std::vector<QRgb> line(10, 0u);
    for (int i = 1; i <= 8; ++i)
        line[size_t(i)] = 0x7F808080u;
    QImage image = rows({std::vector<QRgb>(10, 0u), line});
    ASSERT_TRUE(keying::keyTransparent(image));
    EXPECT_EQ(alphas(image, 1), (std::vector<int>{0, 0x50, 0x20, 0x7F, 0x7F, 0x7F, 0x7F, 0x20, 0x50, 0}));
}

TEST(KeyTransparent, RunsAtTheRowEdges)
{
    QImage image = rows({
        {0u, 0u, 0u, 0u, 0u},
        {kOpaque, 0u, 0u, 0u, 0u},               // first pixel opaque, rest transparent: kept
        {kOpaque, kOpaque, kOpaque, 0u, 0u},     // touches the left edge: never counted nor removed
        {0u, 0u, kOpaque, kOpaque, kOpaque},     // reaches the right edge: not closed, only its start fades
    });
    ASSERT_TRUE(keying::keyTransparent(image));
    EXPECT_EQ(row(image, 1), (std::vector<QRgb>{kOpaque, 0u, 0u, 0u, 0u}));
    EXPECT_EQ(row(image, 2), (std::vector<QRgb>{kOpaque, kOpaque, kOpaque, 0u, 0u}));
    EXPECT_EQ(alphas(image, 3), (std::vector<int>{0, 0, 0x50, 0xA0, 255}));
}

TEST(KeyTransparent, LayerPicturesAndRefusals)
{
    Layer layer;
    layer.leftImage = rows({{0xFFFFFFFFu, 0xFFFFFFFFu}});
    EXPECT_FALSE(KeyTransparent(1, layer));   // no right picture: nothing to do
    EXPECT_TRUE(KeyTransparent(-1, layer));
    EXPECT_EQ(at(layer.leftImage, 1, 0), 0u);

    QImage premultiplied = img::create(2, 2).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(keying::keyTransparent(premultiplied));

    // A picture shared with a copy is detached: the copy keeps its pixels.
    layer.rightImage = rows({{0xFF00FF00u, 0xFF00FF00u}});
    const QImage kept = layer.rightImage;
    EXPECT_TRUE(KeyTransparent(1, layer));
    EXPECT_EQ(at(kept, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(at(layer.rightImage, 1, 0), 0u);
}

QRgb rgb(int r, int g, int b) { return qRgb(r, g, b); }

TEST(KeyBlue, MeasuresChrominance)
{
    const keying::BlueMeasure blue = keying::blueMeasure(rgb(0, 0, 255));
    EXPECT_NEAR(blue.u, 111.18, 1e-4);
    EXPECT_FLOAT_EQ(blue.v, 25.5);
    EXPECT_NEAR(blue.d(), 85.68, 1e-4);
    EXPECT_TRUE(blue.isBlue());
    EXPECT_EQ(keying::blueAlpha(25.5f, 51.0f), 126);   // trunc(382.5) = 382, low byte 126
    EXPECT_EQ(keying::blueAlpha(51.0f, 51.0f), 255);
    for (int g = 0; g < 256; ++g)
        ASSERT_FALSE(keying::blueMeasure(rgb(g, g, g)).isBlue()) << g;
}

TEST(KeyBlue, StrongBlueGoesWeakBlueFadesTheRestStays)
{
    // Running mean after three pure blues and one weaker blue: 44.285; the
    // pure blues lie above it (removed), the weak one below (alpha 175).
    Layer layer;
    layer.leftImage = rows({{rgb(0, 0, 255), rgb(0, 0, 255), rgb(0, 0, 255), rgb(100, 100, 200)}});
    KeyBlue(layer);
    EXPECT_EQ(row(layer.leftImage, 0), (std::vector<QRgb>{0u, 0u, 0u, qRgba(100, 100, 200, 175)}));

    // Blue with d ≤ 10, not blue, grey, partly transparent orange: untouched.
    const std::vector<QRgb> others{rgb(90, 100, 160), rgb(200, 50, 50), rgb(128, 128, 128), 0x40FF8000u};
    Layer rest;
    rest.leftImage = rows({others});
    KeyBlue(rest);
    EXPECT_EQ(row(rest.leftImage, 0), others);
}

TEST(KeyBlue, NegativeVRemovesEvenBelowTheMean)
{
    // (0, 60, 200) has V < 0 and d = 80.76, below the final mean of 89.7.
    Layer layer;
    layer.leftImage = rows({{rgb(0, 60, 200), rgb(0, 49, 255), rgb(0, 49, 255), rgb(0, 49, 255)}});
    KeyBlue(layer);
    EXPECT_EQ(row(layer.leftImage, 0), (std::vector<QRgb>(4, 0u)));
}

TEST(KeyBlue, CarriesTheMeanFromTheLeftIntoTheRightPicture)
{
    Layer layer;
    layer.leftImage = rows({{rgb(0, 0, 255)}});
    layer.rightImage = rows({{rgb(100, 100, 200)}});
    KeyBlue(layer);
    EXPECT_EQ(at(layer.leftImage, 0, 0), 0u);
    // Mean (42.84 + 13.6) / 2 = 28.22 ≥ 13.6: alpha 131. Started from 0 it would be removed.
    EXPECT_EQ(at(layer.rightImage, 0, 0), qRgba(100, 100, 200, 131));

    Layer alone;
    alone.rightImage = rows({{rgb(100, 100, 200)}});
    alone.leftImage = rows({{rgb(100, 100, 200)}});
    KeyBlue(alone);
    // Left: mean 6.8 < 13.6, removed; right: mean (6.8 + 13.6) / 2 = 10.2 < 13.6, removed.
    EXPECT_EQ(at(alone.leftImage, 0, 0), 0u);
    EXPECT_EQ(at(alone.rightImage, 0, 0), 0u);
}

TEST(KeyBlue, StopsAtTheFirstAbsentPicture)
{
    Layer noLeft;
    noLeft.rightImage = rows({{rgb(0, 0, 255)}});
    KeyBlue(noLeft);
    EXPECT_EQ(at(noLeft.rightImage, 0, 0), rgb(0, 0, 255));

    Layer leftOnly;
    leftOnly.leftImage = rows({{rgb(0, 0, 255)}});
    KeyBlue(leftOnly);
    EXPECT_EQ(at(leftOnly.leftImage, 0, 0), 0u);
    EXPECT_TRUE(leftOnly.rightImage.isNull());
}

} // namespace
