/*
 * Pins the conversions between a Length, which counts whole micrometres, and its other forms:
 * decimal text in millimetres or inches, and floating-point numbers. Most tests walk a table and
 * preset the output with a marker value, so that a refused input can be seen to leave it
 * unchanged. Round trips feed formatted text back to the parser. A fixture repeats them while the
 * global locales use a decimal comma, since the text must have a point whatever the locale.
 */
#include "model/Length.h"
#include "model/LengthNumber.h"
#include "tests/model/QtPrint.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

// One formatting row. The decimals count applies to inches only, because three places already show
// a micrometre exactly; trim drops trailing zeros and a point left bare.
struct FormatCase {
    Length value;
    LengthUnit unit;
    std::uint32_t decimals;
    bool trim;
    const char* expected;
};

constexpr LengthUnit mm = LengthUnit::Millimetre;
constexpr LengthUnit in = LengthUnit::Inch;

TEST(FormatLengthText, Table)
{
    // 150000 / 25400 = 5.905511..., which five places cut to 5.90551. With two places 25399 is
    // 0.99996 inch and carries to 1.00. Inches allow at most 12 places, and 13 gives an empty
    // text. The smallest Length has a magnitude one above the largest, so it cannot simply be
    // negated before its digits are taken.
    const FormatCase cases[] = {
        {1234567, mm, 5, true, "1234.567"},
        {1500, mm, 5, true, "1.5"},
        {150000, mm, 5, true, "150"},
        {0, mm, 5, true, "0"},
        {0, in, 5, true, "0"},
        {-1, mm, 5, true, "-0.001"},
        {-499, mm, 5, true, "-0.499"},
        {25400, in, 5, true, "1"},
        {12700, in, 5, true, "0.5"},
        {1, in, 5, true, "0.00004"},
        {150000, in, 5, true, "5.90551"},
        {1500, mm, 5, false, "1.500"},
        {25400, in, 5, false, "1.00000"},
        // Rounding carry into the whole part.
        {25399, in, 2, true, "1"},
        {25399, in, 2, false, "1.00"},
        // Rounds to zero: no minus sign.
        {-100, in, 2, true, "0"},
        {-100, in, 2, false, "0.00"},
        {-1, in, 4, true, "0"},
        // Half rounds up on the magnitude.
        {12700, in, 0, true, "1"},
        {12699, in, 0, true, "0"},
        {-12700, in, 0, true, "-1"},
        // Millimetres ignore the decimals argument.
        {1234567, mm, 0, true, "1234.567"},
        {1234567, mm, 12, false, "1234.567"},
        {1234567, mm, 13, true, "1234.567"},
        {1, in, 12, false, "0.000039370079"},
        {1, in, 13, true, ""},
        {std::numeric_limits<Length>::max(), mm, 5, true, "9223372036854775.807"},
        {std::numeric_limits<Length>::min(), mm, 5, true, "-9223372036854775.808"},
        {std::numeric_limits<Length>::min(), in, 5, true, "-363124883340739.20504"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatLengthText(c.value, c.unit, c.decimals, c.trim), QString::fromLatin1(c.expected))
            << c.value << " unit " << int(c.unit) << " decimals " << c.decimals << " trim " << c.trim;
    }
}

// One accepted text with the micrometres it stands for; the text is UTF-16 so that non-ASCII white
// space can be written.
struct ParseCase {
    const char16_t* text;
    LengthUnit unit;
    Length expected;
};

TEST(TrimmedDecimalText, DropsOnlyTheFractionsTrailingZeros)
{
    // Zeros are dropped only after a point, so "100" stays whole, while the point itself goes once
    // nothing follows it, as in "7.". This works on the text alone, so "-0.000" keeps its minus
    // sign.
    const std::pair<const char*, const char*> cases[] = {
        {"12.500", "12.5"}, {"3.000", "3"},     {"0.0", "0"},       {"-0.000", "-0"}, {"100", "100"},
        {"1000", "1000"},   {"10.01", "10.01"}, {"0.0400", "0.04"}, {"", ""},         {"7.", "7"},
    };
    for (const auto& [text, trimmed] : cases)
        EXPECT_EQ(TrimmedDecimalText(QString::fromLatin1(text)), QString::fromLatin1(trimmed)) << text;
}

