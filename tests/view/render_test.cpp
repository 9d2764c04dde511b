/*
 * Checks how a project becomes pixels: the canvas size at a resolution, the resolution recovered
 * from a picture's dots per metre, the left and right views RenderComposite builds from layers
 * moved by depth, chosen by kind, nested under owners, scaled, mirrored and blended, and the
 * anaglyph RenderAnaglyph builds from the luminance of both views. Lower-level tests drive
 * render::drawPlacements and render::ScaledDraw directly and require banded, threaded or
 * column-only drawing to match one pass over the whole picture. Most tests draw the 6 × 9-inch
 * default canvas at 100 dpi through render, so one inch is 100 pixels and a layer's rectangle in
 * inches maps straight onto pixel columns.
 */
#include <gtest/gtest.h>

#include "tests/view/testlayers.h"
#include "view/render.h"
#include "view/scaledraw.h"

using namespace testlayers;

namespace {

// Opaque ARGB values with alpha in the top byte, compared whole against pixels read with at.
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kGreen = 0xFF00FF00u;
constexpr QRgb kBlue = 0xFF0000FFu;

// A 6 × 9-inch project rendered at 100 dpi: one inch is 100 pixels.
QImage render(const CVemoDoc& doc, bool showLeft)
{
    QImage image = target(600, 900, 100);
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value; a failed render is recorded and the picture still returned.
    EXPECT_TRUE(RenderComposite(doc, showLeft, image));
    return image;
}

TEST(CanvasSize, TruncatesCanvasTimesResolution)
{
    CVemoDoc doc;
    // The default canvas is 6 × 9 inches: 6 × 72 = 432, 9 × 150 = 1350, and so on.
    EXPECT_EQ(canvasPixelSize(doc, 72), QSize(432, 648));
    EXPECT_EQ(canvasPixelSize(doc, 150), QSize(900, 1350));
    EXPECT_EQ(canvasPixelSize(doc, 300), QSize(1800, 2700));
    doc.canvasWidth = 4.1f;   // 295.19… pixels
    EXPECT_EQ(canvasPixelSize(doc, 72).width(), 295);
    doc.canvasWidth = 0;
    EXPECT_EQ(canvasPixelSize(doc, 72).width(), 0);
    doc.canvasWidth = 1e9f;   // beyond int: no bitmap, not an overflow
    EXPECT_EQ(canvasPixelSize(doc, 72).width(), 0);
    doc.canvasWidth = 48 / 300.0f;   // stored as 0.15999… inch, still 48 pixels
    // Plain truncation of 47.99… would give 47, so the conversion must absorb float error just
    // below a whole pixel.
    EXPECT_EQ(canvasPixelSize(doc, 300).width(), 48);
}

TEST(RenderDpi, RecoversWholeResolutionsFromDotsPerMetre)
{
    for (double dpi : {72.0, 96.0, 150.0, 300.0, 600.0}) {
        QImage image = img::create(1, 1);
        // Dots per metre are held as whole numbers, so 72 dpi is stored as a whole number near
        // 2835 and renderDpi must come back to exactly 72.
        img::setDpi(image, dpi, dpi);
        EXPECT_EQ(render::renderDpi(image.dotsPerMeterX()), dpi);
    }
    // 2625 dots per metre is 2625 × 0.0254 = 66.675 dpi.
    EXPECT_NEAR(render::renderDpi(2625), 66.675, 0.001);   // a frame's 66.67 dpi stays as stored
}

TEST(RenderComposite, RightViewMovesSingleImageByDepth)
{
    CVemoDoc doc;   // 6 inches wide: depth 20 moves 0.6 inch
    add(doc, "a", {1, 1, 1, 1}, solid(10, 10, kWhite), 20);
    EXPECT_DOUBLE_EQ(rightViewShift(20, doc.canvasWidth), 0.6);

    // The shift is depth × canvas width / 200 inches, 20 × 6 / 200 = 0.6, which is 60 pixels at
    // 100 dpi: columns 100 … 199 on the left become 160 … 259 on the right.
    const QImage left = render(doc, true);
    EXPECT_EQ(firstColumnOf(left, 150, kWhite), 100);
    EXPECT_EQ(lastColumnOf(left, 150, kWhite), 199);
    const QImage right = render(doc, false);
    EXPECT_EQ(firstColumnOf(right, 150, kWhite), 160);
    EXPECT_EQ(lastColumnOf(right, 150, kWhite), 259);
    EXPECT_EQ(at(right, 159, 150), kBlack);
    EXPECT_EQ(at(right, 260, 150), kBlack);
}

TEST(RenderComposite, RightViewPictureByKind)
{
    // Whatever the kind, the right view draws the right picture when the layer has one and the
    // left picture when it does not.
    struct Case {
        const char* what;
        uint16_t kind;
        bool withRight;
        QRgb expected;   // at the shifted place in the right view
    } cases[] = {
        {"single image", LayerKind::Single, false, kWhite},
        {"stereo pair draws its right picture", LayerKind::Pair, true, kGreen},
        {"single image with a right picture", LayerKind::Single, true, kGreen},
        // Every viewpoint draws a layer without a right picture from its left one.
        {"edited single image without a right picture", LayerKind::Single | LayerKind::Edited, false, kWhite},
        {"cut-out region without a right picture", LayerKind::Region, false, kWhite},
        {"cut-out region with a right picture", LayerKind::Region, true, kGreen},
        {"pair without a right picture", LayerKind::Pair, false, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVemoDoc doc;
        Layer* layer = add(doc, "a", {1, 1, 1, 1}, solid(10, 10, kWhite), -20, c.kind);
        if (c.withRight)
            layer->rightImage = solid(10, 10, kGreen);
        const QImage right = render(doc, false);
        EXPECT_EQ(at(right, 45, 150), c.expected);      // moved 0.6 inch to the left: 40 … 139
        EXPECT_EQ(at(right, 135, 150), c.expected);
        EXPECT_EQ(at(right, 150, 150), kBlack);
        EXPECT_EQ(at(render(doc, true), 150, 150), kWhite);   // the left view always shows the left picture
    }
}

TEST(RenderComposite, VisibleOwnerIsDrawnUnderItsSubLayersInvisibleOneIsLeftOut)
{
    CVemoDoc doc;
    // A red owner covering the whole canvas with three Region sub-layers; the hidden one sits at 4
    // … 5 inches, where only the owner can show.
    Layer* group = add(doc, "group", {0, 0, 6, 9}, solid(6, 9, kRed));
    add(doc, "first", {1, 1, 2, 2}, solid(4, 4, kGreen), 0, LayerKind::Region, group);
    add(doc, "second", {2, 2, 2, 2}, solid(4, 4, kBlue), 0, LayerKind::Region, group);
    Layer* hidden = add(doc, "hidden", {4, 4, 1, 1}, solid(4, 4, kWhite), 0, LayerKind::Region, group);
    hidden->visible = 0;
    add(doc, "above", {0, 8, 6, 1}, solid(4, 4, kWhite));

    for (bool showLeft : {true, false}) {
        SCOPED_TRACE(showLeft ? "left view" : "right view");
        QImage image = render(doc, showLeft);
        EXPECT_EQ(at(image, 150, 150), kGreen);
        EXPECT_EQ(at(image, 250, 250), kBlue);   // the later sub-layer covers the earlier one
        EXPECT_EQ(at(image, 450, 450), kRed);    // the owner where its unticked sub-layer lies
        EXPECT_EQ(at(image, 50, 50), kRed);
        EXPECT_EQ(at(image, 450, 850), kWhite);  // later top-level layers still drawn over

        // Hiding the owner drops only its own picture; its visible sub-layers are still drawn.
        group->visible = 0;
        image = render(doc, showLeft);
        EXPECT_EQ(at(image, 150, 150), kGreen);
        EXPECT_EQ(at(image, 250, 250), kBlue);
        EXPECT_EQ(at(image, 450, 450), kBlack);  // invisible sub-layer, and no owner behind
        EXPECT_EQ(at(image, 50, 50), kBlack);
        EXPECT_EQ(at(image, 450, 850), kWhite);
        // Restored so that the next view starts from the same document.
        group->visible = 1;
    }
}

TEST(RenderComposite, EmptyProjectIsOpaqueBlack)
{
    CVemoDoc doc;
    for (bool left : {true, false}) {
        const QImage image = render(doc, left);
        // Sampling every 37th row and 23rd column spreads over the whole picture without reading
        // all 540,000 pixels.
        for (int y = 0; y < image.height(); y += 37)
            for (int x = 0; x < image.width(); x += 23)
                ASSERT_EQ(at(image, x, y), kBlack);
    }
}

TEST(RenderComposite, ScalesIntoTheRectangleAndMirrorsNegativeSizes)
{
    QImage quad = img::create(2, 2);
    reinterpret_cast<QRgb*>(quad.scanLine(0))[0] = kRed;
    reinterpret_cast<QRgb*>(quad.scanLine(0))[1] = kGreen;
    reinterpret_cast<QRgb*>(quad.scanLine(1))[0] = kBlue;
    reinterpret_cast<QRgb*>(quad.scanLine(1))[1] = kWhite;
    CVemoDoc doc;
    // The 2 × 2 picture fills 100 … 299 at 100 dpi, each source pixel a 100-pixel quadrant, with
    // smoothing between them.
    Layer* layer = add(doc, "q", {1, 1, 2, 2}, quad);

    QImage image = render(doc, true);
    EXPECT_EQ(at(image, 110, 110), kRed);
    EXPECT_EQ(at(image, 290, 110), kGreen);
    EXPECT_EQ(at(image, 110, 290), kBlue);
    EXPECT_EQ(at(image, 290, 290), kWhite);
    EXPECT_EQ(at(image, 99, 110), kBlack);
    EXPECT_EQ(at(image, 300, 110), kBlack);
    // Between the quadrants the colours blend.
    const QRgb middle = at(image, 200, 110);
    EXPECT_GT(qRed(middle), 60);
    EXPECT_GT(qGreen(middle), 60);

    layer->x = 3;
    layer->width = -2;   // the rectangle runs from 3 back to 1 inch: mirrored
    image = render(doc, true);
    EXPECT_EQ(at(image, 110, 110), kGreen);
    EXPECT_EQ(at(image, 290, 110), kRed);

    // A zero width draws nothing at all.
    layer->width = 0;
    image = render(doc, true);
    EXPECT_EQ(at(image, 200, 200), kBlack);
}

TEST(RenderComposite, BlendsPartlyTransparentPicturesSourceOver)
{
    CVemoDoc doc;
    add(doc, "half", {0, 0, 1, 1}, solid(4, 4, 0x80FFFFFFu));
    const QImage over = render(doc, true);
    // Alpha 0x80 is 128/255 of white over opaque black: 255 × 128 / 255 = 128, so 0x80 in each
    // channel and an opaque result.
    EXPECT_EQ(at(over, 50, 50), 0xFF808080u);

    // On a transparent background (the frames) the picture keeps its own alpha.
    QImage clear = target(100, 100, 100, 0);
    ASSERT_TRUE(render::drawPlacements(viewPlacements(doc, true), render::RenderTarget::of(clear), 0));
    EXPECT_EQ(at(clear, 50, 50), 0x80FFFFFFu);

    // Two half-transparent layers over transparency: 1 − 0.5 × 0.5 coverage.
    add(doc, "half red", {0, 0, 1, 1}, solid(4, 4, 0x80FF0000u));
    ASSERT_TRUE(render::drawPlacements(viewPlacements(doc, true), render::RenderTarget::of(clear), 0));
    const QRgb both = at(clear, 50, 50);
    // 192 is 0.75 of 255; had the second drawing gone over the first result, three layers would
    // give about 223. Green is white's 255 × 0.502 seen through the red layer's 0.498, divided by
    // the 0.752 coverage: about 85, while red stays 255.
    EXPECT_NEAR(qAlpha(both), 192, 1);
    EXPECT_NEAR(qRed(both), 255, 1);
    EXPECT_NEAR(qGreen(both), 85, 2);
}

// Rendering in bands on several threads must give exactly the picture of a
// single pass over all rows.
TEST(RenderComposite, BandsOnSeveralThreadsMatchOnePass)
{
    CVemoDoc doc;
    // Alpha runs from 40 to 255 and six overlapping layers sit at depths 0 … 15, so band edges
    // cross blended and shifted pixels in both views.
    QImage gradient = img::create(97, 61);
    for (int y = 0; y < gradient.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(gradient.scanLine(y));
        for (int x = 0; x < gradient.width(); ++x)
            row[x] = qRgba(x * 2, y * 4, (x * y) & 0xFF, 40 + (x + y) % 216);
    }
    for (int i = 0; i < 6; ++i)
        add(doc, QString::number(i), {0.3 * i, 0.7 * i, 4.1 - 0.2 * i, 3.3 + 0.5 * i}, gradient, i * 3);

    for (bool left : {true, false}) {
        QImage banded = target(1500, 2250, 250);
        ASSERT_TRUE(RenderComposite(doc, left, banded));
        QImage onePass = target(1500, 2250, 250);
        const render::ScaledDraw draw(viewPlacements(doc, left), 1500, 2250, 250, 250);
        // Filled black first to match the opaque black RenderComposite gives where no layer
        // reaches; drawRows then covers every row in one call.
        onePass.fill(kBlack);
        draw.drawRows(onePass.bits(), onePass.bytesPerLine(), 0, onePass.height());
        EXPECT_TRUE(banded == onePass);
    }
}

// A small picture enlarged many times and wanted at a few columns only (a
// warped picture under a lens sheet) is scaled along its source rows first:
// it must give the whole drawing's pixels at those columns, up to a rounding
// step, and the same pixels however the rows are banded.
TEST(ScaledDrawColumns, EnlargedPictureAtFewColumnsMatchesTheWholeDrawing)
{
    QImage picture = img::create(40, 30);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 6, y * 8, (x * y * 7) & 0xFF, x % 7 == 3 ? 255 : 60 + (x + 3 * y) % 190));
    // The 40 × 30 picture spread over 19.4 × 14.6 inches at 100 dpi: each source pixel becomes
    // about 48.5 pixels across.
    const std::vector<render::Placement> placements{{&picture, QRectF(0.35, 0.2, 19.4, 14.6)}};
    const int width = 2000, height = 1500;
    const double dpi = 100;

