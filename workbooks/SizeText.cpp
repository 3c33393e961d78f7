#include "workbooks/SizeText.h"

#include "workbooks/MasterData.h"

#include <algorithm>
#include <optional>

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

// A length unit word; no unit for one the import does not read.
struct UnitWord {
    const char16_t* word;
    std::optional<SizeTextUnit> unit;
};

constexpr auto kMm = SizeTextUnit::Millimetre;
constexpr auto kCm = SizeTextUnit::Centimetre;
constexpr auto kM = SizeTextUnit::Metre;
constexpr auto kIn = SizeTextUnit::Inch;

// Words of ASCII letters, lower case.
const UnitWord kLetterUnits[] = {
    {u"mm", kMm},
    {u"millimetre", kMm},
    {u"millimetres", kMm},
    {u"millimeter", kMm},
    {u"millimeters", kMm},
    {u"cm", kCm},
    {u"centimetre", kCm},
    {u"centimetres", kCm},
    {u"centimeter", kCm},
    {u"centimeters", kCm},
    {u"m", kM},
    {u"metre", kM},
    {u"metres", kM},
    {u"meter", kM},
    {u"meters", kM},
    {u"in", kIn},
    {u"inch", kIn},
    {u"inches", kIn},
    {u"dm", std::nullopt},
    {u"ft", std::nullopt},
    {u"foot", std::nullopt},
    {u"feet", std::nullopt},
    {u"yd", std::nullopt},
    {u"yard", std::nullopt},
    {u"yards", std::nullopt},
};

// Other words and signs, longest first; the inch signs only right after a number.
const UnitWord kSignUnits[] = {
    {u"毫米", kMm},          {u"厘米", kCm}, {u"公分", kCm}, {u"英寸", kIn}, {u"分米", std::nullopt},
    {u"英尺", std::nullopt}, {u"米", kM},    {u"\"", kIn},   {u"″", kIn},
};

bool IsInchSign(const UnitWord& w)
{
    return QStringView(w.word) == u"\"" || QStringView(w.word) == u"″";
}

const UnitWord* LetterUnit(QStringView lowerWord)
{
    for (const UnitWord& w : kLetterUnits) {
        if (lowerWord == QStringView(w.word))
            return &w;
    }
    return nullptr;
}

const UnitWord* SignUnitAt(const QString& folded, qsizetype at, qsizetype end)
{
    const QStringView rest = QStringView(folded).mid(at, end - at);
    for (const UnitWord& w : kSignUnits) {
        if (rest.startsWith(QStringView(w.word)))
            return &w;
    }
    return nullptr;
}

// The units a label or remark names, and what keeps it from being read.
struct SideUnits {
    std::optional<SizeTextUnit> unit;
    bool mixed = false;  // two units
    QString unknownUnit;  // a unit the import does not read, as written
    bool digit = false;
};

