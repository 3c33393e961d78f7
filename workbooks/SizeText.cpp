#include "workbooks/SizeText.h"

#include "workbooks/MasterData.h"

#include <algorithm>

namespace {

// Full-width ASCII forms and the ideographic space as their ASCII characters; one code unit
// for one, so positions in the folded text are positions in the cell's text.
QString Folded(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(static_cast<char16_t>(u - 0xFEE0));
        else if (u == 0x3000)
            c = QChar(u' ');
    }
    return folded;
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsSeparatorChar(QChar c)
{
    return c == u'*' || c == u'×';
}

bool IsRoundMarkerChar(QChar c)
{
    return c == QChar(0x00D8) || c == QChar(0x00F8) || c == QChar(0x03A6) || c == QChar(0x03C6);
}

enum class TokenKind : std::uint8_t {
    Number,
    Separator,
    Height,
    Unit,
};

struct Token {
    TokenKind kind;
    qsizetype at;
    qsizetype length;
    SizeTextUnit unit = SizeTextUnit::Centimetre;
};

// A number run ("12", "12.5", ".5", "12.", "12,5"): false for any other run of digits, points
// and commas, such as "1.2.3" or "1,200".
bool IsSizeNumber(QStringView run)
{
    qsizetype digitsBefore = 0;
    while (digitsBefore < run.size() && IsDigit(run[digitsBefore]))
        ++digitsBefore;
    if (digitsBefore == run.size())
        return digitsBefore > 0;
    const QChar mark = run[digitsBefore];
    const QStringView after = run.mid(digitsBefore + 1);
    if (!std::all_of(after.begin(), after.end(), IsDigit))
        return false;
    if (mark == u'.')
        return digitsBefore > 0 || !after.isEmpty();
    // A comma with three digits after it may as well group thousands: not read.
    return mark == u',' && digitsBefore > 0 && (after.size() == 1 || after.size() == 2);
}

// The unknown part around `at`: the run of characters up to the nearest blank or separator.
QString PartAround(const QString& text, const QString& folded, qsizetype at, qsizetype begin, qsizetype end)
{
    const auto stops = [&](qsizetype i) { return folded[i].isSpace() || IsSeparatorChar(folded[i]); };
    qsizetype from = at;
    while (from > begin && !stops(from - 1))
        --from;
    qsizetype to = at + 1;
    while (to < end && !stops(to))
        ++to;
    return text.mid(from, to - from);
}

// Where a trailing bracketed remark starts, or `end` when the text has none.
qsizetype RemarkStart(const QString& folded, qsizetype end)
{
    while (end > 0 && folded[end - 1].isSpace())
        --end;
    if (end == 0)
        return end;
    const QChar close = folded[end - 1];
    const QChar open = close == u')' ? u'(' : close == u']' ? u'[' : close == u'】' ? u'【' : QChar();
    if (open.isNull())
        return end;
    const qsizetype at = folded.lastIndexOf(open, end - 2);
    return at < 0 ? end : at;
}

// Past a label ("尺寸：", "Size:") and an "about" word at the start.
qsizetype BodyStart(const QString& folded, qsizetype end, bool& extras)
{
    qsizetype pos = 0;
    const qsizetype colon = folded.indexOf(u':');
    if (colon >= 0 && colon < end
        && std::none_of(folded.begin(), folded.begin() + colon, [](QChar c) { return IsDigit(c); })) {
        pos = colon + 1;
        extras = true;
    }
    while (pos < end && folded[pos].isSpace())
        ++pos;
    for (const char16_t* word : {u"approx.", u"approx", u"ca.", u"ca", u"大约", u"约", u"~", u"≈"}) {
        const QStringView w(word);
        if (QStringView(folded).mid(pos, end - pos).startsWith(w, Qt::CaseInsensitive)) {
            const qsizetype next = pos + w.size();
            // "ca" must stand alone: "cap" is no about word.
            if (IsAsciiLetter(w.back()) && next < end && IsAsciiLetter(folded[next]))
                continue;
            pos = next;
            extras = true;
            break;
        }
    }
    while (pos < end && folded[pos].isSpace())
        ++pos;
    return pos;
}

bool Fault(SizeTextReading& reading, SizeTextFault fault, const QString& part = QString())
{
    reading.fault = fault;
    reading.part = part;
    return false;
}

// The tokens of the body; false (with the reading's fault) at a part it cannot read.
bool Tokenize(const QString& text, const QString& folded, qsizetype pos, qsizetype end,
              std::vector<Token>& tokens, SizeTextReading& reading)
{
    const qsizetype begin = pos;
    const auto unknown = [&](qsizetype at) {
        return Fault(reading, SizeTextFault::UnknownPart, PartAround(text, folded, at, begin, end));
    };
    while (pos < end) {
        const QChar c = folded[pos];
        if (c.isSpace()) {
            ++pos;
        } else if (IsDigit(c) || ((c == u'.') && pos + 1 < end && IsDigit(folded[pos + 1]))) {
            qsizetype to = pos;
            while (to < end && (IsDigit(folded[to]) || folded[to] == u'.' || folded[to] == u','))
                ++to;
            if (!IsSizeNumber(QStringView(folded).mid(pos, to - pos)))
                return unknown(pos);
            tokens.push_back({TokenKind::Number, pos, to - pos});
            pos = to;
        } else if (IsSeparatorChar(c)) {
            tokens.push_back({TokenKind::Separator, pos, 1});
            ++pos;
        } else if (IsAsciiLetter(c)) {
            qsizetype to = pos;
            while (to < end && IsAsciiLetter(folded[to]))
                ++to;
            QString word = folded.mid(pos, to - pos).toLower();
            // "120cmx80cm": a unit and a separator written together.
            const bool unitThenSeparator = word == u"cmx" || word == u"mmx";
            if (unitThenSeparator)
                word.chop(1);
            if (word == u"x") {
                tokens.push_back({TokenKind::Separator, pos, 1});
            } else if (word == u"h") {
                tokens.push_back({TokenKind::Height, pos, 1});
            } else if (word == u"cm" || word == u"mm") {
                tokens.push_back({TokenKind::Unit, pos, 2,
                                  word == u"cm" ? SizeTextUnit::Centimetre : SizeTextUnit::Millimetre});
                if (unitThenSeparator)
                    tokens.push_back({TokenKind::Separator, pos + 2, 1});
            } else {
                return unknown(pos);
            }
            pos = to;
        } else {
            const QStringView rest = QStringView(folded).mid(pos, end - pos);
            if (rest.startsWith(u"厘米") || rest.startsWith(u"公分") || rest.startsWith(u"毫米")) {
                tokens.push_back(
                    {TokenKind::Unit, pos, 2,
                     rest.startsWith(u"毫米") ? SizeTextUnit::Millimetre : SizeTextUnit::Centimetre});
                pos += 2;
            } else {
                return unknown(pos);
            }
        }
    }
    return true;
}

// The order of the tokens: number (unit) ((separator) (H) number (unit))...
bool CheckOrder(const QString& text, const std::vector<Token>& tokens, SizeTextReading& reading)
{
    const auto unknownToken = [&](const Token& t) {
        return Fault(reading, SizeTextFault::UnknownPart, text.mid(t.at, t.length));
    };
    bool unitSeen = false;
    const Token* previous = nullptr;
    std::size_t numbers = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        const TokenKind before = previous ? previous->kind : TokenKind::Separator;
        switch (t.kind) {
        case TokenKind::Number:
            if (previous && (before == TokenKind::Number || before == TokenKind::Unit))
                return Fault(reading, SizeTextFault::NoSeparator);
            ++numbers;
            break;
        case TokenKind::Separator:
            if (!previous || (before != TokenKind::Number && before != TokenKind::Unit))
                return unknownToken(t);
            break;
        case TokenKind::Height: {
            const bool lastNumberFollows =
                i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::Number
                && std::none_of(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 2, tokens.end(),
                                [](const Token& later) { return later.kind == TokenKind::Number; });
            if (!previous || !lastNumberFollows)
                return unknownToken(t);
            break;
        }
        case TokenKind::Unit:
            if (before != TokenKind::Number || !previous)
                return unknownToken(t);
            if (unitSeen && t.unit != reading.unit)
                return Fault(reading, SizeTextFault::MixedUnits);
            unitSeen = true;
            reading.unit = t.unit;
            break;
        }
        previous = &t;
    }
    if (previous && (previous->kind == TokenKind::Separator || previous->kind == TokenKind::Height))
        return unknownToken(*previous);
    if (numbers > 3)
        return Fault(reading, SizeTextFault::TooManySizes);
    return true;
}

