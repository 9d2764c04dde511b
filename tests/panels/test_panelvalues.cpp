// How the panels turn numbers into text.

#include <gtest/gtest.h>

#include <cmath>

#include "panels/panelvalues.h"

using namespace panelvalues;

TEST(PanelValues, UnitFactors)
{
    // Factors are per inch. Unit values outside the enum, such as 7 or -1, fall back to 1.
    EXPECT_FLOAT_EQ(unitFactor(Unit::Inch), 1.0f);
    EXPECT_FLOAT_EQ(unitFactor(Unit::Centimetre), 2.54f);
    EXPECT_FLOAT_EQ(unitFactor(Unit::Millimetre), 25.4f);
    EXPECT_FLOAT_EQ(unitFactor(7), 1.0f);
    EXPECT_FLOAT_EQ(unitFactor(-1), 1.0f);
}

TEST(PanelValues, Formats)
{
    EXPECT_EQ(formatFixed4(1.5f), "1.5000");
    EXPECT_EQ(formatFixed4(-0.25f), "-0.2500");
    // The expected strings follow the %g pattern: six significant digits, no trailing zeros, and
    // exponent form once the digits run out.
    EXPECT_EQ(formatSignificant(6.0f * 25.4f), "152.4");
    EXPECT_EQ(formatSignificant(6.0f * 2.54f), "15.24");
    EXPECT_EQ(formatSignificant(32.0f), "32");
    EXPECT_EQ(formatSignificant(1234567.0f), "1.23457e+06");
}
