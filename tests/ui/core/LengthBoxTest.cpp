/*
 * Checks how lengths and weights pass between stored records and the text of number boxes and
 * labels. Lengths are stored in micrometres, so 2000000 is 2000 mm. ConfigureLengthBox turns a
 * stored maximum and step into the display unit, and ReadLengthBox compares the typed text with
 * that range and converts it back. Both calls need the same unit, since the range is held in
 * display numbers. The later tests cover the way out, from stored sizes and weights to text.
 */
#include "ui/core/LengthBox.h"
#include "ui/core/PageTexts.h"

#include <gtest/gtest.h>

#include <limits>

TEST(LengthBox, ConfiguresRangeStepAndDecimalsInTheDisplayUnit)
{
    NumberBoxModel box;
    // A value set beforehand shows that configuring replaces range, step, decimals and type but
    // leaves the current value alone.
    box.value = 7;
    ConfigureLengthBox(&box, 2000000, 50000, LengthUnit::Millimetre);
    EXPECT_EQ(box.minimum, 0);
    EXPECT_DOUBLE_EQ(box.maximum, 2000);
    EXPECT_DOUBLE_EQ(box.step, 50);
    EXPECT_EQ(box.decimals, 3);
    EXPECT_EQ(box.valueType, NumberValueType::Float);
    EXPECT_EQ(box.value, 7);
    // Inches need five decimals because 0.00001 in is 0.254 micrometres, while three decimals of a
    // millimetre already reach one micrometre.
    ConfigureLengthBox(&box, 2000000, 50000, LengthUnit::Inch);
    EXPECT_DOUBLE_EQ(box.maximum, 2000000.0 / 25400.0);
    EXPECT_DOUBLE_EQ(box.step, 50000.0 / 25400.0);
    EXPECT_EQ(box.decimals, 5);
    ConfigureLengthBox(nullptr, 1, 1, LengthUnit::Inch);  // no box: nothing happens
}