TEST(ParseLengthText, AcceptedTable)
{
    // Text is rounded to the nearest micrometre, halves away from zero: 0.00002 inch is 0.508
    // micrometres and becomes 1, while 0.00001 inch is 0.254 and becomes 0. The largest whole inch
    // count, 363124883340739, gives 9223372036854770600; one inch more would exceed the largest
    // Length, 9223372036854775807.
    const ParseCase cases[] = {
        {u"1.5", mm, 1500},
        {u" 12 ", mm, 12000},
        {u"1.", mm, 1000},
        {u".5", mm, 500},
        {u"0.0005", mm, 1},
        {u"0.0004", mm, 0},
        {u"-0.0005", mm, -1},
        {u"-0.0004", mm, 0},
        {u"1.5", in, 38100},
        {u"0.00002", in, 1},
        {u"0.00001", in, 0},
        {u"0.123456789012", mm, 123},
        {u"+7", mm, 7000},
        {u"-0", mm, 0},
        {u"9223372036854775", mm, 9223372036854775000},
        {u"363124883340739", in, 363124883340739 * 25400},
        {u"\t\n\v\f\r 3 \u00a0\u2003", mm, 3000},  // every QChar::isSpace character is white space
        {u"007.250", mm, 7250},
    };
    for (const ParseCase& c : cases) {
        Length value = -42;
        // A preset error text shows whether success writes to it.
        QString error = QStringLiteral("kept");
        const QString text = QString::fromUtf16(c.text);
        EXPECT_TRUE(ParseLengthText(text, c.unit, value, &error)) << text.toStdString();
        EXPECT_EQ(value, c.expected) << text.toStdString();
        EXPECT_EQ(error, QStringLiteral("kept")) << "success must not touch the error text";
    }
}

TEST(ParseLengthText, RefusedTableKeepsValue)
{
    // One refused text with the exact message expected.
    struct Refused {
        const char16_t* text;
        LengthUnit unit;
        const char* message;
    };
    // 9223372036854776 mm would be 9223372036854776000 micrometres, just past the largest Length.
    // White space is skipped at the ends only, so "1 2" and "- 1" are refused.
    const Refused cases[] = {
        {u"", mm, "length is empty"},
        {u"   ", mm, "length is empty"},
        {u"-", mm, "length has no digits"},
        {u"+", in, "length has no digits"},
        {u".", mm, "length has no digits"},
        {u"-.", mm, "length has no digits"},
        {u"1e3", mm, "length must be a plain decimal"},
        {u"1,5", mm, "length must be a plain decimal"},
        {u"1 2", mm, "length must be a plain decimal"},
        {u"--1", mm, "length must be a plain decimal"},
        {u"- 1", mm, "length must be a plain decimal"},
        {u"1..2", mm, "length must be a plain decimal"},
        {u"1.2.", mm, "length must be a plain decimal"},
        {u"\u0661", mm, "length must be a plain decimal"},  // Arabic-Indic one is not an ASCII digit
        {u"0.1234567890123", mm, "length has more than 12 decimal places"},
        {u"9223372036854776", mm, "length is too large"},
        {u"363124883340740", in, "length is too large"},
        {u"99999999999999999999", mm, "length is too large"},
        // The first fault met while walking decides.
        {u"1.1234567890123x", mm, "length has more than 12 decimal places"},
        {u"1x.1234567890123", mm, "length must be a plain decimal"},
    };
    for (const Refused& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        Length value = 777;
        QString error;
        EXPECT_FALSE(ParseLengthText(text, c.unit, value, &error)) << text.toStdString();
        EXPECT_EQ(value, 777) << text.toStdString();
        EXPECT_EQ(error, QString::fromLatin1(c.message)) << text.toStdString();
        // Without an error text the call still fails quietly.
        EXPECT_FALSE(ParseLengthText(text, c.unit, value));
        EXPECT_EQ(value, 777);
    }
}

TEST(ParseLengthText, RoundTripAtCallerDecimals)
{
    // Five inch places are steps of 0.254 micrometres, so formatting is off by at most 0.127, and
    // rounding back to whole micrometres recovers the value.
    const Length values[] = {0, 1, -1, 499, 500, 12700, 25399, 123456789, -987654321, 92233720368547};
    for (const Length v : values) {
        for (const LengthUnit unit : {mm, in}) {
            const QString text = FormatLengthText(v, unit, 5, true);
            Length back = 0;
            ASSERT_TRUE(ParseLengthText(text, unit, back)) << text.toStdString();
            EXPECT_EQ(back, v) << text.toStdString();
        }
    }
}

