#pragma once

#include <QString>

#include <cstdint>

// Every length and position is a whole number of micrometres.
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

// The display unit of the settings flag qUseInches.
constexpr LengthUnit LengthUnitFromFlag(bool useInches)
{
    return useInches ? LengthUnit::Inch : LengthUnit::Millimetre;
}

// Real millimetres of a length, for drawing and geometry in millimetres.
constexpr double LengthToMillimetres(Length value)
{
    return static_cast<double>(value) / static_cast<double>(kMicrometresPerMillimetre);
}

// The nearest whole number of millimetres, halves away from zero; exact for every value.
constexpr std::int64_t RoundToWholeMillimetres(Length value)
{
    std::int64_t whole = value / kMicrometresPerMillimetre;
    const std::int64_t rest = value % kMicrometresPerMillimetre;
    if (rest >= kMicrometresPerMillimetre / 2) ++whole;
    if (rest <= -kMicrometresPerMillimetre / 2) --whole;
    return whole;
}

// The number only, no unit suffix. Millimetres always use 3 decimals; inches the given
// decimals (more than 12 give the empty text). Rounds half up on the magnitude; a value
// that rounds to zero has no minus sign.
QString FormatLengthText(Length value, LengthUnit unit, std::uint32_t decimals = 5, bool trimZeros = true);

// A plain decimal in the given unit to whole micrometres (half up on the magnitude).
// On failure value is untouched and *error (when given) receives the message; on success
// the error text is left as it was.
bool ParseLengthText(const QString& text, LengthUnit unit, Length& value, QString* error = nullptr);

// True only when the whole text is one number (classic-locale formatted extraction,
// no leading white space skipped, nothing may follow).
bool ParseNumberText(const QString& text, double& value);