TEST(LengthBox, ReadsTheTextTrimmedWithACommaAndChecksTheRange)
{
    NumberBoxModel box;
    ConfigureLengthBox(&box, 2000000, 1000, LengthUnit::Millimetre);
    struct Case {
        const char* text;
        LengthUnit unit;
        bool ok;
        Length value;
    };
    // A comma reads as a decimal point, but only one separator is allowed, and blanks are dropped
    // only at the ends. 2000.001 is a single micrometre above the maximum and is refused. The 0 in
    // refused rows is a filler that is not compared.
    const Case cases[] = {
        {"12,5", LengthUnit::Millimetre, true, 12500},
        {"12.5", LengthUnit::Millimetre, true, 12500},
        {" 12,5\t", LengthUnit::Millimetre, true, 12500},  // trimmed as every number box is
        {"\n2000 ", LengthUnit::Millimetre, true, 2000000},
        {"12 5", LengthUnit::Millimetre, false, 0},
        {"2000", LengthUnit::Millimetre, true, 2000000},
        {"2000.001", LengthUnit::Millimetre, false, 0},
        {"-1", LengthUnit::Millimetre, false, 0},
        {"abc", LengthUnit::Millimetre, false, 0},
        {"", LengthUnit::Millimetre, false, 0},
        {"1e3", LengthUnit::Millimetre, false, 0},
        {"1,2,3", LengthUnit::Millimetre, false, 0},
        {"78,74015", LengthUnit::Inch, true, 2000000},  // 1999999.81 micrometres, rounded
    };
    for (const Case& c : cases) {
        // An inch row changes the range, so it works on a copy and the next row starts from
        // millimetres again.
        NumberBoxModel shown = box;
        if (c.unit == LengthUnit::Inch)
            ConfigureLengthBox(&shown, 2000000, 1000, LengthUnit::Inch);
        shown.text = QString::fromUtf8(c.text);
        // No row expects -7, so finding it afterwards proves that a refused text leaves the output
        // untouched.
        Length value = -7;
        EXPECT_EQ(ReadLengthBox(shown, c.unit, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -7) << c.text;
    }
    // One billionth above the maximum is still accepted; more is not.
    NumberBoxModel tight;
    tight.maximum = 2.0 - 1e-10;
    tight.text = QStringLiteral("2");
    Length value = 0;
    EXPECT_TRUE(ReadLengthBox(tight, LengthUnit::Millimetre, value));
    tight.maximum = 2.0 - 1e-8;
    EXPECT_FALSE(ReadLengthBox(tight, LengthUnit::Millimetre, value));
}

TEST(LengthBox, SetMoldSizeWritesSizesWeightAndSizeText)
{
    MoldRecord mold;
    // A round mold takes the larger of length and width for both, so 800000 and 900000 become
    // 900000 twice. The size text is in millimetres without trailing zeros: 650500 gives 650.5.
    SetMoldSize(mold, 800000, 900000, 650500, 12.5, true);
    EXPECT_TRUE(mold.round);
    EXPECT_EQ(mold.length, 900000);
    EXPECT_EQ(mold.width, 900000);
    EXPECT_EQ(mold.height, 650500);
    EXPECT_EQ(mold.sizeValues, (std::vector<Length>{900000, 900000, 650500}));
    EXPECT_EQ(mold.sizeText, QStringLiteral("900*900*650.5"));
    EXPECT_EQ(mold.weightKg, 12.5);

    SetMoldSize(mold, 1200000, 800000, 0, 0.0, false);
    EXPECT_FALSE(mold.round);
    EXPECT_EQ(mold.sizeText, QStringLiteral("1200*800*0"));
    EXPECT_EQ(mold.weightKg, 0);
    // Negative sizes and weights are stored as 0, while a single micrometre still shows, as 0.001.
    SetMoldSize(mold, -5, 0, 1, -3, false);
    EXPECT_EQ(mold.sizeValues, (std::vector<Length>{0, 0, 1}));
    EXPECT_EQ(mold.sizeText, QStringLiteral("0*0*0.001"));
    EXPECT_EQ(mold.weightKg, 0);
    // NaN fails every ordered comparison, so a plain test for a negative weight would let it
    // through; it has to end as 0 too.
    SetMoldSize(mold, 1, 1, 1, std::numeric_limits<double>::quiet_NaN(), false);
    EXPECT_EQ(mold.weightKg, 0);
}

TEST(PageTexts, WeightLabelsAndRiserLists)
{
    // A weight that is zero, negative or NaN gives an empty label. Others round to one decimal and
    // then lose a zero fraction: 120.04 and 119.96 both become 120.0 and show as 120.
    EXPECT_EQ(FormatWeightLabel(0), QString());
    EXPECT_EQ(FormatWeightLabel(-2), QString());
    EXPECT_EQ(FormatWeightLabel(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(FormatWeightLabel(120.04), QStringLiteral("120"));
    EXPECT_EQ(FormatWeightLabel(119.96), QStringLiteral("120"));
    EXPECT_EQ(FormatWeightLabel(210.5), QStringLiteral("210.5"));
    EXPECT_EQ(FormatWeightLabel(0.3), QStringLiteral("0.3"));
    EXPECT_EQ(FormatRiserList({}, LengthUnit::Millimetre), QStringLiteral("-"));
    // A zero height stays in the list, and the unit is written once at the end. In inches 12345 /
    // 25400 = 0.486023, rounded to five decimals.
    const std::vector<Length> risers{0, 150000, 12345};
    EXPECT_EQ(FormatRiserList(risers, LengthUnit::Millimetre), QStringLiteral("0 / 150 / 12.345 mm"));
    EXPECT_EQ(FormatRiserList(risers, LengthUnit::Inch), QStringLiteral("0 / 5.90551 / 0.48602 in"));
}

TEST(NumberBoxText, FloatBoxesDropTrailingZerosAndNegativeZero)
{
    struct Case {
        NumberValueType type;
        std::int32_t decimals;
        double value;
        const char* text;
    };
    using enum NumberValueType;
    // Float boxes lose trailing zeros, but Integer boxes keep the fixed count, so 12.5 with two
    // decimals is 12.50. A count of -1 acts as 0, so 7.6 rounds to 8. -0.0001 rounds to a negative
    // zero, whose sign must go.
    const Case cases[] = {
        {Float, 3, 12.5, "12.5"},           {Float, 3, 12.0, "12"},
        {Float, 3, 100.0, "100"},           {Float, 3, 0.0, "0"},
        {Float, 3, -0.0001, "0"},           {Float, 3, -1.25, "-1.25"},
        {Float, 5, 5.905511811, "5.90551"}, {Float, 0, 120.0, "120"},
        {Float, 0, 1000.4, "1000"},         {Float, -1, 7.6, "8"},
        {Integer, 0, 250.0, "250"},         {Integer, 2, 12.5, "12.50"},
        {Integer, 2, 0.0, "0.00"},
    };
    for (const Case& c : cases) {
        NumberBoxModel box;
        box.valueType = c.type;
        box.decimals = c.decimals;
        EXPECT_EQ(NumberBoxText(box, c.value), QString::fromLatin1(c.text)) << c.text;
    }
}
