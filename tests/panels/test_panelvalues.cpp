// How the panels turn numbers into text and text into numbers.

#include <gtest/gtest.h>

#include <cmath>

#include "panels/panelvalues.h"

using namespace panelvalues;

TEST(PanelValues, UnitFactors)
{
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
    EXPECT_EQ(formatSignificant(6.0f * 25.4f), "152.4");
    EXPECT_EQ(formatSignificant(6.0f * 2.54f), "15.24");
    EXPECT_EQ(formatSignificant(32.0f), "32");
    EXPECT_EQ(formatSignificant(1234567.0f), "1.23457e+06");
}

TEST(PanelValues, LeadingNumberReadsAsFarAsANumberGoes)
{
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"1.5", 1.5f},   {"  2", 2.0f},   {"1.5cm", 1.5f}, {"-3.", -3.0f}, {".5", 0.5f},  {"+4", 4.0f},
        {"1e2", 100.0f}, {"1e", 1.0f},    {"2e+", 2.0f},   {"1,5", 1.0f},  {"abc", 0.0f}, {"", 0.0f},
        {"-", 0.0f},     {".", 0.0f},     {"inf", 0.0f},   {"nan", 0.0f},  {"0x10", 0.0f}, {"1e999", 0.0f},
        {"３", 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(leadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(PanelValues, FieldsTakeOnlyWholeNumbers)
{
    float f = 7;
    EXPECT_TRUE(parseFloatField(" 30.48 ", &f));
    EXPECT_FLOAT_EQ(f, 30.48f);
    for (const char* bad : {"", "4O", "1.5cm", "inf", "nan", "1e999", "--1", "1 2"}) {
        f = 7;
        EXPECT_FALSE(parseFloatField(QString::fromUtf8(bad), &f)) << bad;
        EXPECT_FLOAT_EQ(f, 7) << bad;
    }
    int i = 9;
    EXPECT_TRUE(parseIntField("-12", &i));
    EXPECT_EQ(i, -12);
    for (const char* bad : {"", "1.5", "x7", "99999999999"}) {
        i = 9;
        EXPECT_FALSE(parseIntField(QString::fromUtf8(bad), &i)) << bad;
        EXPECT_EQ(i, 9) << bad;
    }
}
