/*
 * Converts doubles to text and back independently of the user's locale. Writing uses to_chars with
 * 15 significant digits. Reading checks the shape of the text, then tries from_chars, and falls
 * back to a classic-locale stream when that does not give a value; wide text is narrowed to ASCII
 * first and takes the same path.
 */
#include "xlsx/XlsxText.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <system_error>

std::size_t FormatNumberText(double value, char* buf, std::size_t size)
{
    // to_chars with the general format and a precision is printf's %.15g in the C locale.
    const auto res = std::to_chars(buf, buf + size, value, std::chars_format::general, 15);
    // to_chars writes no terminating zero, so the length is the only mark of where the text ends.
    return res.ec == std::errc() ? static_cast<std::size_t>(res.ptr - buf) : 0;
}

QString FormatNumberText(double value)
{
    char buf[64];
    return QString::fromLatin1(buf, static_cast<qsizetype>(FormatNumberText(value, buf, sizeof buf)));
}

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// What a classic-locale stream extraction of a double accepts as a whole text.
bool MatchesStreamNumberShape(std::string_view s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t mantissaDigits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, while "." and "e5" do
    // not.
    if (mantissaDigits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    return i == s.size();
}

bool StreamParse(std::string_view text, double& value)
{
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    // Without this the stream would skip leading blanks and accept them.
    in.unsetf(std::ios::skipws);
    double v = 0.0;
    in >> v;
    if (in.fail())
        return false;
    if (in.peek() != std::char_traits<char>::eof())
        return false;
    value = v;
    return true;
}

}  // namespace

bool ParseNarrowNumberText(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    // This also keeps out "inf" and "nan", which from_chars would read as numbers.
    if (!MatchesStreamNumberShape(text))
        return false;
    std::string_view digits = text;
    // from_chars does not accept a leading plus. "+-5" cannot slip through here, since the shape
    // check allows a single sign.
    if (digits.front() == '+')
        digits.remove_prefix(1);
    double v = 0.0;
    const auto res =
        std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::general);
    if (res.ec == std::errc() && res.ptr == digits.data() + digits.size()) {
        value = v;
        return true;
    }
    // Overflow and underflow: let the stream decide, as it always has.
    return StreamParse(text, value);
}

bool ParseWideNumberText(const QString& text, double& value)
{
    if (text.isEmpty())
        return false;
    std::string narrow;
    narrow.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;  // never part of a number
        narrow.push_back(static_cast<char>(c.unicode()));
    }
    return ParseNarrowNumberText(narrow, value);
}
