#include "workbooks/MasterData.h"

#include "model/Text.h"
#include "model/Length.h"
#include "workbooks/WorkbookTexts.h"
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
    for (const QChar c : text) {
        if (c.isSpace() || IsDroppedHeaderChar(c))
            continue;
        if (c >= u'A' && c <= u'Z')
            result.append(QChar(c.unicode() - u'A' + u'a'));
        else
            result.append(c);
    }
    return result;
}

int FindHeaderColumn(XlsxWorksheet& sheet, const QStringList& aliases)
{
    QStringList wanted;
    wanted.reserve(aliases.size());
    for (const QString& alias : aliases)
        wanted.append(NormalizeHeaderText(alias));

    const int columns = std::max(sheet.UsedColumnCount(), kMinimumHeaderColumns);
    QStringList headers;
    headers.reserve(columns);
    for (int column = 0; column < columns; ++column)
        headers.append(NormalizeHeaderText(ReadCellText(sheet, 0, column)));

    for (int column = 0; column < columns; ++column) {
        const QString& header = headers[column];
        if (!header.isEmpty() && wanted.contains(header))
            return column;
    }
    for (int column = 0; column < columns; ++column) {
        const QString& header = headers[column];
        if (header.size() < kMinimumContainmentLength)
            continue;
        for (const QString& alias : wanted) {
            if (alias.size() < kMinimumContainmentLength)
                continue;
            if (header.contains(alias) || alias.contains(header))
                return column;
        }
    }
    return -1;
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