// One number in the text's unit to micrometres; false when it is too large to be a length.
bool NumberToLength(QString number, SizeTextUnit unit, std::vector<Length>& sizes)
{
    number.replace(u',', u'.');
    if (unit == SizeTextUnit::Centimetre) {
        const std::size_t before = sizes.size();
        const bool inRange = ParseSizeTokenCm(number, sizes);
        return inRange && sizes.size() > before;
    }
    Length value = 0;
    if (!ParseLengthText(number, LengthUnit::Millimetre, value) || value > kMaxSheetLength)
        return false;
    sizes.push_back(value);
    return true;
}

QString FullWidth(const QString& text)
{
    QString wide = text;
    for (QChar& c : wide) {
        if (c.unicode() >= 0x21 && c.unicode() <= 0x7E)
            c = QChar(static_cast<char16_t>(c.unicode() + 0xFEE0));
    }
    return wide;
}

}  // namespace

SizeTextReading ReadSizeText(const QString& text)
{
    SizeTextReading reading;
    const QString folded = Folded(text);
    const qsizetype end = RemarkStart(folded, folded.size());
    bool extras = end < folded.size() && !QStringView(folded).mid(end).trimmed().isEmpty();
    qsizetype pos = BodyStart(folded, end, extras);
    reading.markerAt = pos;
    if (pos < end && IsRoundMarkerChar(folded[pos])) {
        reading.roundMarker = true;
        reading.markerLength = 1;
    } else if (QStringView(folded).mid(pos, end - pos).startsWith(u"直径")) {
        reading.roundMarker = true;
        reading.markerLength = 2;
    }
    pos += reading.markerLength;

    std::vector<Token> tokens;
    if (!Tokenize(text, folded, pos, end, tokens, reading) || !CheckOrder(text, tokens, reading))
        return reading;
    const auto fault = [&](SizeTextFault why, const Token& t) {
        if (reading.fault == SizeTextFault::None) {
            reading.fault = why;
            reading.part = text.mid(t.at, t.length);
        }
    };
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Unit)
            extras = true;
        if (t.kind != TokenKind::Number)
            continue;
        reading.spans.emplace_back(t.at, t.length);
        if (!NumberToLength(folded.mid(t.at, t.length), reading.unit, reading.sizes)) {
            // The value keeps its place, so no later one moves up into its size.
            reading.sizes.push_back(0);
            fault(SizeTextFault::OutOfRange, t);
        } else if (reading.sizes.back() > kMaxMoldSize) {
            fault(SizeTextFault::OutOfRange, t);
        } else if (reading.sizes.back() < 1) {
            fault(SizeTextFault::ZeroSize, t);
        }
    }
    reading.plain = !extras;
    return reading;
}

