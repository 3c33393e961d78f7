/*
 * Checks how the request boxes turn typed text into numbers and numbers back into text, by box
 * kind and length unit. RequestBoxModel supplies the box, Typed puts raw text into it, and one of
 * two readers takes it: ReadNumberBoxValue applies range and decimals, ReadQuantityBoxText takes
 * whole numbers and leaves the range alone. The last test goes the other way, through
 * NumberBoxShowing.
 */
#include "ui/core/RequestBoxes.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Takes the box by value and sets the text alone, so the number held in the model stays as it was,
// as yet unread.
NumberBoxModel Typed(NumberBoxModel box, const char* text)
{
    box.text = QString::fromUtf8(text);
    return box;
}

}  // namespace

TEST(RequestBoxes, EachBoxReadsWithinItsRangeAndDecimals)
{
    struct Case {
        ControlKind kind;
        LengthUnit unit;
        const char* text;
        std::optional<double> read;  // nothing: the box refuses the text
    };
    // Surplus decimals are rounded, not refused: 12.34 kg reads as 12.3 and 1070.0005 mm as
    // 1070.001. The inch rows match the millimetre limit: 3936.9685 in is just under 99999 mm,
    // while 3937 in is 99999.8 mm and is refused.
    const Case cases[] = {
        {ControlKind::QuantityBox, LengthUnit::Millimetre, "99", 99},
        {ControlKind::QuantityBox, LengthUnit::Millimetre, "100", std::nullopt},
        {ControlKind::WeightBox, LengthUnit::Millimetre, "30", 30},
        {ControlKind::WeightBox, LengthUnit::Millimetre, "12,5", 12.5},
        {ControlKind::WeightBox, LengthUnit::Millimetre, "12.34", 12.3},
        {ControlKind::WeightBox, LengthUnit::Millimetre, "9999", 9999},
        {ControlKind::WeightBox, LengthUnit::Millimetre, "9999.1", std::nullopt},
        {ControlKind::WeightBox, LengthUnit::Millimetre, "-1", std::nullopt},
        {ControlKind::WeightBox, LengthUnit::Millimetre, "99999999999", std::nullopt},
        {ControlKind::WeightBox, LengthUnit::Millimetre, "abc", std::nullopt},
        {ControlKind::WeightBox, LengthUnit::Millimetre, "", std::nullopt},
        {ControlKind::WeightBox, LengthUnit::Millimetre, "nan", std::nullopt},
        {ControlKind::LengthBox, LengthUnit::Millimetre, "1070.0005", 1070.001},
        {ControlKind::HeightBox, LengthUnit::Millimetre, "99999", 99999},
        {ControlKind::WidthBox, LengthUnit::Millimetre, "100000", std::nullopt},
        {ControlKind::LengthBox, LengthUnit::Inch, "3936.9685", 3936.9685},
        {ControlKind::LengthBox, LengthUnit::Inch, "3937", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in box kind " + std::to_string(static_cast<int>(c.kind)));
        const std::optional<double> read = ReadNumberBoxValue(Typed(RequestBoxModel(c.kind, c.unit), c.text));
        // Must stop the test on a mismatch, since the comparison below dereferences both
        // optionals.
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (read) {
            EXPECT_NEAR(*read, *c.read, 1e-9);
        }
    }
}

TEST(RequestBoxes, AQuantityBoxReadsWholeNumbersOnly)
{
    const struct {
        const char* text;
        std::optional<double> read;  // the range is held later, by the edit
    } cases[] = {
        {"12", 12},
        {" 7\t", 7},
        {"+3", 3},
        {"-4", -4},
        {"150", 150},
        {"007", 7},
        {"1e1", std::nullopt},
        {"2.4", std::nullopt},
        {"2,5", std::nullopt},
        {"2.0", std::nullopt},
        {"0x10", std::nullopt},
        {"", std::nullopt},
        {"1 2", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const NumberBoxModel box =
            Typed(RequestBoxModel(ControlKind::QuantityBox, LengthUnit::Millimetre), c.text);
        EXPECT_EQ(ReadQuantityBoxText(box), c.read);
    }
}

TEST(RequestBoxes, ShowWholeValuesWithoutTrailingZeros)
{
    struct Case {
        ControlKind kind;
        LengthUnit unit;
        double value;
        const char* text;
    };
    // The inch row shows the rounding: 1000 / 25.4 = 39.370078... is cut to five decimals,
    // 39.37008.
    const Case cases[] = {
        {ControlKind::LengthBox, LengthUnit::Millimetre, 1070, "1070"},
        {ControlKind::LengthBox, LengthUnit::Millimetre, 650.5, "650.5"},
        {ControlKind::LengthBox, LengthUnit::Inch, 1000.0 / 25.4, "39.37008"},
        {ControlKind::WeightBox, LengthUnit::Millimetre, 25, "25"},
        {ControlKind::WeightBox, LengthUnit::Millimetre, 12.5, "12.5"},
        {ControlKind::QuantityBox, LengthUnit::Millimetre, 3, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const NumberBoxModel box = NumberBoxShowing(RequestBoxModel(c.kind, c.unit), c.value);
        EXPECT_EQ(box.text, QString::fromUtf8(c.text));
        // Exact on purpose: the box keeps the unrounded number beside its rounded text, so showing
        // a value loses no precision.
        EXPECT_EQ(box.value, c.value);
    }
}
