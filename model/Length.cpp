/*
 * Turns whole micrometres into decimal text and back with integer arithmetic; only CentimetreText
 * and ParseNumberText work on real numbers. The formatters build a text with a fixed number of
 * decimals and let TrimmedDecimalText drop the spare zeros where wanted. The parser gathers all
 * digits in one integer, counts the decimals and scales once at the end. Both directions share the
 * limit of 12 decimals, which keeps the powers of ten within 64 bits.
 */
#include "model/Length.h"

#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace {

constexpr std::uint32_t kMaxDecimals = 12;

// Exact up to 10^19, the largest power of ten that fits; the callers pass at most kMaxDecimals.
std::uint64_t PowerOfTen(std::uint32_t exponent)
{
    std::uint64_t value = 1;
    for (std::uint32_t i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// The constant false lets a parser report and leave in one statement; a null error just drops the
// message.
bool Fail(QString* error, const char* message)
{
    if (error)
        *error = QString::fromLatin1(message);
    return false;
}

}  // namespace

QString FormatLengthText(Length value, LengthUnit unit, std::uint32_t decimals, bool trimZeros)
{
    // Three decimals of a millimetre reach down to one micrometre, so the millimetre text is exact
    // and needs no choice of decimals.
    const bool inches = unit == LengthUnit::Inch;
    if (!inches)
        decimals = 3;
    if (decimals > kMaxDecimals)
        return QString();

    const std::uint64_t scale = PowerOfTen(decimals);
    const std::uint64_t divisor = inches ? 25400u : 1000u;
    // Unsigned negation keeps the most negative value's full magnitude.
    const std::uint64_t magnitude =
        value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);

    std::uint64_t whole = magnitude / divisor;
    const std::uint64_t remainder = magnitude % divisor;
    // remainder < 25400 and scale <= 1e12: the product stays far below 2^64.
    std::uint64_t fraction = (remainder * scale + divisor / 2) / divisor;
    // Rounding can fill the fraction: 25399 in inches at 2 decimals gives 100 hundredths, which
    // must carry to 1.00. With 0 decimals scale is 1, so this carry does all the rounding.
    if (fraction >= scale) {
        whole += 1;
        fraction = 0;
    }

    QString text;
    if (value < 0 && (whole != 0 || fraction != 0))
        text += QLatin1Char('-');
    text += QString::number(whole);
    if (decimals == 0)
        return text;

    text += QLatin1Char('.');
    // The padding keeps the place value: 1050 micrometres must read 1.050 mm, not 1.50.
    text += QString::number(fraction).rightJustified(static_cast<qsizetype>(decimals), QLatin1Char('0'));
    return trimZeros ? TrimmedDecimalText(std::move(text)) : text;
}

QString CentimetreText(Length value)
{
    // One micrometre is 0.0001 cm, so four decimals reach the last digit: 12345 gives 1.2345.
    return TrimmedDecimalText(QString::number(LengthToCentimetres(value < 1 ? 0 : value), 'f', 4));
}

QString MetreText(Length value)
{
    constexpr Length kMicrometresPerMetre = 1000 * kMicrometresPerMillimetre;
    const Length v = value < 1 ? 0 : value;
    return TrimmedDecimalText(QStringLiteral("%1.%2")
                                  .arg(v / kMicrometresPerMetre)
                                  .arg(v % kMicrometresPerMetre, 6, 10, QLatin1Char('0')));
}

QString TrimmedDecimalText(QString text)
{
    if (!text.contains(QLatin1Char('.')))
        return text;
    qsizetype end = text.size();
    // The point stops this loop at the latest, so zeros of the whole part stay: "100.00" becomes
    // "100".
    while (text.at(end - 1) == QLatin1Char('0'))
        --end;
    if (text.at(end - 1) == QLatin1Char('.'))
        --end;
    text.truncate(end);
    return text;
}

bool ParseLengthText(const QString& text, LengthUnit unit, Length& value, QString* error)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).isSpace())
        ++begin;
    while (end > begin && text.at(end - 1).isSpace())
        --end;
    if (begin == end)
        return Fail(error, "length is empty");

    bool negative = false;
    const QChar first = text.at(begin);
    if (first == QLatin1Char('+') || first == QLatin1Char('-')) {
        negative = first == QLatin1Char('-');
        ++begin;
        if (begin == end)
            return Fail(error, "length has no digits");
    }

    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Digits from both sides of the point gather here: 12.5 becomes 125 with decimals at 1.
    std::int64_t accumulator = 0;
    bool pointSeen = false;
    bool digitSeen = false;
    std::uint32_t decimals = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'.') {
            if (pointSeen)
                return Fail(error, "length must be a plain decimal");
            pointSeen = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return Fail(error, "length must be a plain decimal");
        if (pointSeen) {
            if (decimals == kMaxDecimals)
                return Fail(error, "length has more than 12 decimal places");
            ++decimals;
        }
        const std::int64_t digit = c - u'0';
        // Tested before the multiplication because signed overflow is undefined; passing means
        // accumulator * 10 + digit is at most kMax.
        if (accumulator > (kMax - digit) / 10)
            return Fail(error, "length is too large");
        accumulator = accumulator * 10 + digit;
        digitSeen = true;
    }
    // A lone point ends up here, while "5." and ".5" both pass.
    if (!digitSeen)
        return Fail(error, "length has no digits");

    const bool inches = unit == LengthUnit::Inch;
    const std::int64_t factor = inches ? kMicrometresPerInch : kMicrometresPerMillimetre;
    const std::int64_t bound = kMax / factor;  // 9223372036854775 for mm, 363124883340739 for inches
    if (accumulator > bound)
        return Fail(error, "length is too large");

    const std::int64_t product = accumulator * factor;
    const std::int64_t power = static_cast<std::int64_t>(PowerOfTen(decimals));
    std::int64_t result = product / power;
    const std::int64_t remainder = product % power;
    // 0.0005 mm gives 5000 / 10000, and the remainder 5000 meets the half, so the result is 1
    // micrometre. The + 1 matters for a power of 1, where plain halving gives 0 and every whole
    // number would grow by one.
    if (remainder >= (power + 1) / 2)
        result += 1;
    value = negative ? -result : result;
    return true;
}

bool ParseNumberText(const QString& text, double& value)
{
    if (text.isEmpty())
        return false;
    std::wistringstream stream(text.toStdWString());
    // The classic locale keeps the point as the decimal sign whatever the program's global locale
    // is.
    stream.imbue(std::locale::classic());
    stream.unsetf(std::ios_base::skipws);
    double parsed = 0.0;
    stream >> parsed;
    if (stream.fail())
        return false;
    // The extraction must have consumed the whole text.
    if (stream.peek() != std::char_traits<wchar_t>::eof())
        return false;
    value = parsed;
    return true;
}
