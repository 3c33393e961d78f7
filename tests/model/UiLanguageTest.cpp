/*
 * Checks the lookup of two-language texts against small tables defined here. The two UiTextTable
 * specializations hand these tables to the code under test: Sample is a correct table, Faulty
 * breaks one rule per row. The order and last-key check is tried directly on arrays, the language
 * comparison through the specializations.
 */
#include "model/UiLanguage.h"
#include "tests/common/UiTextTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

enum class Sample : std::uint8_t { First, Second, Third };

constexpr UiTextRow<Sample> kComplete[] = {
    {Sample::First, {u"一", u"one"}},
    {Sample::Second, {u"二", u"two"}},
    {Sample::Third, {u"三 %1", u"three %1"}},
};
// Its last row is Second, and the test passes Second as the last key, so the row order alone can
// make the check fail.
constexpr UiTextRow<Sample> kSwapped[] = {
    {Sample::First, {u"一", u"one"}},
    {Sample::Third, {u"三", u"three"}},
    {Sample::Second, {u"二", u"two"}},
};
constexpr UiTextRow<Sample> kShort[] = {
    {Sample::First, {u"一", u"one"}},
    {Sample::Second, {u"二", u"two"}},
};

enum class Faulty : std::uint8_t { Arguments, Missing };

// Row 0 uses %1 in one language and %2 in the other; row 1 has a blank in place of its English
// text.
constexpr UiTextRow<Faulty> kFaulty[] = {
    {Faulty::Arguments, {u"%1 个模具", u"%2 molds"}},
    {Faulty::Missing, {u"保存", u" "}},
};

}  // namespace

// An explicit specialization has to be declared before the first use that would instantiate the
// template, so both stand above the tests.
template <>
std::span<const UiTextRow<Sample>> UiTextTable<Sample>()
{
    return kComplete;
}

template <>
std::span<const UiTextRow<Faulty>> UiTextTable<Faulty>()
{
    return kFaulty;
}

TEST(UiLanguage, ATableIsInKeyOrderAndEndsWithTheLastKey)
{
    EXPECT_TRUE(IsUiTextTable(kComplete, Sample::Third));
    EXPECT_FALSE(IsUiTextTable(kSwapped, Sample::Second));  // a lookup by index would miss
    EXPECT_FALSE(IsUiTextTable(kShort, Sample::Third));  // the last key has no row
}

TEST(UiLanguage, UiTextLooksTheKeyUpInTheRunsLanguage)
{
    EXPECT_EQ(UiText(Sample::Second, UiLanguage::Chinese), QString::fromUtf16(u"二"));
    EXPECT_EQ(UiText(Sample::Second, UiLanguage::English), QStringLiteral("two"));
    // Flag 7 selects English here and flag 1 Chinese; the %1 of the row is still open for arg(),
    // giving "three 3".
    EXPECT_EQ(UiText(Sample::Third, UiLanguageFromFlag(7)).arg(3), QStringLiteral("three 3"));
    EXPECT_EQ(UiText(Sample::First, UiLanguageFromFlag(1)), QString::fromUtf16(u"一"));
}

TEST(UiLanguage, TheTableCheckFindsOtherArgumentsAndAMissingLanguage)
{
    ui_text_tables::ExpectBothLanguagesAlike<Sample>();

    ::testing::TestPartResultArray failures;
    {
        // Takes the failures into the array instead of failing this test. Its scope must close
        // before the assertions below, or their failures would be caught as well.
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        ui_text_tables::ExpectBothLanguagesAlike<Faulty>();
    }
    ASSERT_EQ(failures.size(), 2);
    EXPECT_THAT(failures.GetTestPartResult(0).message(), ::testing::HasSubstr("key 0: %1"));
    EXPECT_THAT(failures.GetTestPartResult(1).message(), ::testing::HasSubstr("key 1"));
}
