/*
 * Checks each anaglyph method of RenderAnaglyph against formulas written out in the test.
 * anaglyphOf renders a pair layer whose left and right views are each one uniform colour, checks
 * that two corners match the centre, and returns that single colour. The method tests feed it
 * every pair in kPairs and compare the colour per channel with the expected value, and a last test
 * checks that method names round-trip.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/view/testlayers.h"
#include "view/anaglyph.h"
#include "view/render.h"

using namespace testlayers;

namespace {

// A pair layer covering the whole 6 × 9-inch canvas: one colour in the
// left view, another in the right; the anaglyph of it is one colour.
QRgb anaglyphOf(QRgb left, QRgb right, AnaglyphMethod method)
{
    CVemoDoc doc;
    Layer* layer = add(doc, "pair", {0, 0, 6, 9}, solid(12, 18, left), 0, LayerKind::Pair);
    layer->rightImage = solid(12, 18, right);
    QImage image = target(60, 90, 10);
    EXPECT_TRUE(RenderAnaglyph(doc, image, {}, method));
    // Because both views are uniform, one sample stands for the whole image once the corners agree
    // with it.
    const QRgb centre = at(image, 30, 45);
    EXPECT_EQ(at(image, 0, 0), centre);
    EXPECT_EQ(at(image, 59, 89), centre);
    return centre;
}

// sRGB to linear and back, written out from the standard's formulas.
double toLinear(int v)
{
    const double c = v / 255.0;
    // A linear segment below 0.04045 and a 2.4 power above it. For example, 128 gives 0.502 and
    // then about 0.216.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int fromLinear(double l)
{
    // Clamping first turns negative matrix sums into 0 and sums above 1 into 255.
    l = std::min(1.0, std::max(0.0, l));
    const double c = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return int(std::lround(c * 255));
}

int luma(QRgb p)
{
    // The 1e-9 keeps sums that are whole in exact arithmetic, such as 0.299 * 255 + 0.587 * 255 +
    // 0.114 * 255 = 255, from truncating to 254.
    return int(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p) + 1e-9);
}

const QRgb kPairs[][2] = {
    {0xFFFFFFFFu, 0xFF000000u}, {0xFF000000u, 0xFFFFFFFFu}, {0xFFC83C14u, 0xFF1E78DCu},
    {0xFF80FF00u, 0xFF0080FFu}, {0xFF646464u, 0xFF646464u}, {0xFFFF00FFu, 0xFFFFFF00u},
};

TEST(AnaglyphMethods, ColourAndHalfColourFollowTheirFormulas)
{
    for (const auto& pair : kPairs) {
        const QRgb l = pair[0], r = pair[1];
        SCOPED_TRACE(testing::Message() << std::hex << l << " / " << r);
        // Color takes red from the left image and green and blue from the right; HalfColor uses
        // the left luma for red; Gray uses each side's luma.
        EXPECT_EQ(anaglyphOf(l, r, AnaglyphMethod::Color), qRgb(qRed(l), qGreen(r), qBlue(r)));
        EXPECT_EQ(anaglyphOf(l, r, AnaglyphMethod::HalfColor), qRgb(luma(l), qGreen(r), qBlue(r)));
        EXPECT_EQ(anaglyphOf(l, r, AnaglyphMethod::Gray), qRgb(luma(l), luma(r), luma(r)));
    }
}

TEST(AnaglyphMethods, DuboisAppliesThePublishedMatricesOnLinearLight)
{
    // Dubois' red-cyan least-squares matrices, as published.
    const double ml[3][3] = {{0.437, 0.449, 0.164}, {-0.062, -0.062, -0.024}, {-0.048, -0.050, -0.017}};
    const double mr[3][3] = {{-0.011, -0.032, -0.007}, {0.377, 0.761, 0.009}, {-0.026, -0.093, 1.234}};
    for (const auto& pair : kPairs) {
        const QRgb l = pair[0], r = pair[1];
        SCOPED_TRACE(testing::Message() << std::hex << l << " / " << r);
        const double lin[2][3] = {{toLinear(qRed(l)), toLinear(qGreen(l)), toLinear(qBlue(l))},
                                  {toLinear(qRed(r)), toLinear(qGreen(r)), toLinear(qBlue(r))}};
        int expected[3];
        // Each channel is the matrix row applied to the left linear colour plus the matching right
        // row applied to the right one, converted back to 8 bits.
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += ml[c][k] * lin[0][k] + mr[c][k] * lin[1][k];
            expected[c] = fromLinear(v);
        }
        const QRgb got = anaglyphOf(l, r, AnaglyphMethod::Dubois);
        EXPECT_EQ(qAlpha(got), 255);
        // A tolerance of 1 allows for rounding in the renderer's own conversion.
        EXPECT_NEAR(qRed(got), expected[0], 1);
        EXPECT_NEAR(qGreen(got), expected[1], 1);
        EXPECT_NEAR(qBlue(got), expected[2], 1);
    }
    // Where colour matters it is neither of the simpler methods.
    const QRgb l = 0xFFC83C14u, r = 0xFF1E78DCu;
    const QRgb dubois = anaglyphOf(l, r, AnaglyphMethod::Dubois);
    EXPECT_NE(dubois, anaglyphOf(l, r, AnaglyphMethod::Color));
    EXPECT_NE(dubois, anaglyphOf(l, r, AnaglyphMethod::HalfColor));
    EXPECT_NE(dubois, anaglyphOf(l, r, AnaglyphMethod::Gray));
    // White only in the left eye stays pure red; its leak into cyan is clamped away.
    EXPECT_EQ(anaglyphOf(0xFFFFFFFFu, 0xFF000000u, AnaglyphMethod::Dubois), qRgb(255, 0, 0));
}

TEST(AnaglyphMethods, NamesRoundTripAndUnknownNamesAreRefused)
{
    for (const QString& name : anaglyph::methodNames()) {
        AnaglyphMethod m = AnaglyphMethod::Gray;
        ASSERT_TRUE(anaglyph::parseMethod(name, &m)) << name.toStdString();
        // Every listed name parses to a method whose name is the same string again.
        EXPECT_EQ(anaglyph::methodName(m), name);
    }
    AnaglyphMethod m = AnaglyphMethod::Dubois;
    EXPECT_FALSE(anaglyph::parseMethod(QStringLiteral("grey"), &m));
    EXPECT_FALSE(anaglyph::parseMethod(QString(), &m));
    // A refused name leaves the output value untouched.
    EXPECT_EQ(m, AnaglyphMethod::Dubois);
}

} // namespace
