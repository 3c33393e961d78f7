#include "model/LengthNumber.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

bool LengthFromMillimetreNumber(double millimetres, Length& value)
{
    if (!std::isfinite(millimetres))
        return false;
    // The shortest fixed-point text that reads back as the same double, cut after the fourth
    // decimal: the parser then rounds on that digit, which is rounding the whole decimal.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, millimetres, std::chars_format::fixed);
    if (ec != std::errc())
        return false;
    std::string text(buffer, end);
    const std::size_t point = text.find('.');
    if (point != std::string::npos && text.size() > point + 5)
        text.resize(point + 5);
    return ParseLengthText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                           LengthUnit::Millimetre, value);
}
