/*
 * Pins the exact text of the JSON writers: quoted strings, numbers, placed-mold rectangles, and
 * objects and arrays built step by step. Comparisons are made on whole texts, so a changed space,
 * escape or digit fails. The builders return themselves from each Add call and give the result
 * through Text, which lets one finished text be nested in another.
 */
#include "model/JsonText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

TEST(JsonText, QuoteEscapesEachUnitOnItsOwn)
{
    // The texts are QString because a lone surrogate half has no valid UTF-8 form and could not be
    // written as a plain char literal.
    struct Case {
        QString text;
        QString quoted;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("a\"b\\c"), QStringLiteral("\"a\\\"b\\\\c\"")},
        {QStringLiteral("\b\t\n\f\r"), QStringLiteral("\"\\b\\t\\n\\f\\r\"")},
        {QString(QChar(0x01)) + QChar(0x1F), QStringLiteral("\"\\u0001\\u001F\"")},
        {QStringLiteral("/方案\x7F"), QStringLiteral("\"/方案\x7F\"")},
        {QString(QChar(0xD800)),
         QStringLiteral("\"") + QChar(0xD800) + QStringLiteral("\"")},  // lone surrogate kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteJsonString(c.text), c.quoted) << c.text.toStdString();
}

// setting.json is pure ASCII: each unit above 127 (a surrogate half too) becomes "?", escapes stay.
TEST(JsonText, QuoteCanKeepTheTextAscii)
{
    // The é is one unit and gives one "?", the emoji is a surrogate pair and gives two. 0x7F is
    // 127, still within ASCII, and stays.
    const QString text = QStringLiteral("\u00e9\t\"\x7F") + QChar(0xD83D) + QChar(0xDE00);
    EXPECT_EQ(QuoteJsonString(text, JsonNonAscii::Question), QStringLiteral("\"?\\t\\\"\x7F??\""));
}

TEST(JsonText, FixedNumbersIgnoreTheLocaleAndNonFiniteValues)
{
    const char* saved = std::setlocale(LC_ALL, nullptr);
    // The name is copied because a later setlocale call may overwrite the buffer that the returned
    // pointer refers to.
    const std::string savedLocale = saved ? saved : "C";
    std::setlocale(LC_NUMERIC,
                   "de_DE.UTF-8");  // a comma locale when installed; harmless otherwise
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Ties go to the even digit, so 2.5 becomes 2, and a small negative value keeps its sign as
    // -0.0. NaN and the infinities are written as zero with the requested number of decimals.
    const Case cases[] = {
        {12.345, 1, "12.3"},
        {0.125, 2, "0.12"},  // the binary value of 0.125 is exact: banker's tie as %f
        {2.5, 0, "2"},
        {-0.04, 1, "-0.0"},
        {1234567.5, 1, "1234567.5"},
        {std::numeric_limits<double>::quiet_NaN(), 1, "0.0"},
        {std::numeric_limits<double>::infinity(), 2, "0.00"},
        {-std::numeric_limits<double>::infinity(), 0, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixedNumber(c.value, c.decimals), QLatin1String(c.text)) << c.value;
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_ALL, savedLocale.c_str());
}

TEST(JsonText, RectWritesMillimetreTextsUnderTheMicrometreKeys)
{
    // Values are divided by 1000 and written without trailing zeros: 123456 gives 123.456 and
    // 800000 gives 800.
    PlacedMold copy{3, 123456, -1500, 1200500, 800000, true, true};
    EXPECT_EQ(BuildRectJson(copy), QStringLiteral("{\"moldIndex\":3,\"xUm\":123.456,\"yUm\":-1.5,"
                                                  "\"wUm\":1200.5,\"hUm\":800,\"rot90\":true}"));
    copy = PlacedMold{0, 0, 0, 0, 0, false, false};
    EXPECT_EQ(BuildRectJson(copy), QStringLiteral("{\"moldIndex\":0,\"xUm\":0,\"yUm\":0,\"wUm\":0,"
                                                  "\"hUm\":0,\"rot90\":false}"));
}

// Each layout is the form a stored file or record already has: compact records, spaced bundle
// entries, and the indented bundle files and setting.json, whose empty lists keep their line break.
TEST(JsonText, BuiltObjectsAndArraysKeepTheirLayout)
{
    // AddString quotes and escapes its value, whereas Add inserts ready JSON text as it is. The
    // inner array therefore stays compact even inside an indented object. At depth 1 the members
    // are indented by four spaces and the closing brace by two.
    const auto sample = [](JsonLayout layout, std::int32_t depth) {
        return JsonObjectText(layout, depth)
            .AddString("name", QStringLiteral("a\"b"))
            .Add("count", std::int64_t{-3})
            .AddBool("on", false)
            .Add("list", JsonArrayText().Add(QStringLiteral("1")).Add(QStringLiteral("{}")).Text())
            .Text();
    };
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {sample(JsonLayout::Compact, 0),
         QStringLiteral(R"({"name":"a\"b","count":-3,"on":false,"list":[1,{}]})")},
        {sample(JsonLayout::Spaced, 0),
         QStringLiteral(R"({"name": "a\"b", "count": -3, "on": false, "list": [1,{}]})")},
        {sample(JsonLayout::Indented, 1),
         QStringLiteral("{\n    \"name\": \"a\\\"b\",\n    \"count\": -3,\n    \"on\": false,\n"
                        "    \"list\": [1,{}]\n  }")},
        {JsonObjectText().Text(), QStringLiteral("{}")},
        {JsonArrayText(JsonLayout::Spaced).Text(), QStringLiteral("[]")},
        {JsonArrayText(JsonLayout::Indented, 1).Text(), QStringLiteral("[\n  ]")},
        {JsonArrayText(JsonLayout::Indented).Add(QStringLiteral("true")).Text(),
         QStringLiteral("[\n  true\n]")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(JsonText, ShortestNumbersReadBackAndNonFiniteIsNull)
{
    // The shortest text that reads back as the same double is used, so -2.0 loses its decimals and
    // 1e21 takes an exponent. Non-finite values become null here, unlike the zeros of
    // FormatFixedNumber.
    EXPECT_EQ(ShortestNumberText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(ShortestNumberText(1e21), QStringLiteral("1e+21"));
    EXPECT_EQ(ShortestNumberText(-2.0), QStringLiteral("-2"));
    EXPECT_EQ(ShortestNumberText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("null"));
    EXPECT_EQ(ShortestNumberText(-std::numeric_limits<double>::infinity()), QStringLiteral("null"));
}