TEST(ParseLengthText, InchRoundTripEndsNearTheParserBound)
{
    // Inch text at 5 decimals reads back only up to about 9.2e13 micrometres: beyond that its
    // digits pass the parser's bound, and the parser says so instead of wrapping.
    const Length inside = 92233720368547;
    // At the inner value the text is 3631248833.40736, and its digits without the point, times
    // 25400, come to about 9.22337e18, just within a 64-bit integer. At this outer value
    // 393700787401575 x 25400 is about 1e19 and no longer fits, although the length itself would.
    const Length beyond = 100000000000000;
    Length back = 0;
    EXPECT_TRUE(ParseLengthText(FormatLengthText(inside, in), in, back));
    EXPECT_EQ(back, inside);
    QString error;
    back = 5;
    EXPECT_EQ(FormatLengthText(beyond, in), QStringLiteral("3937007874.01575"));
    EXPECT_FALSE(ParseLengthText(FormatLengthText(beyond, in), in, back, &error));
    EXPECT_EQ(error, QStringLiteral("length is too large"));
    EXPECT_EQ(back, 5);
    // Millimetre text reaches a hundred times further (about 9.2e15 micrometres).
    EXPECT_TRUE(ParseLengthText(FormatLengthText(beyond, mm), mm, back));
    EXPECT_EQ(back, beyond);
    // 1 stands for inches; the other value tried here, 2, reads as millimetres.
    EXPECT_EQ(LengthUnitFromValue(1), in);
    EXPECT_EQ(LengthUnitFromValue(2), mm);
}

TEST(ParseNumberText, WholeTextOnly)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Unlike a length text, a number may have an exponent but no white space around it. 1e400 is
    // well formed but exceeds the range of a double, so it is refused too.
    const Case cases[] = {
        {"1.5", true, 1.5},   {"-2e3", true, -2000.0}, {"+.25", true, 0.25}, {"7", true, 7.0},
        {"1E-2", true, 0.01}, {"", false, 0},          {" 1.5", false, 0},   {"1.5 ", false, 0},
        {"1,5", false, 0},    {"abc", false, 0},       {"1.5x", false, 0},   {"1e", false, 0},
        {"1e400", false, 0},  {"-", false, 0},         {".", false, 0},
    };
    for (const Case& c : cases) {
        double value = -99.0;
        EXPECT_EQ(ParseNumberText(QString::fromLatin1(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -99.0) << c.text;
    }
}

// A comma decimal point, as a German locale has it, without needing the locale installed.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Each character in a grouping string is a count by its numeric value, so this is the
    // character with value 3, not the digit '3'.
    std::string do_grouping() const override { return "\3"; }
};
// The same punctuation for wide streams, which look up a separate facet.
struct WideCommaPunct : std::numpunct<wchar_t> {
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Puts the C and the C++ global locale into German form for one test and restores both afterwards.
// The C side needs an installed or freshly generated locale and may fail; the C++ side then still
// has the comma facets above, so the test can run anywhere.
class GermanLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With a null name setlocale only reports the current setting. The result is copied
        // because later calls may overwrite the buffer it points to.
        savedC_ = std::setlocale(LC_ALL, nullptr);
        const char* name = SetGermanCLocale();
        if (!name) {
            // Not installed: build it into a temporary folder (the "locales" sources ship with Debian).
            name = GenerateGermanLocale();
        }
        cLocaleSet_ = name != nullptr;
        // The locale owns the two facets and deletes them with its last copy, so there is no
        // delete here.
        std::locale german(std::locale(std::locale::classic(), new CommaPunct), new WideCommaPunct);
        // Only an installed locale for the C++ side: glibc's newlocale keeps a LOCPATH copy for good.
        if (name && !localeDir_) {
            // The constructor throws when the C++ library does not know the name; the locale built
            // from the facets then stays in use.
            try {
                german = std::locale(name);
            } catch (const std::runtime_error&) {}
        }
        // Returns the previous global locale for TearDown. Installing a locale without a name, as
        // the one built from facets is, does not set the C locale, which is why that was done
        // separately above.
        savedCpp_ = std::locale::global(german);
    }
    void TearDown() override
    {
        // The C++ locale goes back first: installing a named one also sets the C locale, which the
        // next call must have the last word on.
        std::locale::global(savedCpp_);
        std::setlocale(LC_ALL, savedC_.c_str());
        // A folder exists only when generation was tried, the one path that may have set the
        // variable.
        if (localeDir_)
            unsetenv("LOCPATH");
    }

    // Tries the usual spellings in turn, since systems differ in how they name the locale. The
    // first that setlocale accepts is now active, and its name is returned; null means none is
    // installed.
    static const char* SetGermanCLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name))
                return name;
        }
        return nullptr;
    }

    // Compiles the locale into a temporary folder and points LOCPATH at it. The variable must be
    // set before setlocale, which looks there for the files. Null is returned if the folder, the
    // tool or the final switch fails.
    const char* GenerateGermanLocale()
    {
        localeDir_ = std::make_unique<QTemporaryDir>();
        if (!localeDir_->isValid())
            return nullptr;
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), localeDir_->filePath(QStringLiteral("de_DE.UTF-8"))});
        // Also false when the tool could not be started. Its exit code is not read; whether
        // setlocale accepts the result decides.
        if (!localedef.waitForFinished(120000))
            return nullptr;
        setenv("LOCPATH", localeDir_->path().toLocal8Bit().constData(), 1);
        return std::setlocale(LC_ALL, "de_DE.UTF-8") ? "de_DE.UTF-8" : nullptr;
    }

    std::string savedC_;
    std::locale savedCpp_;
    // True once the C library has a German locale; if false, the checks of snprintf and strtod are
    // left out.
    bool cLocaleSet_ = false;
    // Held as a member because QTemporaryDir deletes its folder when destroyed, and the locale
    // files are needed until the test is over. It also marks that generation was tried.
    std::unique_ptr<QTemporaryDir> localeDir_;
};

