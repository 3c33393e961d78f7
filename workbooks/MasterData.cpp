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

constexpr int kMinimumHeaderColumns = 24;
constexpr qsizetype kMinimumContainmentLength = 3;

}  // namespace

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
        if (c.isSpace() || IsDroppedHeaderChar(c))
            continue;
        if (c >= u'A' && c <= u'Z')
            result.append(QChar(c.unicode() - u'A' + u'a'));
        else
            result.append(c);
    }
    return result;
}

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

// How strongly a header matches a field by containment: the length of the longest alias (of 3
// or more characters) it contains, or of the header where an alias contains it; 0 for none.
qsizetype ContainmentStrength(const QString& header, const QStringList& aliases)
{
    if (header.size() < kMinimumContainmentLength)
        return 0;
    qsizetype strength = 0;
    for (const QString& alias : aliases) {
        if (alias.size() < kMinimumContainmentLength)
            continue;
        if (header.contains(alias))
            strength = std::max(strength, alias.size());
        else if (alias.contains(header))
            strength = std::max(strength, header.size());
    }
    return strength;
}

}  // namespace

HeaderColumns MapHeaderFields(XlsxWorksheet& sheet, const std::vector<QStringList>& fields)
{
    std::vector<QStringList> wanted;
    wanted.reserve(fields.size());
    for (const QStringList& aliases : fields) {
        QStringList normalized;
        for (const QString& alias : aliases)
            normalized.append(NormalizeHeaderText(alias));
        wanted.push_back(normalized);
    }
    const int columns = std::max(sheet.UsedColumnCount(), kMinimumHeaderColumns);
    const auto at = [](int column) { return static_cast<std::size_t>(column); };
    std::vector<QString> headers;
    headers.reserve(at(columns));
    for (int column = 0; column < columns; ++column)
        headers.push_back(NormalizeHeaderText(ReadCellText(sheet, 0, column)));

    HeaderColumns result;
    result.columns.assign(fields.size(), -1);
    // Exact names first: a header equal to a field's alias names that field, and no other field
    // ever takes it, whether or not its own field reads it.
    std::vector<bool> named(at(columns), false);
    std::vector<std::vector<int>> exact(fields.size());
    for (int column = 0; column < columns; ++column) {
        const QString& header = headers[at(column)];
        if (header.isEmpty())
            continue;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (wanted[f].contains(header)) {
                exact[f].push_back(column);
                named[at(column)] = true;
                break;
            }
        }
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (!exact[f].empty())
            result.columns[f] = exact[f].front();
    }

    // Then containment, among the headers no field names: the longest alias found decides which
    // field a header goes to; a field takes its strongest header, the leftmost among equals.
    struct Candidate {
        std::size_t field;
        int column;
        qsizetype strength;
    };
    std::vector<Candidate> candidates;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        for (int column = 0; column < columns; ++column) {
            if (named[at(column)])
                continue;
            const qsizetype strength = ContainmentStrength(headers[at(column)], wanted[f]);
            if (strength > 0)
                candidates.push_back({f, column, strength});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.strength > b.strength; });
    std::vector<bool> taken = named;
    for (const Candidate& c : candidates) {
        if (result.columns[c.field] >= 0 || taken[at(c.column)])
            continue;
        result.columns[c.field] = c.column;
        taken[at(c.column)] = true;
    }

    // Every header that could be a field besides the one it reads: its other exact ones, and the
    // ones containing its aliases that no other field reads.
    const auto readByOther = [&](std::size_t field, int column) {
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (f != field && result.columns[f] == column)
                return true;
        }
        return false;
    };
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (result.columns[f] < 0)
            continue;
        std::vector<int> could = exact[f];
        could.push_back(result.columns[f]);
        for (const Candidate& c : candidates) {
            if (c.field == f && !readByOther(f, c.column))
                could.push_back(c.column);
        }
        std::sort(could.begin(), could.end());
        could.erase(std::unique(could.begin(), could.end()), could.end());
        if (could.size() >= 2)
            result.choices.push_back({f, std::move(could), result.columns[f]});
    }
    return result;
}

QString ReadCellText(XlsxWorksheet& sheet, int row, int column)
{
    if (row < 0 || column < 0)
        return QString();
    switch (sheet.CellType(row, column)) {
    case XlsxCellKind::Number: return FormatNumberText(sheet.CellNumber(row, column));
    case XlsxCellKind::Text: return TrimBlanks(sheet.CellText(row, column));
    case XlsxCellKind::Boolean:
    case XlsxCellKind::Empty: return QString();
    }
    return QString();
}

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

QString KeepCellTextForm(const QString& current, const QString& written)
{
    const auto currentRuns = NumberRuns(current);
    const auto writtenRuns = NumberRuns(written);
    if (currentRuns.empty() || currentRuns.size() != writtenRuns.size())
        return written;
    QString text = current;
    // From the last run back, so earlier positions stay valid.
    for (std::size_t i = currentRuns.size(); i-- > 0;)
        text.replace(currentRuns[i].first, currentRuns[i].second,
                     written.mid(writtenRuns[i].first, writtenRuns[i].second));
    return text;
}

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
    if (!std::isfinite(millimetres) || std::fabs(millimetres) > kMaxSheetLengthMm)
        return false;
    value = RoundMillimetres(millimetres, OutOfRange::Zero);  // in range: checked above
    return true;
}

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

void SheetWarnings::Add(int row, const QString& record, int column, const QString& what)
{
    if (column < 0) {
        masterData_.messages.push_back(
            Pick(workbook_texts::kRowWarning).arg(sheet_.name, QString::number(row + 1), record, what));
        return;
    }
    masterData_.messages.push_back(
        Pick(workbook_texts::kCellWarning)
            .arg(sheet_.name, QString::number(row + 1), record, ReadCellText(sheet_, 0, column), what));
}

void SheetWarnings::ColumnChoice(const QStringList& aliases, const HeaderChoice& choice)
{
    const auto named = [this](int column) {
        std::string letters = FormatCellReference(0, column);
        letters.pop_back();  // the row's "1"
        return Pick(workbook_texts::kHeaderNamed)
            .arg(ReadCellText(sheet_, 0, column), QString::fromStdString(letters));
    };
    QStringList columns;
    for (const int column : choice.columns)
        columns.append(named(column));
    masterData_.messages.push_back(Pick(workbook_texts::kColumnChoice)
                                       .arg(sheet_.name, columns.join(Pick(workbook_texts::kListSeparator)),
                                            aliases.join(QStringLiteral(" / ")), named(choice.read)));
}

void SheetWarnings::ColumnMissing(const QStringList& aliases, const UiTextPair& instead)
{
    masterData_.messages.push_back(Pick(workbook_texts::kColumnMissing)
                                       .arg(sheet_.name, aliases.join(QStringLiteral(" / ")), Pick(instead)));
}

double SheetWarnings::Number(int row, const QString& record, int column, double fallback)
{
    if (column < 0)
        return fallback;
    double value = 0.0;
    if (sheet_.CellType(row, column) != XlsxCellKind::Text)
        return ReadCellNumber(sheet_, row, column);
    const QString text = ReadCellText(sheet_, row, column);
    if (text.isEmpty())
        return 0.0;  // blanks only: an empty cell
    if (ParseNumberText(text, value))
        return value;
    Add(row, record, column, Pick(workbook_texts::kNotANumber).arg(text, FormatNumberText(fallback)));
    return fallback;
}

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
