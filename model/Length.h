#pragma once
// Every length and position is a whole number of micrometres; every conversion to and from
// other units and real numbers is here.

#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>

using Length = std::int64_t;

enum class LengthUnit : std::uint8_t {
    Millimetre = 0,
    Inch = 1,
};

inline constexpr Length kMicrometresPerMillimetre = 1000;
inline constexpr Length kMicrometresPerInch = 25400;

// A stored unit number: 1 is inches, any other value millimetres.
constexpr LengthUnit LengthUnitFromValue(int value)
{
    return value == 1 ? LengthUnit::Inch : LengthUnit::Millimetre;
}

// Micrometres in one unit.
constexpr Length MicrometresPerUnit(LengthUnit unit)
{
    return unit == LengthUnit::Inch ? kMicrometresPerInch : kMicrometresPerMillimetre;
}

// The unit's symbol as labels show it after a number.
inline QString LengthUnitSymbol(LengthUnit unit)
{
    return unit == LengthUnit::Inch ? QStringLiteral("in") : QStringLiteral("mm");
}

// Real millimetres of a length, for drawing and geometry in millimetres.
constexpr double LengthToMillimetres(Length value)
{
    return static_cast<double>(value) / static_cast<double>(kMicrometresPerMillimetre);
}

// A real number of micrometres in millimetres, and back, for geometry between whole micrometres.
constexpr double MicrometresToMillimetres(double micrometres)
{
    return micrometres / static_cast<double>(kMicrometresPerMillimetre);
}
constexpr double MillimetresToMicrometres(double millimetres)
{
    return millimetres * static_cast<double>(kMicrometresPerMillimetre);
}

// Real centimetres of a length, and millimetres of real centimetres, as the product sheet's size
// cells hold them. Taken through millimetres, as the sheet's values have always been.
constexpr double LengthToCentimetres(Length value)
{
    return LengthToMillimetres(value) / 10.0;
}
constexpr double CentimetresToMillimetres(double centimetres)
{
    return centimetres * 10.0;
}

// Inches of a real number of millimetres, for texts in inches.
constexpr double MillimetresToInches(double millimetres)
{
    return millimetres / 25.4;
}

// A real number of micrometres, or a length, as a number of the given unit (a number box's value).
constexpr double MicrometresInUnit(double micrometres, LengthUnit unit)
{
    return micrometres / static_cast<double>(MicrometresPerUnit(unit));
}
constexpr double LengthInUnit(Length value, LengthUnit unit)
{
    return MicrometresInUnit(static_cast<double>(value), unit);
}

// A factor times a length, in millimetres, with the product taken before the division (the
// order weighted sums have always used, so their results stay the same to the last bit).
constexpr double ScaledLengthToMillimetres(double factor, Length value)
{
    return factor * static_cast<double>(value) / static_cast<double>(kMicrometresPerMillimetre);
}

// Millimetres of a length in single precision, for screen geometry.
constexpr float LengthToMillimetresFloat(Length value)
{
    return static_cast<float>(value) / static_cast<float>(kMicrometresPerMillimetre);
}

// What turning a real number into a Length does with a number that has none: not a number,
// infinite, or of magnitude 9.2e18 micrometres or more (just inside the int64 range, so that
// no rounding can leave it). The third policy, refusing, is the Try... form of each
// conversion: it returns false and leaves the value untouched.
enum class OutOfRange : std::uint8_t {
    Zero,  // gives 0
    Clamp,  // gives the nearest end of the range; not a number gives 0
};

namespace length_detail {
inline constexpr double kRangeEnd = 9.2e18;

constexpr bool InRange(double micrometres)
{
    return micrometres > -kRangeEnd && micrometres < kRangeEnd;  // false for not a number
}

inline Length OutOfRangeValue(double micrometres, OutOfRange policy)
{
    if (policy == OutOfRange::Zero || std::isnan(micrometres))
        return 0;
    return micrometres > 0.0 ? std::numeric_limits<Length>::max() : std::numeric_limits<Length>::min();
}
}  // namespace length_detail