TEST_F(GermanLocale, NumberAndLengthRoundTripUnchanged)
{
    // The global stream locale really is German-shaped here, and so is the C library's.
    std::ostringstream probe;
    // A stream takes the global locale at construction, so this one, made after SetUp, shows the
    // switch worked. Without this the round trips below could pass under a plain locale and prove
    // nothing.
    probe << 1.5;
    EXPECT_EQ(probe.str(), "1,5");
    if (cLocaleSet_) {
        char buffer[16] = {};
        std::snprintf(buffer, sizeof buffer, "%g", 1.5);
        EXPECT_STREQ(buffer, "1,5");
        EXPECT_EQ(std::strtod("1,5", nullptr), 1.5);
    }

    double value = 0.0;
    EXPECT_TRUE(ParseNumberText(QStringLiteral("1234.5"), value));
    EXPECT_EQ(value, 1234.5);
    // "1234,5" is how the active locale writes the number, yet only the point is accepted.
    EXPECT_FALSE(ParseNumberText(QStringLiteral("1234,5"), value));
    EXPECT_TRUE(ParseNumberText(QStringLiteral("-2e3"), value));
    EXPECT_EQ(value, -2000.0);

    const Length lengths[] = {1234567, -1, 150000, 25399};
    for (const Length v : lengths) {
        for (const LengthUnit unit : {mm, in}) {
            const QString text = FormatLengthText(v, unit, 5, true);
            EXPECT_FALSE(text.contains(QLatin1Char(','))) << text.toStdString();
            Length back = 0;
            ASSERT_TRUE(ParseLengthText(text, unit, back));
            EXPECT_EQ(back, v);
        }
    }
    EXPECT_EQ(FormatLengthText(1234567, mm), QStringLiteral("1234.567"));
    if (!cLocaleSet_)
        std::cout << "[ note ] no de_DE C locale (not installed, localedef failed); the C++ global locale "
                     "carried the test\n";
}

}  // namespace

