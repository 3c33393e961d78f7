/*
 * Reads loosely formatted worksheet tables and turns their cells into checked values, with a
 * message for what was refused or had to be chosen. MapHeaderFields finds the header row and the
 * column of each wanted field; ReadNumberCell then classifies a cell as a value or a fault, and
 * SheetWarnings words the faults into the masterdata's messages. TitleRows stores the header row
 * that the other warnings use to name a column, so it has to be called before them. ReadCellText
 * is the common base: headers, numbers typed as text and message texts all pass through it.
 */
#include "workbooks/MasterData.h"

#include "model/Text.h"
#include "model/Length.h"
#include "workbooks/WorkbookTexts.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxWorkbook.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Punctuation that differs between spellings of one header. With it dropped, "Weight_KG" and
// "weight-kg" both compare as "weightkg".
bool IsDroppedHeaderChar(QChar c)
{
    switch (c.unicode()) {
    case u'(':
    case u')':
    case u'*':
    case u'-':
    case u'/':
    case u':':
    case u'[':
    case u'\\':
    case u']':
    case u'_':
    case u'{':
    case u'}':
    case u'\uFF08':
    case u'\uFF09':
    case u'\uFF1A': return true;
    default: return false;
    }
}

// Scanned even when the sheet reports fewer used columns. MapHeaderFields and TitleRows share it,
// so both look across the same width.
constexpr int kMinimumHeaderColumns = 24;

}  // namespace

// clear alone keeps the vectors' capacity; shrink_to_fit asks for the memory back. The object
// stays usable and empty.
void DestroyMasterData(MasterData& masterData)
{
    masterData.messages.clear();
    masterData.messages.shrink_to_fit();
    masterData.arms.clear();
    masterData.arms.shrink_to_fit();
    masterData.molds.clear();
    masterData.molds.shrink_to_fit();
    masterData.workbookPath.clear();
}

// Copies member by member, so a member added to MasterData has to be added here, and in
// DestroyMasterData as well.
void CopyMasterData(MasterData& target, const MasterData& source)
{
    if (&target == &source)
        return;
    target.workbookPath = source.workbookPath;
    target.molds = source.molds;
    target.arms = source.arms;
    target.messages = source.messages;
}

QString NormalizeHeaderText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        // Full-width forms ("ＮＡＭＥ", "（ｃｍ）") as their ASCII ones.
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(static_cast<char16_t>(c.unicode() - 0xFEE0));
        // Tested after the full-width folding above, so a full-width bracket is dropped like an
        // ASCII one and a full-width "Ａ" reaches the lower-casing below. "Weight (KG)" becomes
        // "weightkg".
        if (c.isSpace() || IsDroppedHeaderChar(c))
            continue;
        if (c >= u'A' && c <= u'Z')
            result.append(QChar(c.unicode() - u'A' + u'a'));
        else
            result.append(c);
    }
    return result;
}

// The form names are compared in. Unlike NormalizeHeaderText it keeps punctuation, so "A-1" and
// "A1" stay different names, and it reduces inner white space to one space instead of removing it:
// " Ｍ１  a" gives "m1 a".
QString NameKey(const QString& name)
{
    QString folded = name;
    for (QChar& c : folded) {
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(static_cast<char16_t>(c.unicode() - 0xFEE0));
    }
    return folded.simplified().toCaseFolded();
}

