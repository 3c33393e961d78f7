/*
 * Reads single values out of JSON text by scanning its bytes, with no parsed tree. FindJsonKey
 * gives the offset where a key's value starts; the Read functions and FindJsonScope go on from
 * there, and numbers pass through ScanJsonNumberText first. A nested object is reached by taking
 * its text from FindJsonScope and using that as the next scope. The readers leave the caller's
 * value alone when the key is absent, so it can hold a default beforehand. Nothing here keeps
 * state between calls, and an offset is valid only for the text it was found in.
 */
#include "app/SettingsJson.h"

#include "model/JsonText.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

bool IsJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What may follow a number or a literal.
bool IsValueEnd(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return true;
    const char c = text[pos];
    return IsJsonSpace(c) || c == ',' || c == '}' || c == ']';
}

std::size_t SkipSpace(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && IsJsonSpace(text[pos]))
        ++pos;
    return pos;
}

// Index just past the closing quote of the string that opens at `open`, or npos.
std::size_t SkipString(std::string_view text, std::size_t open)
{
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::string_view::npos;
}

}  // namespace

// Keys are compared as the raw bytes between the quotes, so a key written with an escape matches
// only if the caller passes the same escape. The first of several equal keys wins. The result can
// equal scope.size() when nothing follows the colon, so check it before indexing.
std::optional<std::size_t> FindJsonKey(std::string_view scope, std::string_view key)
{
    // Walk the text once; a key of this scope is a string at depth 1 followed by ":".
    int depth = 0;
    std::size_t i = 0;
    while (i < scope.size()) {
        const char c = scope[i];
        if (c == '"') {
            const std::size_t end = SkipString(scope, i);
            if (end == std::string_view::npos)
                return std::nullopt;
            // In {"a":1} the string opens at i = 1 and end is 4, so the key is the one byte at
            // index 2 and the value starts at 5. The colon test is what tells a key from a string
            // value.
            if (depth == 1) {
                const std::size_t colon = SkipSpace(scope, end);
                if (colon < scope.size() && scope[colon] == ':' && scope.substr(i + 1, end - i - 2) == key)
                    return SkipSpace(scope, colon + 1);
            }
            i = end;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']') {
            if (--depth <= 0)
                return std::nullopt;  // the scope's own object has ended
        }
        ++i;
    }
    return std::nullopt;
}

// The same walk as FindJsonKey, but it goes on after a match, so a result above 1 shows duplicates
// whose values FindJsonKey does not reach. On an unterminated string it returns the count so far.
// Change both walks together.
std::size_t CountJsonKey(std::string_view scope, std::string_view key)
{
    std::size_t count = 0;
    int depth = 0;
    std::size_t i = 0;
    while (i < scope.size()) {
        const char c = scope[i];
        if (c == '"') {
            const std::size_t end = SkipString(scope, i);
            if (end == std::string_view::npos)
                break;
            if (depth == 1) {
                const std::size_t colon = SkipSpace(scope, end);
                if (colon < scope.size() && scope[colon] == ':' && scope.substr(i + 1, end - i - 2) == key)
                    ++count;
            }
            i = end;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth <= 0)
            break;
        ++i;
    }
    return count;
}

// The readers find no key in the empty result of an absent section, so the caller's values stay as
// they were. A found object is returned as a copy with offsets of its own.
std::string FindJsonScope(std::string_view scope, std::string_view key)
{
    const std::optional<std::size_t> pos = FindJsonKey(scope, key);
    if (!pos)
        return {};
    if (*pos >= scope.size() || scope[*pos] != '{')
        throw SettingsJsonError("json key has wrong value type: " + std::string(key));
    // Only braces are counted, which is enough to match the opening brace; inString and escaped
    // keep a brace within a string from counting.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = *pos; i < scope.size(); ++i) {
        const char c = scope[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                return std::string(scope.substr(*pos, i - *pos + 1));
        }
    }
    throw SettingsJsonError("unterminated json scope");
}

void ReadJsonBool(std::string_view scope, std::string_view key, bool& value)
{
    const std::optional<std::size_t> pos = FindJsonKey(scope, key);
    if (!pos)
        return;
    const std::string_view rest = scope.substr(*pos);
    if (rest.starts_with("true") && IsValueEnd(scope, *pos + 4))
        value = true;
    else if (rest.starts_with("false") && IsValueEnd(scope, *pos + 5))
        value = false;
    else
        throw SettingsJsonError("expected json bool");
}

bool ReadJsonString(std::string_view scope, std::string_view key, QString& value)
{
    const std::optional<std::size_t> pos = FindJsonKey(scope, key);
    if (!pos)
        return false;
    if (*pos >= scope.size() || scope[*pos] != '"')
        throw SettingsJsonError("expected json string");
    // The text is collected here and value is set only after the closing quote, so a throw leaves
    // the caller's string as it was.
    std::string bytes;
    std::size_t i = *pos + 1;
    for (;;) {
        if (i >= scope.size())
            throw SettingsJsonError("unterminated json string");
        const char c = scope[i];
        if (c == '"')
            break;
        if (c != '\\') {
            bytes.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 >= scope.size())
            throw SettingsJsonError("unterminated json string");
        switch (scope[i + 1]) {
        case '"': bytes.push_back('"'); break;
        case '/': bytes.push_back('/'); break;
        case '\\': bytes.push_back('\\'); break;
        case 'b': bytes.push_back('\b'); break;
        case 'f': bytes.push_back('\f'); break;
        case 'n': bytes.push_back('\n'); break;
        case 'r': bytes.push_back('\r'); break;
        case 't': bytes.push_back('\t'); break;
        default: bytes.push_back('?'); break;  // \u and unknown escapes: two bytes only
        }
        i += 2;
    }
    value = WidenAscii(bytes);
    return true;
}