TEST(RoundToWholeMillimetres, HalvesAwayFromZeroWithoutOverflow)
{
    // 2599.5 mm goes up to 2600 and -0.5 mm to -1. At the ends of the range, adding 500 before
    // dividing by 1000 would overflow, so the extremes check that rounding is done another way.
    const struct {
        Length value;
        std::int64_t expected;
    } cases[] = {
        {2599500, 2600},
        {2599499, 2599},
        {0, 0},
        {499, 0},
        {500, 1},
        {-500, -1},
        {-499, 0},
        {-2599500, -2600},
        {std::numeric_limits<Length>::max(), 9223372036854776},
        {std::numeric_limits<Length>::min(), -9223372036854776},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToWholeMillimetres(c.value), c.expected) << c.value;
    // Evaluated by the compiler, so the conversion must stay constexpr.
    static_assert(LengthToMillimetres(2500) == 2.5);
}

TEST(RealToLength, EachOutOfRangePolicy)
{
    constexpr Length kMax = std::numeric_limits<Length>::max();
    constexpr Length kMin = std::numeric_limits<Length>::min();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        double micrometres;
        Length zero;
        Length clamp;
        bool fits;
    };
    // The accepted range ends below 9.2e18 in magnitude, a little short of what a Length can hold.
    // Doubles of that size are 1024 apart, so 9.2e18 - 1024 is the last one that fits. Out of
    // range, one policy gives 0 and the other the nearest end of the Length range; NaN has no
    // nearest end and gives 0 under both.
    const Case cases[] = {
        {1234.5, 1235, 1235, true},
        {-0.5, -1, -1, true},
        {-1234.4999, -1234, -1234, true},
        {6.0e15, 6000000000000000, 6000000000000000, true},
        {1e30, 0, kMax, false},
        {-1e30, 0, kMin, false},
        {9.2e18 - 1024.0, 9199999999999998976, 9199999999999998976, true},
        {9.2e18, 0, kMax, false},
        {-9.2e18, 0, kMin, false},
        {inf, 0, kMax, false},
        {-inf, 0, kMin, false},
        {nan, 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundMicrometres(c.micrometres, OutOfRange::Zero), c.zero) << c.micrometres;
        EXPECT_EQ(RoundMicrometres(c.micrometres, OutOfRange::Clamp), c.clamp) << c.micrometres;
        Length value = 77;
        EXPECT_EQ(TryRoundMicrometres(c.micrometres, value), c.fits) << c.micrometres;
        // When the value fits, the policies agree, so the zero column serves as the expected
        // result; otherwise the 77 must remain.
        EXPECT_EQ(value, c.fits ? c.zero : 77) << c.micrometres;
    }
    EXPECT_EQ(RoundMillimetres(1.2345, OutOfRange::Zero), 1235);
    EXPECT_EQ(RoundMillimetres(1e300, OutOfRange::Clamp), kMax);
    // Flooring goes towards minus infinity and follows the same out-of-range policies as rounding.
    EXPECT_EQ(FloorMicrometres(-0.5, OutOfRange::Zero), -1);
    EXPECT_EQ(FloorMicrometres(1e19, OutOfRange::Clamp), kMax);
    EXPECT_EQ(FloorMicrometres(nan, OutOfRange::Clamp), 0);
}

TEST(LengthFromMillimetreNumber, RoundsJsonNumbersHalfAwayFromZero)
{
    struct Case {
        double millimetres;
        bool ok;
        Length expected;
    };
    // The number is scaled by 1000 and rounded, with no limit on decimal places as there is for
    // text: 885.1752209732256 becomes 885175.22... and then 885175. 1e15 mm is 1e18 micrometres
    // and fits; 1e16 mm would be 1e19, above the largest Length of about 9.22e18.
    const Case cases[] = {
        {12.5, true, 12500},
        {885.1752209732256, true, 885175},  // a computed double with 13 decimals
        {-885.1752209732256, true, -885175},
        {0.0005, true, 1},  // exactly half a micrometre
        {-0.0005, true, -1},
        {0.00049999, true, 0},
        {1e-7, true, 0},
        {1.5e3, true, 1500000},
        {2.0004999e2, true, 200050},
        {1e15, true, 1000000000000000000},
        {1e16, false, 0},  // micrometres past the range of a Length
        {-1e300, false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
    };
    for (const Case& c : cases) {
        Length value = -42;
        EXPECT_EQ(LengthFromMillimetreNumber(c.millimetres, value), c.ok) << c.millimetres;
        // A refused number must leave the preset -42 in place.
        EXPECT_EQ(value, c.ok ? c.expected : -42) << c.millimetres;
    }
}
