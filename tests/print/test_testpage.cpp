/*
 * Checks testpage::Page's geometry and texts against hand-worked numbers, then draws pages into
 * images and compares the marks found there with the same formulas. A Page is built from Settings,
 * two resolutions and a printer name, and is read back row by row and tick by tick. printable and
 * lpiPositive decide whether a page may be drawn, and drawTestPage must leave a refused page
 * blank.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRawFont>

#include <cmath>

#include "model/imaging.h"
#include "pagescan.h"
#include "print/testpage.h"

using testpage::Page;
using testpage::Settings;

namespace {

// Fills the four settings the tests vary. The defaults (range 10, precision 0 and a 7-inch ruler)
// are the ones most tests use.
Settings settings(float lpi, int range = 10, int precision = 0, int width = 7)
{
    Settings s;
    s.nominalLpi = lpi;
    s.range = range;
    s.precision = precision;
    s.rulerWidth = width;
    return s;
}

TEST(TestPage, RowsAroundTheNominalPitch)
{
    // 600 dpi, 50 LPI, range 10, precision "1".
    const Page page(settings(50), 600, 600, QStringLiteral("P"));
    EXPECT_DOUBLE_EQ(page.nominalPitch(), 12.0);
    EXPECT_DOUBLE_EQ(page.rulerPenWidth(), 3.0);
    EXPECT_DOUBLE_EQ(page.linePenWidth(), 2.4);
    // Range 10 gives 2 x 10 + 1 = 21 rows, with the nominal one in the middle at row 10, stepping
    // 0.1 pixel from 11.0 to 13.0.
    ASSERT_EQ(page.rowCount(), 21);
    for (int j = 0; j < 21; ++j)
        EXPECT_NEAR(page.row(j).pitch, 11.0 + 0.1 * j, 1e-9) << j;
    // Each label is the LPI that the row's pitch gives, with four decimals: 600 / 11 = 54.5455 and
    // 600 / 13 = 46.1538.
    EXPECT_EQ(page.row(0).label, "54.5455");
    EXPECT_EQ(page.row(1).label, "54.0541");
    EXPECT_EQ(page.row(10).label, "50.0000");
    EXPECT_EQ(page.row(20).label, "46.1538");

    const testpage::Row first = page.row(0);
    EXPECT_EQ(first.lineCount, 381);   // trunc(7 x 54.5455)
    EXPECT_EQ(first.top, 300);
    EXPECT_EQ(first.bottom, 528);
    EXPECT_EQ(first.labelTopLeft, QPoint(30, 360));
    EXPECT_EQ(page.row(20).top, 5100);
    EXPECT_EQ(page.row(20).lineCount, 323);   // trunc(7 x 46.1538)
    // Each line is rounded on its own: single gaps are 11 +- 1 pixels, the row's length exact.
    EXPECT_EQ(page.lineX(first, 0), 660);
    for (int k = 1; k < first.lineCount; ++k) {
        const int gap = page.lineX(first, k) - page.lineX(first, k - 1);
        EXPECT_TRUE(gap >= 10 && gap <= 12) << k;
        EXPECT_NEAR(page.lineX(first, k), 660 + 11.0 * k, 1.0) << k;
    }
}

TEST(TestPage, RangeZeroPrintsTheNominalRowAndPutsTheTitleAtOnePointOneInch)
{
    const Page page(settings(60.6f, 0), 600, 300, QStringLiteral("Office Jet"));
    ASSERT_EQ(page.rowCount(), 1);
    EXPECT_DOUBLE_EQ(page.row(0).pitch, 600 / double(60.6f));
    // 330 is 1.1 x 300, so y follows the vertical resolution while x uses the horizontal one. The
    // printer and resolution lines sit at 1.3 and 1.5 inches.
    EXPECT_EQ(page.titleTopLeft(), QPoint(600, 330));   // x at 600 dpi, y at 300
    EXPECT_EQ(page.printerTopLeft(), QPoint(600, 390));
    EXPECT_EQ(page.resolutionTopLeft(), QPoint(600, 450));
    // The LPI in the title is rounded to a whole number, so 60.6 becomes 61.
    EXPECT_EQ(page.title(), QString::fromUtf8("61LPI光栅误差测距表"));
    EXPECT_EQ(page.printerLine(), QString::fromUtf8("打印机：Office Jet"));
    EXPECT_EQ(page.resolutionLine(), QString::fromUtf8("分辨率：600"));
    EXPECT_EQ(page.guide(2), QLine(600, 150, 600, 270));

    EXPECT_EQ(Page(settings(50, -3), 600, 600, {}).rowCount(), 0);
}

TEST(TestPage, PrecisionDividesTheStepByFive)
{
    // The step starts at 0.1 pixel and is divided by five per precision level, while row 10 stays
    // at the nominal 12 pixels.
    const double steps[] = {0.1, 0.02, 0.004, 0.0008, 0.00016};
    for (int k = 0; k < 5; ++k) {
        const Page page(settings(50, 10, k), 600, 600, {});
        EXPECT_NEAR(page.pitchStep(), steps[k], 1e-15);
        EXPECT_NEAR(page.row(11).pitch - page.row(10).pitch, steps[k], 1e-12);
        EXPECT_DOUBLE_EQ(page.row(10).pitch, 12.0);
    }
}

TEST(TestPage, RulerOfSevenInches)
{
    const Page page(settings(50), 600, 600, {});
    EXPECT_EQ(page.rulerBaseline(), QLine(660, 180, 4860, 180));
    // A tick every 0.1 inch (60 pixels) gives 7 x 10 + 1 = 71 ticks. Only every tenth tick reaches
    // y 60 and carries an inch number, placed 60 pixels left of the tick.
    ASSERT_EQ(page.tickCount(), 71);
    QStringList labels;
    for (int i = 0; i < 71; ++i) {
        const testpage::Tick t = page.tick(i);
        EXPECT_EQ(t.line.x1(), t.line.x2());
        EXPECT_NEAR(t.line.x1(), 660 + 60 * i, 1) << i;
        EXPECT_EQ(t.line.y2(), 180);
        EXPECT_EQ(t.line.y1(), i % 10 == 0 ? 60 : 120) << i;
        if (!t.label.isEmpty()) {
            labels << t.label;
            EXPECT_EQ(t.labelTopLeft, QPoint(600 + 600 * (i / 10), 180));
        }
    }
    EXPECT_EQ(labels, QStringList({"0", "1", "2", "3", "4", "5", "6", "7"}));
    // Width 0: only the tick labelled 0, rows without lines.
    const Page empty(settings(50, 1, 0, 0), 600, 600, {});
    EXPECT_EQ(empty.tickCount(), 1);
    EXPECT_EQ(empty.row(0).lineCount, 0);
}

TEST(TestPage, RefusesAnLpiThatGivesNoPitch)
{
    struct Case {
        float lpi;
        int range, precision;
        bool ok;
    } cases[] = {
        {50, 10, 0, true},    {0, 10, 0, false},       {-50, 10, 0, false},   {NAN, 10, 0, false},
        {INFINITY, 10, 0, false},
        {50, 119, 0, true},   // finest row 0.1 pixel
        {50, 120, 0, false},  // finest row 0 pixels
        {50, 600, 1, false},  {50, 599, 1, true},    {50, 74999, 4, true}, {50, 75000, 4, false},
        {50, -1, 0, true},    // no rows at all
        {-50, -1, 0, false},
    };
    // printable needs a positive finite LPI and a finest row (nominal pitch minus range steps)
    // above 0. At 600 dpi and 50 LPI, 12 - 120 x 0.1 = 0 is refused; at 300 dpi, 6 - 60 x 0.1 = 0
    // is refused too.
    for (const Case& c : cases) {
        EXPECT_EQ(testpage::printable(settings(c.lpi, c.range, c.precision), 600), c.ok)
            << c.lpi << " " << c.range << " " << c.precision;
        EXPECT_EQ(testpage::lpiPositive(settings(c.lpi, c.range, c.precision)), std::isfinite(c.lpi) && c.lpi > 0);
    }
    // The same LPI may be printable on a finer printer only.
    EXPECT_FALSE(testpage::printable(settings(50, 60), 300));
    EXPECT_TRUE(testpage::printable(settings(50, 60), 600));
}

TEST(TestPage, FontShowsTheChineseTexts)
{
    const QFont font = testpage::pageFont(600);
    EXPECT_EQ(font.pixelSize(), 100);   // 12 points at 600 dpi
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    // Every character the page prints must be supported by the chosen font's raw data itself.
    for (const QChar c : QString::fromUtf8("0123456789.LPI光栅误差测距表打印机：分辨率"))
        EXPECT_TRUE(raw.supportsCharacter(c)) << font.family().toStdString() << " lacks U+" << std::hex << c.unicode();
}

TEST(TestPage, DrawnMarksFallWhereTheFormulasPutThem)
{
    for (const double dpi : {300.0, 600.0}) {
        const Settings s = settings(50, 3, 0, 3);
        const QSizeF inches = Page(s, dpi, dpi, {}).extentInches();
        QImage image = img::create(int(inches.width() * dpi), int(inches.height() * dpi));
        image.fill(0xFFFFFFFFu);
        img::setDpi(image, dpi, dpi);
        testpage::drawTestPage(&image, s, dpi, dpi, QStringLiteral("image"));
        expectTestPageMarks(toGrey(image), dpi, 50, 3, 0, 3);
    }
}

TEST(TestPage, NothingIsDrawnForARefusedLpi)
{
    QImage image = img::create(600, 600);
    image.fill(0xFFFFFFFFu);
    testpage::drawTestPage(&image, settings(0), 100, 100, {});
    // At 100 dpi and 50 LPI the pitch is 2 pixels, and 1000 steps of 0.1 go far below 0.
    testpage::drawTestPage(&image, settings(50, 1000), 100, 100, {});
    EXPECT_FALSE(anyDark(toGrey(image), image.rect()));
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and painting need a QGuiApplication before any test runs.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