// Signs and points are accepted in any place, so 5-3 or a lone sign passes here; the callers
// decide whether the run is a number.
std::string ScanJsonNumberText(std::string_view scope, std::size_t pos)
{
    std::size_t end = pos;
    while (end < scope.size()) {
        const char c = scope[end];
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')
            ++end;
        else
            break;
    }
    // "1e3" or "12abc" must not pass for the number in front of the letters.
    if (end == pos || !IsValueEnd(scope, end))
        throw SettingsJsonError("expected json number");
    return std::string(scope.substr(pos, end - pos));
}

void ReadJsonInt(std::string_view scope, std::string_view key, std::int32_t& value)
{
    const std::optional<std::size_t> pos = FindJsonKey(scope, key);
    if (!pos)
        return;
    const std::string run = ScanJsonNumberText(scope, *pos);
    std::size_t i = 0;
    bool negative = false;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) {
        negative = run[i] == '-';
        ++i;
    }
    std::size_t digitsEnd = i;
    while (digitsEnd < run.size() && run[digitsEnd] >= '0' && run[digitsEnd] <= '9')
        ++digitsEnd;
    // Reading 12.7 as 12 or 5-3 as 5 would quietly keep a value nobody wrote.
    if (digitsEnd == i || digitsEnd != run.size())
        return;
    std::int64_t magnitude = 0;
    for (std::size_t k = i; k < digitsEnd; ++k) {
        magnitude = magnitude * 10 + (run[k] - '0');
        // The test inside the loop stops a long run of digits before the 64-bit sum can overflow.
        // It lets 2147483648 through because the negative limit has that magnitude; the range test
        // after the loop then accepts -2147483648 and rejects 2147483648.
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            throw std::out_of_range("stoi argument out of range");
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<std::int32_t>::max()
        || signedValue < std::numeric_limits<std::int32_t>::min())
        throw std::out_of_range("stoi argument out of range");
    value = static_cast<std::int32_t>(signedValue);
}

bool ReadJsonLength(std::string_view scope, std::string_view key, Length& value)
{
    const std::optional<std::size_t> pos = FindJsonKey(scope, key);
    if (!pos)
        return false;
    const std::string run = ScanJsonNumberText(scope, *pos);
    return ParseLengthText(WidenAscii(run), LengthUnit::Millimetre, value);
}

std::string JsonValueText(std::string_view scope, std::size_t pos)
{
    constexpr std::size_t kShown = 40;
    std::size_t end = pos;
    if (pos < scope.size() && scope[pos] == '"') {
        end = SkipString(scope, pos);
    } else if (pos < scope.size() && (scope[pos] == '{' || scope[pos] == '[')) {
        int depth = 0;
        for (end = pos; end < scope.size(); ++end) {
            const char c = scope[end];
            if (c == '"') {
                end = SkipString(scope, end);
                if (end == std::string_view::npos)
                    break;
                // Here end is already past the string and the loop adds one more, so step back to
                // keep from missing the character right after the quote.
                --end;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                ++end;
                break;
            }
        }
    } else {
        while (end < scope.size() && !IsValueEnd(scope, end))
            ++end;
    }
    // An unterminated string leaves end at npos; the clamp shows the rest of the text instead.
    end = std::min(end, scope.size());
    std::string text(scope.substr(pos, end - pos));
    if (text.size() > kShown)
        text = text.substr(0, kShown) + "...";
    return text;
}

bool IsOneJsonObject(std::string_view text)
{
    std::size_t begin = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    begin = SkipSpace(text, begin);
    if (begin >= text.size() || text[begin] != '{')
        return false;
    int depth = 0;
    for (std::size_t i = begin; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t end = SkipString(text, i);
            if (end == std::string_view::npos)
                return false;
            i = end - 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // The first return to depth zero decides: it must come from a brace with only blanks
            // after it, so {} x and {] both fail.
            if (--depth == 0)
                return c == '}' && SkipSpace(text, i + 1) == text.size();
        } else if (static_cast<unsigned char>(c) < 0x20 && !IsJsonSpace(c)) {
            return false;  // a control byte outside a string: no text file at all
        }
    }
    return false;
}

std::string EscapeSettingsJson(const QString& text)
{
    return QuoteJsonString(text, JsonNonAscii::Question).toLatin1().toStdString();
}

// Writes in the unit ReadJsonLength reads with; change the two together.
std::string FormatSettingsLength(Length value)
{
    return FormatLengthText(value, LengthUnit::Millimetre, 5, true).toLatin1().toStdString();
}

QString WidenAscii(std::string_view text)
{
    // Only a hand-edited file holds bytes above 127: take them as UTF-8 when they are valid
    // UTF-8, else one character per byte.
    for (const char c : text) {
        // The first byte above 127 settles the reading for the whole text, so one string never
        // mixes the two. The cast matters where char is signed, since such bytes are negative
        // there.
        if (static_cast<unsigned char>(c) > 127) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            QString decoded = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
            if (!decoder.hasError())
                return decoded;
            return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        }
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
