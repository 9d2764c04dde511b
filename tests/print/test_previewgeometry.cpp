/*
 * Checks the pure geometry behind the print preview. LayoutBox fits the paper into the preview
 * area, keeping its proportions, and gives a rectangle plus a pixels-per-inch scale. PlacePicture
 * turns margins and picture inches into a rectangle in box pixels, and formatLength and
 * parseLength convert inches to and from unit 0 (inches), 1 (centimetres) or 2 (millimetres).
 * Layout combines these: press inside the picture starts a drag, move turns the pointer's offset
 * into margins, and release ends it. Moving works only when the layout was built with its last
 * argument true.
 */
#include <gtest/gtest.h>

#include "print/previewgeometry.h"

using namespace preview;

namespace {

TEST(PreviewGeometry, BoxKeepsThePaperProportions)
{
    // Each case gives the paper's inches, the expected box in dialog coordinates, and its scale.
    // For example, 7 x 10 fills a height of 560, so 560 / 10 = 56 ppi and 7 * 56 = 392 wide, while
    // 10 x 7 fills a width of 470, so 47 ppi and 329 high.
    struct Case {
        float w, h;
        QRect box;
        float ppi;
    } cases[] = {
        {7, 10, QRect(162, 13, 392, 560), 56},     // portrait: full height
        {10, 7, QRect(120, 131, 470, 329), 47},    // landscape: full width
        {8, 10.5f, QRect(145, 13, 426, 560), 560 / 10.5f},
        {11, 8.5f, QRect(120, 114, 470, 363), 470 / 11.0f},
    };
    for (const Case& c : cases) {
        const Box b = LayoutBox(c.w, c.h);
        EXPECT_EQ(b.rect(), c.box) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(b.pixelsPerInch, c.ppi);
    }
    // A paper without an area gives an empty box and no scale.
    EXPECT_TRUE(LayoutBox(0, 10).rect().isEmpty());
    // A negative height also counts as no area: the scale is 0, so nothing is later divided by it.
    EXPECT_EQ(LayoutBox(8, -1).pixelsPerInch, 0);
}

TEST(PreviewGeometry, PictureAtItsRealSize)
{
    // Arguments are the left and top margins, the picture's width and height in inches, and the
    // box scale: 6 * 56 = 336 and 9 * 56 = 504, and margins of 0.5 and 1.25 inches give 28 and 70.
    EXPECT_EQ(PlacePicture(0, 0, 6, 9, 56), QRect(0, 0, 336, 504));
    EXPECT_EQ(PlacePicture(0.5f, 1.25f, 6, 9, 56), QRect(28, 70, 336, 504));
    // -0.5 * 47 = -23.5 becomes -23, not -24.
    EXPECT_EQ(PlacePicture(-0.5f, 0, 2, 1, 47), QRect(-23, 0, 94, 47));   // truncated toward zero
}

TEST(PreviewGeometry, LengthsInTheProjectUnit)
{
    // Two decimals with the unit's name appended; 0.5 inch is 1.27 cm and 12.70 mm.
    EXPECT_EQ(formatLength(0.5f, 0), QStringLiteral("0.50英寸"));
    EXPECT_EQ(formatLength(0.5f, 1), QStringLiteral("1.27厘米"));
    EXPECT_EQ(formatLength(0.5f, 2), QStringLiteral("12.70毫米"));
    EXPECT_EQ(formatLength(8.5f, 1), QStringLiteral("21.59厘米"));
    EXPECT_EQ(formatLength(-0.25f, 0), QStringLiteral("-0.25英寸"));
    // Units other than 0, 1 and 2 format as an empty string.
    EXPECT_EQ(formatLength(0.5f, 3), "");
    EXPECT_EQ(formatLength(0.5f, -1), "");

    // A unit suffix is accepted only when it names the field's own unit, in Latin or Chinese and
    // in any case, so "2.54cm" fails for inches. Spaces around the number are allowed, and
    // infinity is refused.
    struct Case {
        const char* text;
        int unit;
        bool ok;
        float inches;
    } cases[] = {
        {"0.50inch", 0, true, 0.5f}, {"1.27cm", 1, true, 0.5f}, {"12.7", 2, true, 0.5f},  {" 2 ", 0, true, 2},
        {"1.27 CM", 1, true, 0.5f},  {"-0.25", 0, true, -0.25f}, {"2.54cm", 0, false, 0}, {"abc", 0, false, 0},
        {"", 1, false, 0},           {"1", 3, false, 0},          {"inf", 0, false, 0},
        {"0.50英寸", 0, true, 0.5f}, {"12.70 毫米", 2, true, 0.5f}, {"1.27厘米", 0, false, 0},
    };
    for (const Case& c : cases) {
        // The 99 start value is only compared when parsing succeeds.
        float inches = 99;
        EXPECT_EQ(parseLength(QString::fromUtf8(c.text), c.unit, &inches), c.ok) << c.text;
        if (c.ok)
            EXPECT_NEAR(inches, c.inches, 1e-6) << c.text;
    }
}

TEST(PreviewGeometry, DraggingSetsTheMargins)
{
    // 7 x 10 inch paper, a 6 x 9 inch picture, and dragging allowed.
    Layout layout(7, 10, 6, 9, true);
    ASSERT_EQ(layout.box().rect(), QRect(162, 13, 392, 560));
    ASSERT_EQ(layout.picture(), QRect(0, 0, 336, 504));
    const QPoint grab(162 + 100, 13 + 50);
    // The grab point lies inside the picture, 100 and 50 pixels from the box corner.
    ASSERT_TRUE(layout.press(grab));
    ASSERT_TRUE(layout.move(grab + QPoint(28, 0)));
    EXPECT_FLOAT_EQ(layout.marginLeft(), 0.5f);
    EXPECT_FLOAT_EQ(layout.marginTop(), 0);
    EXPECT_EQ(layout.picture(), QRect(28, 0, 336, 504));
    EXPECT_EQ(formatLength(layout.marginLeft(), 0), QStringLiteral("0.50英寸"));
    EXPECT_EQ(formatLength(layout.marginLeft(), 1), QStringLiteral("1.27厘米"));
    // Nothing keeps the picture on the paper.
    ASSERT_TRUE(layout.move(grab + QPoint(-56, -112)));
    // Moving 56 left and 112 up from the grab point gives -1 and -2 inches at 56 ppi, and the
    // margins go negative freely.
    EXPECT_FLOAT_EQ(layout.marginLeft(), -1);
    EXPECT_FLOAT_EQ(layout.marginTop(), -2);
    layout.release();
    // After release, move returns false and leaves the margins as they were.
    EXPECT_FALSE(layout.move(grab));
    EXPECT_FLOAT_EQ(layout.marginLeft(), -1);

    // A new paper keeps the margins and scales the picture again.
    layout.setPaper(10, 7);
    // At 47 ppi the margins of -1 and -2 inches become -47 and -94, and the picture becomes 6 * 47
    // by 9 * 47.
    EXPECT_EQ(layout.picture(), QRect(-47, -94, 282, 423));
}

TEST(PreviewGeometry, PressOutsideThePictureStartsNoDrag)
{
    Layout layout(7, 10, 6, 9, true);
    // These points lie one pixel past the picture's right and bottom edges, and one pixel left of
    // and above the box.
    const QPoint outside[] = {{162 + 336, 13 + 10}, {162 + 10, 13 + 504}, {161, 20}, {162 + 10, 12}};
    for (const QPoint p : outside) {
        EXPECT_FALSE(layout.press(p)) << p.x() << "," << p.y();
        EXPECT_FALSE(layout.move(p + QPoint(20, 20)));
        EXPECT_EQ(layout.picture().topLeft(), QPoint(0, 0));
    }
    // The picture covers 162 to 162 + 335 and 13 to 13 + 503, both inclusive.
    EXPECT_TRUE(layout.press({162 + 335, 13 + 503}));   // the last pixel of the picture
}

TEST(PreviewGeometry, WithoutAPrinterThePictureStays)
{
    // The paper is then the picture itself.
    Layout layout(6, 9, 6, 9, false);
    EXPECT_EQ(layout.picture().size(), layout.box().rect().size());
    // Press still reports a hit inside the picture, but move returns false and the margins stay 0.
    EXPECT_TRUE(layout.press({200, 100}));
    EXPECT_FALSE(layout.move({250, 150}));
    EXPECT_EQ(layout.marginLeft(), 0);
    EXPECT_EQ(layout.picture().topLeft(), QPoint(0, 0));
}

TEST(PreviewGeometry, TypedMarginsPlaceThePicture)
{
    Layout layout(7, 10, 6, 9, true);
    // setMargins places the picture just as a drag would: 0.5 and 1.25 inches at 56 ppi give 28
    // and 70.
    layout.setMargins(0.5f, 1.25f);
    EXPECT_EQ(layout.picture(), QRect(28, 70, 336, 504));
    // A paper without area: nothing to press, nothing to move, nothing divided by zero.
    Layout none(0, 0, 6, 9, true);
    // The zero-area box has a zero scale; press and move both return false for it.
    EXPECT_FALSE(none.press({162, 13}));
    EXPECT_FALSE(none.move({170, 20}));
}

} // namespace