namespace {

// The rows a header row is looked for in: a title or a note may stand above it.
constexpr int kHeaderSearchRows = 10;

// A text without its bracketed parts: "Weight (kg)" is "Weight ", "模具重量（kg）" is 模具重量.
QString WithoutBrackets(const QString& text)
{
    QString result;
    int depth = 0;
    for (const QChar c : text) {
        if (c == u'(' || c == u'[' || c == u'\uFF08' || c == u'\u3010') {
            ++depth;
        } else if (depth > 0 && (c == u')' || c == u']' || c == u'\uFF09' || c == u'\u3011')) {
            // Only the depth is tracked, not the kind of bracket, so "(kg]" counts as closed. A
            // closing bracket at depth 0 is kept as ordinary text.
            --depth;
        } else if (depth == 0) {
            result.append(c);
        }
    }
    // With a bracket left open, everything after it would be lost, so "Weight (kg" is returned
    // whole.
    return depth == 0 ? result : text;
}

// The forms a header is compared in: the whole header, and without a bracketed remark or unit.
QStringList HeaderForms(const QString& header)
{
    // The position in the list is the rank MatchRank returns: "Weight (kg)" gives "weightkg" at 0
    // and "weight" at 1.
    QStringList forms{NormalizeHeaderText(header)};
    const QString bare = NormalizeHeaderText(WithoutBrackets(header));
    // A header that is nothing but a bracketed part, such as "(kg)", has no bare form and keeps
    // only "kg".
    if (!bare.isEmpty() && bare != forms.front())
        forms.append(bare);
    // A header made only of dropped characters, such as "---", ends with no forms, and the caller
    // skips the column.
    if (forms.front().isEmpty())
        forms.clear();
    return forms;
}

// The forms an alias matches: itself, and without a trailing unit ("WeightKg" is weight too).
QStringList AliasForms(const QString& alias)
{
    QStringList forms{NormalizeHeaderText(alias)};
    for (const char16_t* unit : {u"kg", u"cm", u"mm"}) {
        // Taken afresh on each pass, since append may move the list's strings. The unit is tested
        // on the full alias, so at most one shortened form is added: "weightkg" also gives
        // "weight", while a bare "kg" is left alone.
        const QString& whole = forms.front();
        if (whole.size() > 2 && whole.endsWith(QString::fromUtf16(unit)))
            forms.append(whole.chopped(2));
    }
    return forms;
}

// How a header names a field: 0 by its whole text, 1 without its bracketed part, -1 not at all.
int MatchRank(const QStringList& headerForms, const QStringList& aliasForms)
{
    // Forms are tried in rank order, so a match by the whole header wins over one by its bare
    // form.
    for (qsizetype i = 0; i < headerForms.size(); ++i) {
        if (aliasForms.contains(headerForms[i]))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Compares the first rows of the sheet with the aliases of every field and keeps the row that
// names the most. When no row names a field, every column stays -1, which the cell readers below
// accept as "no such column".
HeaderColumns MapHeaderFields(XlsxWorksheet& sheet, const std::vector<QStringList>& fields)
{
    std::vector<QStringList> wanted;
    wanted.reserve(fields.size());
    for (const QStringList& aliases : fields) {
        QStringList forms;
        for (const QString& alias : aliases)
            forms.append(AliasForms(alias));
        wanted.push_back(forms);
    }
    const int columns = std::max(sheet.UsedColumnCount(), kMinimumHeaderColumns);

    // A header names a field only by one of the field's own names (in the forms above), and a
    // header names one field at most: the first whose names it holds.
    using Named = std::vector<std::vector<std::pair<int, int>>>;  // per field: (rank, column)
    const auto fieldsOfRow = [&](int row) {
        Named named(fields.size());
        std::size_t count = 0;
        for (int column = 0; column < columns; ++column) {
            const QStringList forms = HeaderForms(ReadCellText(sheet, row, column));
            if (forms.isEmpty())
                continue;
            for (std::size_t f = 0; f < fields.size(); ++f) {
                const int rank = MatchRank(forms, wanted[f]);
                if (rank >= 0) {
                    // Counts distinct fields, not columns: a row with two weight columns scores
                    // one for them and cannot beat a row that names two different fields.
                    count += named[f].empty() ? 1 : 0;
                    named[f].emplace_back(rank, column);
                    // The order of the fields decides when two of them share an alias.
                    break;
                }
            }
        }
        return std::make_pair(count, named);
    };

    // The header row is the one that names the most fields (the first among equals); a row above
    // it is a title or a note.
    HeaderColumns result;
    result.columns.assign(fields.size(), -1);
    Named exact(fields.size());
    std::size_t best = 0;
    for (int row = 0; row < kHeaderSearchRows; ++row) {
        auto [count, named] = fieldsOfRow(row);
        // Starting from 0 with a strict comparison, a row that names nothing is never taken as the
        // header.
        if (count > best) {
            best = count;
            result.headerRow = row;
            exact = std::move(named);
        }
    }
    // A header naming the field by its whole text before one naming it with a remark dropped.
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (exact[f].empty())
            continue;
        // Pairs compare by rank first, then by column: (1, 2) and (0, 5) give column 5, while (0,
        // 3) and (0, 6) give the leftmost, 3.
        result.columns[f] = std::min_element(exact[f].begin(), exact[f].end())->second;
        if (exact[f].size() >= 2) {
            std::vector<int> could;
            for (const auto& [rank, column] : exact[f])
                could.push_back(column);
            // Every candidate column is recorded along with the one read, which is what
            // SheetWarnings::ColumnChoice needs to tell the user.
            result.choices.push_back({f, could, result.columns[f]});
        }
    }
    return result;
}

QString ReadCellText(XlsxWorksheet& sheet, int row, int column)
{
    // MapHeaderFields gives -1 for a field without a column, so callers can pass its result on
    // unchecked.
    if (row < 0 || column < 0)
        return QString();
    switch (sheet.CellType(row, column)) {
    case XlsxCellKind::Number: return FormatNumberText(sheet.CellNumber(row, column));
    case XlsxCellKind::Text: return TrimBlanks(sheet.CellText(row, column));
    // Booleans have no text here, which is why FaultText words TRUE and FALSE itself.
    case XlsxCellKind::Boolean:
    case XlsxCellKind::Empty: return QString();
    }
    return QString();
}

// The lenient reader: a missing column, an empty cell and unreadable text all give 0, with nothing
// to tell them apart. ReadNumberCell is the one that reports why a value was refused.
double ReadCellNumber(XlsxWorksheet& sheet, int row, int column)
{
    if (row < 0 || column < 0)
        return 0.0;
    switch (sheet.CellType(row, column)) {
    case XlsxCellKind::Number:
    case XlsxCellKind::Boolean: return sheet.CellNumber(row, column);
    case XlsxCellKind::Text: {
        double value = 0.0;
        if (ParseNumberText(ReadCellText(sheet, row, column), value))
            return value;
        return 0.0;
    }
    case XlsxCellKind::Empty: return 0.0;
    }
    return 0.0;
}

namespace {

bool IsNumberChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.';
}

// The runs of digits and "." of a text, as (start, length) pairs.
std::vector<std::pair<qsizetype, qsizetype>> NumberRuns(const QString& text)
{
    // "120*80.5" gives (0, 3) and (4, 4).
    std::vector<std::pair<qsizetype, qsizetype>> runs;
    for (qsizetype i = 0; i < text.size();) {
        if (!IsNumberChar(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && IsNumberChar(text[end]))
            ++end;
        runs.emplace_back(i, end - i);
        i = end;
    }
    return runs;
}

}  // namespace

// Puts the new numbers into the cell's present wording, so the user's separators and units
// survive: "120 x 80 cm" with "125*80.5" written gives "125 x 80.5 cm".
QString KeepCellTextForm(const QString& current, const QString& written)
{
    const auto currentRuns = NumberRuns(current);
    const auto writtenRuns = NumberRuns(written);
    // Without a one-to-one pairing of numbers the old wording cannot be kept: "120x80" with
    // "120*80*60" written gives the written text as it is.
    if (currentRuns.empty() || currentRuns.size() != writtenRuns.size())
        return written;
    QString text = current;
    // From the last run back, so earlier positions stay valid.
    for (std::size_t i = currentRuns.size(); i-- > 0;)
        text.replace(currentRuns[i].first, currentRuns[i].second,
                     written.mid(writtenRuns[i].first, writtenRuns[i].second));
    return text;
}

// Turns a failed allocation into null, so a caller has one test for failure and no exception to
// catch.
std::unique_ptr<XlsxWorkbook> NewWorkbookOrNull()
{
    try {
        return NewXlsxWorkbook();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool SheetLengthFromMillimetres(double millimetres, Length& value)
{
    // isfinite is needed as well as the limit, because a NaN compares false with everything and
    // would pass the second test. On false, value is left untouched.
    if (!std::isfinite(millimetres) || std::fabs(millimetres) > kMaxSheetLengthMm)
        return false;
    value = RoundMillimetres(millimetres, OutOfRange::Zero);  // in range: checked above
    return true;
}

// Both ends count as in range: with a limit of 100, 100 and -100 pass.
bool SheetValueInRange(double value, double limit)
{
    return std::isfinite(value) && std::fabs(value) <= limit;
}

bool SheetAmountAccepted(double value, double limit)
{
    return SheetValueInRange(value, limit) && value >= 0;
}

SheetWarnings::SheetWarnings(XlsxWorksheet& sheet, MasterData& masterData, UiLanguage language)
    : sheet_(sheet), masterData_(masterData), language_(language)
{}

// Rows are counted from 0 in code and from 1 in the message, as the user sees them. A negative
// column gives a message about the whole row; otherwise the column is named by its header text,
// read from the stored header row.
void SheetWarnings::Add(int row, const QString& record, int column, const QString& what)
{
    if (column < 0) {
        masterData_.messages.push_back(
            Pick(workbook_texts::kRowWarning).arg(sheet_.name, QString::number(row + 1), record, what));
        return;
    }
    masterData_.messages.push_back(Pick(workbook_texts::kCellWarning)
                                       .arg(sheet_.name, QString::number(row + 1), record,
                                            ReadCellText(sheet_, headerRow_, column), what));
}

void SheetWarnings::ColumnChoice(const QStringList& aliases, const HeaderChoice& choice)
{
    const auto named = [this](int column) {
        // Row 0 always adds the single digit "1", so removing one character leaves the letters
        // even for a wide sheet: "AB1" gives "AB".
        std::string letters = FormatCellReference(0, column);
        letters.pop_back();  // the row's "1"
        return Pick(workbook_texts::kHeaderNamed)
            .arg(ReadCellText(sheet_, headerRow_, column), QString::fromStdString(letters));
    };
    QStringList columns;
    for (const int column : choice.columns)
        columns.append(named(column));
    masterData_.messages.push_back(Pick(workbook_texts::kColumnChoice)
                                       .arg(sheet_.name, columns.join(Pick(workbook_texts::kListSeparator)),
                                            aliases.join(QStringLiteral(" / ")), named(choice.read)));
}

void SheetWarnings::TitleRows(int headerRow)
{
    // Stored before anything else and even when no title rows exist, as with header row 0, because
    // the other messages read their column names from it.
    headerRow_ = headerRow;
    QStringList titles;
    for (int row = 0; row < headerRow; ++row) {
        QStringList texts;
        const int columns = std::max(sheet_.UsedColumnCount(), kMinimumHeaderColumns);
        for (int column = 0; column < columns; ++column) {
            const QString text = ReadCellText(sheet_, row, column);
            if (!text.isEmpty())
                texts.append(text);
        }
        // Blank rows above the header are passed over, and one message below lists all the others.
        if (!texts.isEmpty())
            titles.append(Pick(workbook_texts::kTitleRow).arg(QString::number(row + 1), texts.join(u' ')));
    }
    if (!titles.isEmpty())
        masterData_.messages.push_back(Pick(workbook_texts::kTitleRowsSkipped)
                                           .arg(sheet_.name,
                                                titles.join(Pick(workbook_texts::kListSeparator)),
                                                QString::number(headerRow + 1)));
}

void SheetWarnings::ColumnMissing(const QStringList& aliases, const UiTextPair& instead)
{
    masterData_.messages.push_back(Pick(workbook_texts::kColumnMissing)
                                       .arg(sheet_.name, aliases.join(QStringLiteral(" / ")), Pick(instead)));
}

// The texts for out of range and negative use the number kept in the reading, the ones for bad
// text and dates the cell's text. A date is a Number cell, so its text is the stored number
// formatted plainly.
QString SheetWarnings::FaultText(int row, int column, const NumberCellReading& cell, double fallback)
{
    const NumberCellFault fault = cell.fault;
    using namespace workbook_texts;
    const QString instead = FormatNumberText(fallback);
    const QString shown = ReadCellText(sheet_, row, column);
    switch (fault) {
    case NumberCellFault::None: return QString();
    case NumberCellFault::NotANumber: return Pick(kNotANumber).arg(shown, instead);
    case NumberCellFault::Boolean:
        return Pick(kBooleanRefused)
            .arg(cell.read != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), instead);
    case NumberCellFault::Date: return Pick(kDateRefused).arg(shown, instead);
    // An error cell reads as Empty and has no text to show, so only the replacement value is
    // named.
    case NumberCellFault::Error: return Pick(kErrorRefused).arg(instead);
    case NumberCellFault::OutOfRange:
        return Pick(kOutOfRangeRefused).arg(FormatNumberText(cell.read), instead);
    case NumberCellFault::Negative: return Pick(kNegativeRefused).arg(FormatNumberText(cell.read), instead);
    }
    return QString();
}

// Returns a usable value in every case and adds a message only for a fault. The fallback named in
// the message is the same one ReadNumberCell returned.
double SheetWarnings::Number(int row, const QString& record, int column, const NumberField& field)
{
    const NumberCellReading cell = ReadNumberCell(sheet_, row, column, field);
    if (cell.fault != NumberCellFault::None)
        Add(row, record, column, FaultText(row, column, cell, field.fallback));
    return cell.value;
}

NumberCellReading ReadNumberCell(XlsxWorksheet& sheet, int row, int column, const NumberField& field)
{
    // A field without a column takes its fallback silently; the missing column is not a fault of
    // each row.
    if (row < 0 || column < 0)
        return {field.fallback, NumberCellFault::None};
    const auto refused = [&](NumberCellFault fault) { return NumberCellReading{field.fallback, fault}; };
    double value = 0.0;
    switch (sheet.CellType(row, column)) {
    case XlsxCellKind::Empty:
        // An error cell is reported as Empty, so it has to be told apart here before the cell is
        // taken as blank. A truly empty cell gives the default reading, not the field's fallback,
        // and no fault.
        if (sheet.CellHoldsError(row, column))
            return refused(NumberCellFault::Error);
        return {};
    case XlsxCellKind::Boolean:
        return {field.fallback, NumberCellFault::Boolean, sheet.CellNumber(row, column)};
    case XlsxCellKind::Number:
        // A cell of kind Number may still stand for a boolean or a date. Both are refused before
        // the number is used.
        if (sheet.CellIsBooleanNumber(row, column))
            return {field.fallback, NumberCellFault::Boolean, sheet.CellNumber(row, column)};
        if (sheet.CellIsDate(row, column))
            return refused(NumberCellFault::Date);
        value = sheet.CellNumber(row, column);
        break;
    case XlsxCellKind::Text: {
        const QString text = ReadCellText(sheet, row, column);
        if (text.isEmpty())
            return {};  // blanks only: an empty cell
        if (!ParseNumberText(text, value))
            return refused(NumberCellFault::NotANumber);
        break;
    }
    }
    // Range is tested before sign, so a negative number beyond the limit is reported as out of
    // range, not as negative.
    NumberCellReading reading{value, NumberCellFault::None, value};
    if (!SheetValueInRange(value, field.limit))
        reading = refused(NumberCellFault::OutOfRange);
    else if (value < 0 && !field.negative)
        reading = refused(NumberCellFault::Negative);
    // refused() leaves this unset. With a limit of 1000, a cell holding 1200 returns the fallback
    // as its value and 1200 here for the message.
    reading.read = value;
    return reading;
}

// Clamps before converting, since lround has no defined result for a value that does not fit a
// long. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN gives 0.
std::int32_t RoundToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::lround(value));
}
