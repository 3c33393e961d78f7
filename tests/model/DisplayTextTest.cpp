/*
 * Checks the texts, colours and width estimates prepared for display. Lengths are stored in
 * micrometres and turned into millimetres or inches, arm names gain their kind in the chosen
 * language, and mold colours come from the record or else from the palette and are then darkened.
 * The tests are tables of inputs and expected results, with no state shared between them.
 */
#include "model/DisplayText.h"
#include "model/MoldPalette.h"
#include "tests/model/QtPrint.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

constexpr LengthUnit mm = LengthUnit::Millimetre;
constexpr LengthUnit in = LengthUnit::Inch;

TEST(DisplayLength, Table)
{
    // The two formatters differ in the unit suffix and for values of zero or less, where
    // FormatLengthOrEmpty gives an empty text. Inches are rounded to five decimals and lose
    // trailing zeros: 1 / 25400 = 0.0000394 gives 0.00004, and -5 / 25400 = -0.000197 gives
    // -0.0002.
    struct Case {
        Length value;
        LengthUnit unit;
        const char* display;
        const char* orEmpty;
    };
    const Case cases[] = {
        {150000, mm, "150 mm", "150"},      {150000, in, "5.90551 in", "5.90551"},
        {12345, mm, "12.345 mm", "12.345"}, {1500, mm, "1.5 mm", "1.5"},
        {25400, in, "1 in", "1"},           {0, mm, "0 mm", ""},
        {-5, mm, "-0.005 mm", ""},          {-5, in, "-0.0002 in", ""},
        {1, in, "0.00004 in", "0.00004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatDisplayLength(c.value, c.unit), QString::fromUtf8(c.display));
        EXPECT_EQ(FormatLengthOrEmpty(c.value, c.unit), QString::fromUtf8(c.orEmpty));
    }
}

TEST(DisplayText, PickUiTextFollowsTheLanguageFlag)
{
    // Only the flag 1 selects Chinese here; 0 and the unexpected 7 both fall back to English.
    EXPECT_EQ(PickUiText(UiLanguageFromFlag(1), "中", "en"), QString::fromUtf8("中"));
    EXPECT_EQ(PickUiText(UiLanguageFromFlag(0), "中", "en"), QString("en"));
    EXPECT_EQ(PickUiText(UiLanguageFromFlag(7), "中", "en"), QString("en"));
}

TEST(DisplayText, ArmDisplayTextNamesTheKindOnlyWithBothSpiders)
{
    // The variants are copied from this arm, so each differs from it just in its kind or in one
    // missing spider.
    ArmModel both;
    both.model = "HV-3000";
    both.straightSpiderDiameter = 2600000;
    both.offsetSpiderDiameter = 2000000;
    ArmModel offset = both;
    offset.kind = ArmKind::Offset;
    ArmModel straightOnly = both;
    straightOnly.offsetSpiderDiameter = 0;
    ArmModel offsetOnly = offset;
    offsetOnly.straightSpiderDiameter = 0;

    struct Case {
        const ArmModel* arm;
        UiLanguage language;
        const char* expected;
    };
    const Case cases[] = {
        {&both, UiLanguage::English, "HV-3000 [Straight]"},
        {&offset, UiLanguage::English, "HV-3000 [OffsetArm]"},
        {&both, UiLanguage::Chinese, "HV-3000 [I臂]"},
        {&offset, UiLanguage::Chinese, "HV-3000 [L臂]"},
        {&straightOnly, UiLanguage::English, "HV-3000"},
        {&offsetOnly, UiLanguage::Chinese, "HV-3000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatArmDisplayText(*c.arm, c.language), QString::fromUtf8(c.expected));
}

TEST(MoldColours, BaseAndDisplayColourTable)
{
    std::vector<MoldRecord> molds(3);
    molds[0].colorRgb = 0xFFFFFF;
    molds[1].colorRgb = -1;
    molds[2].colorRgb = 0x102030;
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();

    // The base colour is plain RGB, while the display colour also has its top byte set to FF.
    // Positions outside the list use the palette at |index| mod 64, so 65 gives entry 1 and -3
    // gives entry 3.
    struct Case {
        std::int32_t index;
        std::uint32_t base;
        std::uint32_t display;
    };
    const Case cases[] = {
        // White: 255 x 0.58 = 147.9 rounds to 148 on every channel.
        {0, 0xFFFFFF, 0xFF949494},
        // No colour of its own: the palette entry of its index.
        {1, static_cast<std::uint32_t>(MoldPaletteColour(1)), DarkerMoldShade(MoldPaletteColour(1))},
        // 0x10 x 0.58 = 9.28, 0x20 x 0.58 = 18.56, 0x30 x 0.58 = 27.84.
        {2, 0x102030, 0xFF09131C},
        {65, static_cast<std::uint32_t>(MoldPaletteColour(1)), DarkerMoldShade(MoldPaletteColour(1))},
        {-3, static_cast<std::uint32_t>(MoldPaletteColour(3)), DarkerMoldShade(MoldPaletteColour(3))},
        // |INT32_MIN| mod 64 is 0, computed without overflow.
        {lowest, static_cast<std::uint32_t>(MoldPaletteColour(0)), DarkerMoldShade(MoldPaletteColour(0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(MoldBaseColour(molds, c.index), c.base);
        EXPECT_EQ(GetMoldDisplayColor(molds, c.index), c.display);
    }
    // The grey stand-in darkens to the channels 101, 106 and 110.
    EXPECT_EQ(DarkerMoldShade(kNoMoldColour), 0xFF656A6Eu);
}

TEST(EstimateTextWidth, Table)
{
    // Each width is 8 plus a sum over the UTF-16 units, rounded up. Digits and letters count 7,
    // spaces and tabs 4, and Chinese characters 12.5: "999" is 8 + 21 = 29 and "方案" is 8 + 25 =
    // 33.
    struct Case {
        const char* text;
        int width;
    };
    const Case cases[] = {
        {"", 8},
        {"999", 29},
        {"20", 22},
        {"3D:", 28},  // 8 + 7 + 7 + 5.5 = 27.5, rounded up
        {"a b\t", 8 + 7 + 4 + 7 + 4},
        {"|-", 19},
        {"方案", 33},
        {"，：；。", 30},
        {"é", 21},  // 8 + 12.5 rounded up
        {"\xF0\x9F\x99\x82", 33},  // a surrogate pair counts as two units
    };
    for (const Case& c : cases)
        EXPECT_EQ(EstimateTextWidth(QString::fromUtf8(c.text)), c.width) << c.text;
}

}  // namespace
