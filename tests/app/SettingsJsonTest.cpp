/*
 * Exercises the settings JSON helpers on small in-memory texts, with no file access. Lookups come
 * first: a key is found only among the direct members of the scope passed in, and a nested scope
 * is cut out as text that can be searched in turn. Typed readers then write through a reference
 * and leave the caller's value alone when the key is absent, while a value of the wrong kind
 * throws. The last test covers the writing side, escaping and length formatting. Error messages
 * are compared as exact text, so rewording one in the helpers breaks these tests.
 */
#include "app/SettingsJson.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns a throw into a comparable string, so one EXPECT_EQ checks both that a call failed and why.
// The call's own result is dropped, and an exception not derived from std::exception passes
// through and fails the test.
std::string ErrorOf(auto&& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace

TEST(SettingsJsonKeys, MatchesOnlyMembersOfTheScopeBeingRead)
{
    // The profile id equals a scope name and a nested object holds the same key first.
    const std::string text = R"({"Account": {"layoutRuleProfile": "LayoutRules", "x": {"qUseInches": false}},
 "LayoutRules" : {"qUseInches": true}, "qUseInches": true})";
    // "LayoutRules" appears first as a string value inside Account, so a plain text search would
    // stop there. The real key also has a space before its colon, which the lookup must accept.
    const std::string rules = FindJsonScope(text, "LayoutRules");
    EXPECT_EQ(rules, R"({"qUseInches": true})");
    bool flag = false;
    ReadJsonBool(text, "qUseInches", flag);
    EXPECT_TRUE(flag);  // the root's own member, not the nested one
    EXPECT_FALSE(FindJsonKey(text, "x"));
    // Neither text has a root member b: the first holds it within a string value, the second as an
    // array element and as a key of an object inside that array.
    EXPECT_FALSE(FindJsonKey(R"({"a": "\"b\": 1"})", "b"));
    EXPECT_FALSE(FindJsonKey(R"({"a": ["b", {"b": 1}]})", "b"));
    // Index 5 is one past the colon and equals the text length, so a caller must check bounds
    // before reading there.
    EXPECT_EQ(FindJsonKey(R"({"k":)", "k"), 5u);  // nothing after the colon
}

TEST(SettingsJsonKeys, ScopeIsCutAtTheRealClosingBrace)
{
    const std::string text = R"({"Account": {"id": "a}b", "n": {"m": 1}}, "UI": {}})";
    // The brace in "a}b" must not count towards nesting, and the inner object's brace closes only
    // n. The returned text keeps its own outer braces, so it can be searched like a root object.
    EXPECT_EQ(FindJsonScope(text, "Account"), R"({"id": "a}b", "n": {"m": 1}})");
    EXPECT_EQ(FindJsonScope(text, "Missing"), "");
    // A key that exists but holds no object throws, whereas a missing key gives an empty string.
    EXPECT_EQ(ErrorOf([&] { FindJsonScope(R"({"moldToMoldClearance": 150})", "moldToMoldClearance"); }),
              "json key has wrong value type: moldToMoldClearance");
    EXPECT_EQ(ErrorOf([&] { FindJsonScope(R"({"UI": {"a": {"b": 1})", "UI"); }), "unterminated json scope");
}

TEST(SettingsJsonValues, BoolsAndNumbersMustEndAtADelimiter)
{
    struct Case {
        const char* text;
        const char* error;  // nullptr: reads
        bool expected;
    };
    const Case bools[] = {
        {R"({"k": true})", nullptr, true},
        {R"({"k":false,"j":1})", nullptr, false},
        {"{\"k\": true\n}", nullptr, true},
        {R"({"k": TRUE})", "expected json bool", false},
        {R"({"k": trueish})", "expected json bool", false},
        {R"({"k": yes})", "expected json bool", false},
        {R"({"k": "true"})", "expected json bool", false},
    };
    for (const Case& c : bools) {
        // Starts at the opposite of the expected result, so a reader that returns without writing
        // fails the check.
        bool value = !c.expected;
        const std::string error = ErrorOf([&] { ReadJsonBool(c.text, "k", value); });
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.text;
        } else {
            EXPECT_EQ(error, "<no error>") << c.text;
            EXPECT_EQ(value, c.expected) << c.text;
        }
    }
    bool untouched = true;
    ReadJsonBool(R"({"other": 1})", "k", untouched);
    EXPECT_TRUE(untouched);

    // Offset 6 is where the value starts in {"k": -1.5}, after the brace, quoted key, colon and
    // space.
    EXPECT_EQ(ScanJsonNumberText(R"({"k": -1.5})", 6), "-1.5");
    EXPECT_EQ(ScanJsonNumberText("12", 0), "12");
    EXPECT_EQ(ErrorOf([] { ScanJsonNumberText(R"({"k": 1e3})", 6); }), "expected json number");
    EXPECT_EQ(ErrorOf([] { ScanJsonNumberText(R"({"k": "500"})", 6); }), "expected json number");
    // The text is six characters long, so this scan starts exactly at its end and must throw
    // rather than read on.
    EXPECT_EQ(ErrorOf([] { ScanJsonNumberText("{\"k\": ", 6); }), "expected json number");
}

