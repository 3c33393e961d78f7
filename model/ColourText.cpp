/*
 * Converts between colour text and a 0xRRGGBB integer. The reader strips each accepted form down
 * to six digits before folding them into a number, and the writer's output reads back to the same
 * value.
 */
#include "model/ColourText.h"

#include "model/Text.h"

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

}  // namespace

bool ParseColourText(const QString& text, std::int32_t& colour)
{
    const QString trimmed = TrimBlanks(text);
    QStringView digits(trimmed);
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    else if (digits.startsWith(u"0x") || digits.startsWith(u"0X"))
        digits = digits.mid(2);
    // Of eight digits the first two are dropped, so "#80FF0000" reads as 0xFF0000.
    if (digits.size() == 8)
        digits = digits.mid(2);
    if (digits.size() != 6)
        return false;
    std::int32_t value = 0;
    for (const QChar c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return false;
        value = value * 16 + digit;
    }
    // Set only after every digit passed; a failed parse leaves the caller's value alone.
    colour = value;
    return true;
}

QString FormatColourText(std::int32_t colour)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    QString text(7, u'#');
    const auto value = static_cast<std::uint32_t>(colour) & 0xFFFFFFu;
    for (int i = 0; i < 6; ++i)
        text[6 - i] = QChar(kDigits[(value >> (4 * i)) & 0xF]);
    return text;
}