QString WriteSizesIntoText(const QString& text, const SizeTextReading& reading,
                           const std::vector<Length>& sizes, RoundMarkerEdit marker)
{
    if (reading.fault != SizeTextFault::None || sizes.size() != reading.spans.size()
        || reading.sizes.size() != sizes.size())
        return QString();
    QString written = text;
    // A text written with decimal commas takes a comma in every new decimal too ("120,5*80,5*60",
    // never "120,5*80.5*60").
    bool decimalComma = false;
    for (const auto& [at, length] : reading.spans)
        decimalComma = decimalComma || Folded(text.mid(at, length)).contains(u',');
    // From the last number back, so the earlier places stay valid. A number whose value stays
    // is left as it was written ("120,50" keeps its zero).
    for (std::size_t i = sizes.size(); i-- > 0;) {
        if (reading.sizes[i] == sizes[i])
            continue;
        const auto [at, length] = reading.spans[i];
        const QString replaced = Folded(text.mid(at, length));
        QString number = reading.unit == SizeTextUnit::Centimetre
                             ? CentimetreText(sizes[i])
                             : FormatLengthText(sizes[i] < 1 ? 0 : sizes[i], LengthUnit::Millimetre, 3, true);
        // A decimal comma keeps as many decimals as the number replaced had ("120,50").
        const qsizetype mark = replaced.indexOf(u',');
        if (mark >= 0) {
            const qsizetype wanted = replaced.size() - mark - 1;
            if (!number.contains(u'.'))
                number.append(u'.');
            const qsizetype has = number.size() - number.indexOf(u'.') - 1;
            if (has < wanted)
                number.append(QString(wanted - has, u'0'));
            if (number.endsWith(u'.'))
                number.chop(1);
        }
        if (decimalComma)
            number.replace(u'.', u',');
        if (text[at] != replaced[0])
            number = FullWidth(number);
        written.replace(at, length, number);
    }
    if (marker == RoundMarkerEdit::Add && !reading.roundMarker)
        written.insert(reading.markerAt, QChar(0x00D8));
    else if (marker == RoundMarkerEdit::Remove && reading.roundMarker)
        written.remove(reading.markerAt, reading.markerLength);
    return written;
}

bool ParseSizeTokenCm(QString& token, std::vector<Length>& sizes)
{
    // Centimetres to millimetres exactly: move the decimal point one place right in the text.
    QString millimetres;
    const qsizetype point = token.indexOf(u'.');
    if (point < 0) {
        millimetres = token + u'0';
    } else {
        millimetres = point == 0 ? QStringLiteral("0") : token.left(point);
        if (point + 1 < token.size()) {
            millimetres.append(token[point + 1]);
            if (point + 2 < token.size()) {
                millimetres.append(u'.');
                millimetres.append(QStringView(token).mid(point + 2));
            }
        } else {
            millimetres.append(u'0');
        }
    }
    token.clear();
    Length value = 0;
    if (ParseLengthText(millimetres, LengthUnit::Millimetre, value)) {
        if (value > kMaxSheetLength)
            return false;
        sizes.push_back(value);
        return true;
    }
    // A plain decimal too large even for the parser is a bad value, not a typing slip.
    double number = 0.0;
    return !(ParseNumberText(millimetres, number) && number > kMaxSheetLengthMm);
}