    QImage whole = target(width, height, dpi, kBlack);
    ASSERT_TRUE(render::drawPlacements(placements, render::RenderTarget::of(whole), kBlack));

    // Two views at every 20th column each, as a print's frames are.
    std::vector<int> even, odd;
    // even holds 0, 40, … 1960 and odd 21, 61, … 1981, 50 columns each.
    for (int x = 0; x < width; x += 40) {
        even.push_back(x);
        odd.push_back(x + 21);
    }
    const std::vector<render::ColumnView> views{{placements, &even}, {placements, &odd}};
    const render::ScaledDraw draw(views, height, dpi, dpi);
    // Each output row holds both views' columns one after the other, 100 pixels, so a row is 400
    // bytes.
    const int row = int(even.size() + odd.size());
    auto drawn = [&](int bandRows) {
        std::vector<QRgb> out(size_t(row) * height, kBlack);
        // Bands of 7 rows do not divide 1500, so the last band is cut to 2 rows by the min.
        for (int y0 = 0; y0 < height; y0 += bandRows)
            draw.drawRows(reinterpret_cast<uchar*>(out.data() + size_t(y0) * row), row * 4, y0,
                          std::min(height, y0 + bandRows));
        return out;
    };
    const std::vector<QRgb> onePass = drawn(height);
    EXPECT_TRUE(drawn(7) == onePass);
    EXPECT_TRUE(drawn(1) == onePass);

    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < row; ++i) {
            const int x = i < int(even.size()) ? even[size_t(i)] : odd[size_t(i) - even.size()];
            const QRgb p = onePass[size_t(y) * row + size_t(i)], q = at(whole, x, y);
            // All four bytes are compared, alpha included, against the whole drawing at the same
            // column.
            for (int s = 0; s < 32; s += 8)
                worst = std::max(worst, std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)));
        }
    EXPECT_LE(worst, 1);
}

