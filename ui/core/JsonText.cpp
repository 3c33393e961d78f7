/*
 * Builds small JSON pieces by hand, as strings, for logged steps. Quoting and number formatting
 * stand on their own and do not depend on the locale, while the rectangle object takes its lengths
 * from FormatLengthText.
 */
#include "ui/core/JsonText.h"

#include "model/Length.h"

#include <charconv>
#include <cmath>
#include <string>

QString QuoteJsonString(const QString& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar unit : text) {
        const char16_t c = unit.unicode();
        switch (c) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case 0x08: out += QStringLiteral("\\b"); break;
        case 0x09: out += QStringLiteral("\\t"); break;
        case 0x0A: out += QStringLiteral("\\n"); break;
        case 0x0C: out += QStringLiteral("\\f"); break;
        case 0x0D: out += QStringLiteral("\\r"); break;
        default:
            if (c < 0x20) {
                out += QStringLiteral("\\u00");
                out += QLatin1Char(kHex[c >> 4]);
                out += QLatin1Char(kHex[c & 0xF]);
            } else {
                out += unit;
            }
        }
    }
    out += u'"';
    return out;
}

QString FormatFixedNumber(double value, std::int32_t decimals)
{
    if (decimals < 0)
        decimals = 0;
    // NaN and infinity have no JSON number form; with two decimals they come out as 0.00.
    if (!std::isfinite(value))
        value = 0.0;
    // Exact decimal expansion of the double, rounded as the C library's %f does. The largest double
    // has 309 integer digits.
    std::string buffer(320 + static_cast<std::size_t>(decimals), '\0');
    // to_chars writes no terminating zero, so the text's length must come from end, not from the
    // buffer's size.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

// The mold's depth is written as hUm. The first arg call fills %1, and the second fills %2 to %6
// together in order, so the argument order must follow the keys.
QString BuildRectJson(const PlacedMold& copy)
{
    const auto mm = [](Length value) { return FormatLengthText(value, LengthUnit::Millimetre, 3, true); };
    return QStringLiteral(
               "{\"moldIndex\":%1,\"xUm\":%2,\"yUm\":%3,\"wUm\":%4,"
               "\"hUm\":%5,\"rot90\":%6}")
        .arg(copy.moldIndex)
        .arg(mm(copy.x), mm(copy.y), mm(copy.width), mm(copy.depth),
             copy.rotated ? QStringLiteral("true") : QStringLiteral("false"));
}