// The unit words in folded[from, to). "in" followed by another word is the preposition ("Size in
// mm", "packed in carton"); "米" before 色, 白 or 黄 is a colour (beige), not metres.
SideUnits ScanSide(const QString& text, const QString& folded, qsizetype from, qsizetype to)
{
    SideUnits found;
    const auto take = [&](const UnitWord& w, qsizetype at, qsizetype length) {
        if (!w.unit) {
            if (found.unknownUnit.isEmpty())
                found.unknownUnit = text.mid(at, length);
            return;
        }
        if (found.unit && *found.unit != *w.unit)
            found.mixed = true;
        found.unit = w.unit;
    };
    qsizetype i = from;
    while (i < to) {
        const QChar c = folded[i];
        if (IsDigit(c)) {
            found.digit = true;
            ++i;
        } else if (IsAsciiLetter(c)) {
            qsizetype e = i;
            while (e < to && IsAsciiLetter(folded[e]))
                ++e;
            const QString word = folded.mid(i, e - i).toLower();
            const UnitWord* w = LetterUnit(word);
            const bool preposition =
                word == u"in"
                && std::any_of(folded.begin() + e, folded.begin() + to, [](QChar k) { return k.isLetter(); });
            if (w && !preposition)
                take(*w, i, e - i);
            i = e;
        } else if (const UnitWord* w = SignUnitAt(folded, i, to); w && !IsInchSign(*w)) {
            const qsizetype length = QStringView(w->word).size();
            const bool colour =
                w->unit == kM && length == 1 && i + 1 < to && QStringView(u"色白黄").contains(folded[i + 1]);
            if (!colour)
                take(*w, i, length);
            i += length;
        } else {
            ++i;
        }
    }
    return found;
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

// Past a label ("尺寸：", "Size:"), which ends at `labelEnd` (0 for none), and an "about" word
// at the start.
qsizetype BodyStart(const QString& folded, qsizetype end, bool& extras, qsizetype& labelEnd)
{
    qsizetype pos = 0;
    labelEnd = 0;
    const qsizetype colon = folded.indexOf(u':');
    if (colon >= 0 && colon < end
        && std::none_of(folded.begin(), folded.begin() + colon, [](QChar c) { return IsDigit(c); })) {
        pos = colon + 1;
        labelEnd = colon;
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
            // A run of letters is read as separators, height marks and units written together
            // ("120cmx80cmxH60cm"), each the longest that fits; the order is checked later.
            const QString word = folded.mid(pos, to - pos).toLower();
            for (qsizetype k = 0; k < word.size();) {
                const QStringView rest = QStringView(word).mid(k);
                qsizetype length = rest.startsWith(u'x') || rest.startsWith(u'h') ? 1 : 0;
                const UnitWord* unit = nullptr;
                for (const UnitWord& w : kLetterUnits) {
                    const qsizetype n = QStringView(w.word).size();
                    if (n > length && rest.startsWith(QStringView(w.word))) {
                        length = n;
                        unit = &w;
                    }
                }
                if (length == 0)
                    return unknown(pos);
                const qsizetype at = pos + k;
                if (unit && !unit->unit)
                    return Fault(reading, SizeTextFault::UnknownUnit, text.mid(at, length));
                if (unit)
                    tokens.push_back({TokenKind::Unit, at, length, *unit->unit});
                else
                    tokens.push_back({rest[0] == u'x' ? TokenKind::Separator : TokenKind::Height, at, 1});
                k += length;
            }
            pos = to;
        } else if (const UnitWord* unit = SignUnitAt(folded, pos, end)) {
            const qsizetype length = QStringView(unit->word).size();
            if (!unit->unit)
                return Fault(reading, SizeTextFault::UnknownUnit, text.mid(pos, length));
            tokens.push_back({TokenKind::Unit, pos, length, *unit->unit});
            pos += length;
        } else {
            return unknown(pos);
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

// A plain decimal with its point moved `places` to the right ("1.25", 3 -> "1250"): a change of
// unit by a power of ten, made in the text so that it stays exact.
QString ShiftedDecimal(const QString& number, qsizetype places)
{
    const qsizetype point = number.indexOf(u'.');
    const QString whole = point < 0 ? number : number.left(point);
    QString fraction = point < 0 ? QString() : number.mid(point + 1);
    if (fraction.size() < places)
        fraction.append(QString(places - fraction.size(), u'0'));
    QString shifted = whole + fraction.left(places);
    if (fraction.size() > places)
        shifted += u'.' + fraction.mid(places);
    return shifted;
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
    if (unit == SizeTextUnit::Metre)
        number = ShiftedDecimal(number, 3);
    Length value = 0;
    const LengthUnit parsed = unit == SizeTextUnit::Inch ? LengthUnit::Inch : LengthUnit::Millimetre;
    if (!ParseLengthText(number, parsed, value) || value > kMaxSheetLength)
        return false;
    sizes.push_back(value);
    return true;
}

// A size as a number of the text's unit, as exact as the unit's text carries it.
QString UnitNumberText(Length size, SizeTextUnit unit)
{
    const Length value = size < 1 ? 0 : size;
    switch (unit) {
    case SizeTextUnit::Centimetre: return CentimetreText(value);
    case SizeTextUnit::Millimetre: return FormatLengthText(value, LengthUnit::Millimetre, 3, true);
    case SizeTextUnit::Metre: return MetreText(value);
    case SizeTextUnit::Inch: return FormatLengthText(value, LengthUnit::Inch, 5, true);
    }
    return QString();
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
    qsizetype labelEnd = 0;
    qsizetype pos = BodyStart(folded, end, extras, labelEnd);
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
    // A label or remark is passed over only when it holds no number and no unit; a unit there is
    // the numbers' unit.
    const SideUnits label = ScanSide(text, folded, 0, labelEnd);
    const SideUnits remark = ScanSide(text, folded, end, folded.size());
    if (remark.digit) {
        Fault(reading, SizeTextFault::RemarkNumber, text.mid(end).trimmed());
        return reading;
    }
    const bool bodyUnit =
        std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.kind == TokenKind::Unit; });
    bool unitGiven = bodyUnit;
    for (const SideUnits& side : {label, remark}) {
        if (!side.unknownUnit.isEmpty()) {
            Fault(reading, SizeTextFault::UnknownUnit, side.unknownUnit);
            return reading;
        }
        if (side.mixed || (side.unit && unitGiven && *side.unit != reading.unit)) {
            Fault(reading, SizeTextFault::MixedUnits);
            return reading;
        }
        if (side.unit) {
            reading.unit = *side.unit;
            unitGiven = true;
        }
    }
    const auto fault = [&](SizeTextFault why, const Token& t) {
        if (reading.fault == SizeTextFault::None) {
            reading.fault = why;
            reading.part = text.mid(t.at, t.length);
        }
    };
    extras = extras || unitGiven;
    for (const Token& t : tokens) {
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
        QString number = UnitNumberText(sizes[i], reading.unit);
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