// Whole micrometres of a real number of micrometres, halves away from zero. In the usual range
// it avoids the library call (the fraction v - trunc(v) is exact there); the result is the same.
inline Length RoundMicrometres(double micrometres, OutOfRange policy)
{
    if (std::fabs(micrometres) < 4.0e15) {
        const Length whole = static_cast<Length>(micrometres);
        const double fraction = micrometres - static_cast<double>(whole);
        return fraction >= 0.5 ? whole + 1 : (fraction <= -0.5 ? whole - 1 : whole);
    }
    if (!length_detail::InRange(micrometres))
        return length_detail::OutOfRangeValue(micrometres, policy);
    return static_cast<Length>(std::llround(micrometres));
}

// Refusing form of RoundMicrometres.
inline bool TryRoundMicrometres(double micrometres, Length& value)
{
    if (!length_detail::InRange(micrometres))
        return false;
    value = RoundMicrometres(micrometres, OutOfRange::Zero);
    return true;
}

// Whole micrometres of a real number of millimetres (millimetres x 1000, then rounded as above).
inline Length RoundMillimetres(double millimetres, OutOfRange policy)
{
    return RoundMicrometres(MillimetresToMicrometres(millimetres), policy);
}

// Refusing form of RoundMillimetres.
inline bool TryRoundMillimetres(double millimetres, Length& value)
{
    return TryRoundMicrometres(MillimetresToMicrometres(millimetres), value);
}

// The whole micrometres at or below a real number of micrometres.
inline Length FloorMicrometres(double micrometres, OutOfRange policy)
{
    const double whole = std::floor(micrometres);
    if (!length_detail::InRange(whole))
        return length_detail::OutOfRangeValue(whole, policy);
    return static_cast<Length>(whole);
}

// The whole micrometres at or below a real number of millimetres (millimetres x 1000, then as above).
inline Length FloorMillimetres(double millimetres, OutOfRange policy)
{
    return FloorMicrometres(MillimetresToMicrometres(millimetres), policy);
}

// The nearest whole number of millimetres, halves away from zero; exact for every value.
constexpr std::int64_t RoundToWholeMillimetres(Length value)
{
    std::int64_t whole = value / kMicrometresPerMillimetre;
    const std::int64_t rest = value % kMicrometresPerMillimetre;
    if (rest >= kMicrometresPerMillimetre / 2)
        ++whole;
    if (rest <= -kMicrometresPerMillimetre / 2)
        --whole;
    return whole;
}

// The number only, no unit suffix. Millimetres always use 3 decimals; inches the given
// decimals (more than 12 give the empty text). Rounds half up on the magnitude; a value
// that rounds to zero has no minus sign.
QString FormatLengthText(Length value, LengthUnit unit, std::uint32_t decimals = 5, bool trimZeros = true);
// Millimetres as files and logs carry them: at most three decimals, no trailing zeros.
inline QString MillimetreText(Length value)
{
    return FormatLengthText(value, LengthUnit::Millimetre);
}
// Centimetres as size texts carry them: at most four decimals, no trailing zeros; a length below
// a micrometre is 0.
QString CentimetreText(Length value);
// Metres as size texts carry them: exact to the micrometre, no trailing zeros; a length below a
// micrometre is 0.
QString MetreText(Length value);

// A decimal text without the zeros that end its fraction, nor a point left bare: "12.500" ->
// "12.5", "3.000" -> "3". A text without a point stays as it is.
QString TrimmedDecimalText(QString text);

// A plain decimal in the given unit to whole micrometres (half up on the magnitude).
// On failure value is untouched and *error (when given) receives the message; on success
// the error text is left as it was.
bool ParseLengthText(const QString& text, LengthUnit unit, Length& value, QString* error = nullptr);

// True only when the whole text is one number (classic-locale formatted extraction,
// no leading white space skipped, nothing may follow).
bool ParseNumberText(const QString& text, double& value);
