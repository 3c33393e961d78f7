/*
 * Builds JSON as text, piece by piece. Scalar helpers turn values into JSON tokens, and the object
 * and array builders collect finished tokens in the order they were added, joining them only when
 * Text is called. A nested container is therefore built first and its text added to the parent as
 * a value. Nothing checks that an added value is valid JSON.
 */
#include "model/JsonText.h"

#include "model/Length.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Open, the items, close, in the layout's separators.
QString JoinJson(QChar open, const QStringList& items, QChar close, JsonLayout layout, std::int32_t depth)
{
    switch (layout) {
    case JsonLayout::Compact: return open + items.join(u',') + close;
    case JsonLayout::Spaced: return open + items.join(QStringLiteral(", ")) + close;
    case JsonLayout::Indented: break;
    }
    // Depth indents the items and the closing bracket, not the opening one, which follows a key or
    // the parent's indentation. At depth 1 items start at column 4 and the bracket closes at
    // column 2. A child's text is inserted unchanged, so it needs a depth one above its parent's.
    const QString outer(2 * std::max(depth, 0), u' ');
    const QString inner = outer + QStringLiteral("  ");
    QString text = open + u'\n';
    for (qsizetype i = 0; i < items.size(); ++i)
        text += inner + items[i] + (i + 1 < items.size() ? QStringLiteral(",\n") : QStringLiteral("\n"));
    return text + outer + close;
}

}  // namespace

QString QuoteJsonString(const QString& text, JsonNonAscii nonAscii)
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
            } else if (c > 127 && nonAscii == JsonNonAscii::Question) {
                // Replaced per UTF-16 unit, so a character stored as a surrogate pair becomes two
                // question marks.
                out += u'?';
            } else {
                out += unit;
            }
        }
    }
    out += u'"';
    return out;
}

QString JsonBoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString ShortestNumberText(double value)
{
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value))
        return QStringLiteral("null");
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back to the same
    // double, so 0.1 stays "0.1". It also ignores the locale, so the decimal separator is always a
    // point.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return QStringLiteral("null");
    return QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));
}

QString FormatFixedNumber(double value, std::int32_t decimals)
{
    if (decimals < 0)
        decimals = 0;
    // A non-finite value is written as zero with the requested decimals, such as "0.000" for 3, so
    // the output stays a number.
    if (!std::isfinite(value))
        value = 0.0;
    // Exact decimal expansion of the double, rounded as the C library's %f does. The largest double
    // has 309 integer digits.
    std::string buffer(320 + static_cast<std::size_t>(decimals), '\0');
    // Exact ties round to even: 2.5 with 0 decimals gives "2".
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

QString BuildRectJson(const PlacedMold& copy)
{
    // Despite the Um in the keys the lengths are written as millimetre text, the unit
    // JsonGetLengthUm reads.
    return QStringLiteral(
               "{\"moldIndex\":%1,\"xUm\":%2,\"yUm\":%3,\"wUm\":%4,"
               "\"hUm\":%5,\"rot90\":%6}")
        .arg(copy.moldIndex)
        .arg(MillimetreText(copy.x), MillimetreText(copy.y), MillimetreText(copy.width),
             MillimetreText(copy.depth), JsonBoolText(copy.rotated));
}

JsonObjectText::JsonObjectText(JsonLayout layout, std::int32_t depth) : layout_(layout), depth_(depth) {}

JsonObjectText& JsonObjectText::Add(const char* key, const QString& valueJson)
{
    const QString separator = layout_ == JsonLayout::Compact ? QStringLiteral(":") : QStringLiteral(": ");
    // The value goes in as it is; plain text must come through AddString to be quoted. Repeated
    // keys are not merged, so both members would appear.
    members_ << QuoteJsonString(QString::fromLatin1(key)) + separator + valueJson;
    return *this;
}

JsonObjectText& JsonObjectText::AddString(const char* key, const QString& text)
{
    return Add(key, QuoteJsonString(text));
}

JsonObjectText& JsonObjectText::AddBool(const char* key, bool value)
{
    return Add(key, JsonBoolText(value));
}

QString JsonObjectText::Text() const
{
    // Leaves the members in place, so more can be added and Text called again.
    return JoinJson(u'{', members_, u'}', layout_, depth_);
}

JsonArrayText::JsonArrayText(JsonLayout layout, std::int32_t depth) : layout_(layout), depth_(depth) {}

JsonArrayText& JsonArrayText::Add(const QString& valueJson)
{
    // Takes finished JSON too: a string element must already be quoted with QuoteJsonString.
    elements_ << valueJson;
    return *this;
}

QString JsonArrayText::Text() const
{
    return JoinJson(u'[', elements_, u']', layout_, depth_);
}