TEST(RenderComposite, ReportsProgressUpToTheTotal)
{
    CVemoDoc doc;
    add(doc, "a", {0, 0, 6, 9}, solid(10, 10, kWhite));
    QImage image = target(600, 900, 100);
    int last = -1, total = -1, calls = 0;
    bool increasing = true;
    // The callback records whether done ever fell, the last done and the total it was given.
    ASSERT_TRUE(RenderComposite(doc, true, image, [&](int done, int of) {
        increasing = increasing && done >= last;
        last = done;
        total = of;
        ++calls;
    }));
    EXPECT_TRUE(increasing);
    // More than one call shows progress arrives while the work goes on, and the last report must
    // equal the total.
    EXPECT_GT(calls, 1);
    EXPECT_EQ(last, total);
}

TEST(RenderAnaglyph, IdenticalViewsGiveGrey)
{
    CVemoDoc doc;
    QImage colours = img::create(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<QRgb*>(colours.scanLine(y))[x] = qRgb(x * 4, y * 4, 255 - x * 2);
    // Depth 0 and no right picture make both views identical.
    add(doc, "flat", {0, 0, 6, 9}, colours, 0);
    QImage image = target(600, 900, 100);
    ASSERT_TRUE(RenderAnaglyph(doc, image));
    for (int y = 0; y < 900; y += 13)
        for (int x = 0; x < 600; x += 11) {
            const QRgb p = at(image, x, y);
            ASSERT_EQ(qAlpha(p), 255);
            // Red carries the left view's luminance and green and blue the right's, so identical
            // views give three equal channels.
            ASSERT_EQ(qRed(p), qGreen(p));
            ASSERT_EQ(qGreen(p), qBlue(p));
        }
    // The grey is the luminance of the colour.
    EXPECT_EQ(qRed(at(image, 0, 0)), anaglyphLuminance(qRgb(0, 0, 255)));
}

TEST(RenderAnaglyph, WhiteOnlyInTheLeftViewBecomesRed)
{
    CVemoDoc doc;   // a pair whose right picture is black there
    add(doc, "pair", {1, 1, 1, 1}, solid(8, 8, kWhite), 0, LayerKind::Pair)->rightImage = solid(8, 8, kBlack);
    QImage image = target(600, 900, 100);
    ASSERT_TRUE(RenderAnaglyph(doc, image));
    // Left luminance 255 goes to red, right luminance 0 to green and blue.
    EXPECT_EQ(at(image, 150, 150), 0xFFFF0000u);
    EXPECT_EQ(at(image, 50, 50), kBlack);
    EXPECT_EQ(anaglyphLuminance(kWhite), 255);
    EXPECT_EQ(anaglyphLuminance(kBlack), 0);
}

TEST(RenderAnaglyph, ProjectWithoutLayersLeavesTheTargetAlone)
{
    CVemoDoc doc;
    QImage image = target(60, 90, 10, 0x12345678u);
    ASSERT_TRUE(RenderAnaglyph(doc, image));
    // With no layers at all the target keeps its 0x12345678 fill.
    EXPECT_EQ(at(image, 30, 40), 0x12345678u);

    // Invisible layers are still a project with layers: the picture is rendered, black.
    add(doc, "off", {0, 0, 6, 9}, solid(4, 4, kWhite))->visible = 0;
    ASSERT_TRUE(RenderAnaglyph(doc, image));
    EXPECT_EQ(at(image, 30, 40), kBlack);
}

TEST(RenderAnaglyph, MatchesTheCombinationOfBothViews)
{
    CVemoDoc doc;
    QImage colours = img::create(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            reinterpret_cast<QRgb*>(colours.scanLine(y))[x] = qRgba(x * 6, y * 8, 200 - x * 3, 100 + x * 3);
    add(doc, "a", {0.5, 0.5, 4, 3}, colours, 15);
    add(doc, "b", {2, 4, 3, 4}, colours, -25)->rightImage = solid(3, 3, 0xFF336699u);

    QImage anaglyph = target(1200, 1800, 200);
    ASSERT_TRUE(RenderAnaglyph(doc, anaglyph));
    QImage left = target(1200, 1800, 200), right = target(1200, 1800, 200);
    ASSERT_TRUE(RenderComposite(doc, true, left));
    ASSERT_TRUE(RenderComposite(doc, false, right));
    for (int y = 0; y < 1800; ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        const auto* a = reinterpret_cast<const QRgb*>(anaglyph.constScanLine(y));
        for (int x = 0; x < 1200; ++x) {
            const int yl = anaglyphLuminance(l[x]), yr = anaglyphLuminance(r[x]);
            // ASSERT stops at the first mismatch instead of reporting up to 2,160,000 failures.
            ASSERT_EQ(a[x], qRgba(yl, yr, yr, 255)) << x << "," << y;
        }
    }
}

} // namespace