TEST(SettingsJsonValues, IntegersAreWholeNumbersInPlainFormOrAbsent)
{
    struct Case {
        const char* value;
        std::int32_t expected;  // used when error is null; 77 is the value left untouched
        const char* error;
    };
    // Three outcomes are pinned. Text made of digits, signs and dots that is not a whole number,
    // such as 12.7, counts as absent and leaves 77; a whole number outside 32 bits throws; and a
    // character that cannot belong to a plain number, such as the e in 1e3, throws too.
    const Case cases[] = {
        {"-5", -5, nullptr},
        {"+5", 5, nullptr},
        {"007", 7, nullptr},
        {"12.7", 77, nullptr},
        {"5-3", 77, nullptr},
        {"5.", 77, nullptr},
        {"2147483647", 2147483647, nullptr},
        {"-2147483648", -2147483647 - 1, nullptr},
        {"2147483648", 0, "stoi argument out of range"},
        {"99999999999", 0, "stoi argument out of range"},
        {"-", 77, nullptr},
        {".5", 77, nullptr},
        {"--5", 77, nullptr},
        {"1e3", 0, "expected json number"},
        {"\"500\"", 0, "expected json number"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"timeBudgetMs": )") + c.value + "}";
        std::int32_t value = 77;
        const std::string error = ErrorOf([&] { ReadJsonInt(text, "timeBudgetMs", value); });
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.value;
            // A throwing read must not have written a partial result; the row's expected value is
            // unused here.
            EXPECT_EQ(value, 77) << c.value;
        } else {
            EXPECT_EQ(error, "<no error>") << c.value;
            EXPECT_EQ(value, c.expected) << c.value;
        }
    }
}

TEST(SettingsJsonValues, LengthsAreMillimetresAndMalformedOnesCountAsAbsent)
{
    Length v = 42;
    EXPECT_TRUE(ReadJsonLength(R"({"minMm": 1.5})", "minMm", v));
    EXPECT_EQ(v, 1500);
    // Lengths are stored in thousandths of a millimetre, so 0.0005 mm is 0.5 units and rounds up
    // to 1.
    EXPECT_TRUE(ReadJsonLength(R"({"minMm": 0.0005})", "minMm", v));
    EXPECT_EQ(v, 1);
    // The last entry is a well-formed decimal, but its 13 fractional digits also make it count as
    // absent.
    for (const char* bad : {"1.2.3", "5-3", "+-1", "0.1234567890123"}) {
        Length kept = 42;
        EXPECT_FALSE(ReadJsonLength(std::string(R"({"minMm": )") + bad + "}", "minMm", kept)) << bad;
        EXPECT_EQ(kept, 42) << bad;
    }
    EXPECT_FALSE(ReadJsonLength(R"({"other": 1})", "minMm", v));
    EXPECT_EQ(ErrorOf([&] { ReadJsonLength(R"({"minMm": "1.5"})", "minMm", v); }), "expected json number");
    EXPECT_EQ(ErrorOf([&] { ReadJsonLength(R"({"minMm": 1e3})", "minMm", v); }), "expected json number");
}

TEST(SettingsJsonValues, StringsAndTheirEscapes)
{
    QString s = QStringLiteral("old");
    EXPECT_TRUE(ReadJsonString(R"({"id": "a\u00e9b"})", "id", s));
    EXPECT_EQ(s, QStringLiteral("a?00e9b"));
    // In the input, \\n is an escaped backslash followed by the letter n, while the \n after it is
    // a real newline. Decoding must go left to right in one pass to keep them apart.
    EXPECT_TRUE(ReadJsonString(R"({"id": "q\"s\/b\\n\n\t"})", "id", s));
    EXPECT_EQ(s, QStringLiteral("q\"s/b\\n\n\t"));
    EXPECT_TRUE(ReadJsonString(R"({"id": ""})", "id", s));
    // Qt treats null and empty strings as equal, so this shows the old value was replaced but not
    // which of the two was stored.
    EXPECT_EQ(s, QString());
    EXPECT_TRUE(ReadJsonString("{\"id\": \"caf\xC3\xA9\"}", "id", s));  // hand-edited UTF-8
    EXPECT_EQ(s, QStringLiteral("café"));
    s = QStringLiteral("kept");
    EXPECT_FALSE(ReadJsonString(R"({"other": "x"})", "id", s));
    EXPECT_EQ(s, QStringLiteral("kept"));
    EXPECT_EQ(ErrorOf([&] { ReadJsonString(R"({"id": 5})", "id", s); }), "expected json string");
    EXPECT_EQ(ErrorOf([&] { ReadJsonString(R"({"id": "abc)", "id", s); }), "unterminated json string");
    // The text stops right after a backslash, so the decoder must check for the end before
    // fetching the escaped character.
    EXPECT_EQ(ErrorOf([&] { ReadJsonString("{\"id\": \"abc\\", "id", s); }), "unterminated json string");
}

TEST(SettingsJsonWriter, EscapesToPureAsciiAndFormatsLengths)
{
    EXPECT_EQ(EscapeSettingsJson(QStringLiteral("a\tb\u00e9\"\\")), "\"a\\tb?\\\"\\\\\"");
    EXPECT_EQ(EscapeSettingsJson(QString(QChar(1)) + QChar(31) + QChar(0x4E2D) + QStringLiteral("\b\f\n\r")),
              "\"\\u0001\\u001F?\\b\\f\\n\\r\"");
    EXPECT_EQ(EscapeSettingsJson(QString()), "\"\"");
    // Trailing zeros and a bare decimal point are dropped: 150000 units give 150, and 1500 give
    // 1.5.
    EXPECT_EQ(FormatSettingsLength(150000), "150");
    EXPECT_EQ(FormatSettingsLength(1500), "1.5");
    EXPECT_EQ(FormatSettingsLength(0), "0");
    EXPECT_EQ(FormatSettingsLength(1234567), "1234.567");
    EXPECT_EQ(WidenAscii("ab"), QStringLiteral("ab"));
}
