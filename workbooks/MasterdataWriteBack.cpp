// The write-backs into the masterdata workbook: mold colours, mold specs and arm sizes, each cell
// set only where the import would read another value, and only in a row that still holds its
// record.

#include "workbooks/MasterdataWriteBack.h"

#include "model/Length.h"
#include "platform/AtomicFile.h"
#include "workbooks/EquipmentSheet.h"
#include "workbooks/LayoutWorkbookHelpers.h"
#include "workbooks/MasterData.h"
#include "model/ColourText.h"
#include "workbooks/ProductSheet.h"
#include "workbooks/SizeText.h"
#include "workbooks/WorkbookTexts.h"
#include "xlsx/XlsxCells.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxWorkbook.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <tuple>

namespace {

using workbook_texts::WriteBackTexts;

// A record whose stored row holds another record now: its row, its name and, for a mold, its
// sequence number.
struct SkippedRecord {
    std::int32_t row = 0;
    QString name;
    std::optional<std::int32_t> seq;

    bool operator==(const SkippedRecord&) const = default;
};

// Why a cell was left as it stood.
enum class RefusalKind : std::uint8_t {
    NotRead,  // the import did not take a mold's sizes from it cleanly: it named the cell
    FormCannotCarry,  // the value written in the cell's form would read back as another
    NumberNotRead,  // the import did not take its number: it named the cell
    Formula,  // it holds a formula, which a value written would replace
};

// A cell left unwritten; the record's edit stays unsaved.
struct RefusedCell {
    SkippedRecord mold;  // or the arm
    QString cell;  // "C5"
    RefusalKind kind = RefusalKind::NotRead;
};

// What recording one write-back's cell edits came to.
struct SheetEditResult {
    bool columnsFit = true;  // false: a needed column would lie past the format's last one
    int cells = 0;  // cells set: values that changed and headers of added columns
    std::vector<MasterdataCellChange> changes;  // every cell set, in order (sheet left empty)
    std::vector<MasterdataCellChange> addedColumns;  // the header cells of added columns
    std::vector<SkippedRecord> skipped;  // records whose stored row holds another record now
    std::vector<RefusedCell> refused;  // the edits they hold stay unsaved
};

// Records the cell edits of one write-back on the sheet. A record is written only into a row
// that still holds it: the sheet may have been sorted or edited since the import.
using SheetEdit = SheetEditResult (*)(const MasterData&, XlsxWorksheet&);

// At most this many skipped records are named; the rest are counted.
constexpr std::size_t kNamedSkippedRecords = 10;

// A workbook marked read-only (no write permission bit, or none for us). A rename replaces such a
// file on Linux, where a read-only file elsewhere refuses the replace; it is left alone here too.
bool IsReadOnlyFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    constexpr auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & writeBits);
}

WriteOutcome Fail(QString& error, const QString& text)
{
    error = text;
    return WriteOutcome::NoneWritten;
}

QString SkippedRecordText(const SkippedRecord& record, UiLanguage language)
{
    if (record.seq)
        return PickUiText(language, workbook_texts::kMoldRecord)
            .arg(QString::number(record.row), record.name, QString::number(*record.seq));
    return PickUiText(language, workbook_texts::kArmRecord).arg(QString::number(record.row), record.name);
}

QString SkippedRecordsText(const WriteBackTexts& texts, const std::vector<SkippedRecord>& skipped,
                           UiLanguage language)
{
    QStringList named;
    for (std::size_t i = 0; i < skipped.size() && i < kNamedSkippedRecords; ++i)
        named.append(SkippedRecordText(skipped[i], language));
    QString text = PickUiText(language, texts.rowsMoved)
                   + named.join(PickUiText(language, workbook_texts::kListSeparator));
    if (skipped.size() > kNamedSkippedRecords)
        text += PickUiText(language, workbook_texts::kListTotal).arg(skipped.size());
    return text + PickUiText(language, workbook_texts::kSentenceEnd);
}

// The lead of the list of cells refused for one reason.
const UiTextPair& RefusalLead(RefusalKind kind)
{
    switch (kind) {
    case RefusalKind::NotRead: return workbook_texts::kSizeCellsNotRead;
    case RefusalKind::FormCannotCarry: return workbook_texts::kSizeCellsCannotCarry;
    case RefusalKind::NumberNotRead: return workbook_texts::kNumberCellsNotRead;
    case RefusalKind::Formula: break;
    }
    return workbook_texts::kFormulaCellsLeft;
}

// The refused cells of one kind, led by the text that says why; empty when there are none.
QString RefusedCellsText(const std::vector<RefusedCell>& refused, RefusalKind kind, UiLanguage language)
{
    QStringList named;
    std::size_t count = 0;
    for (const RefusedCell& r : refused) {
        if (r.kind != kind)
            continue;
        if (++count > kNamedSkippedRecords)
            continue;
        if (r.mold.seq)
            named.append(
                PickUiText(language, workbook_texts::kRefusedCell)
                    .arg(QString::number(r.mold.row), r.mold.name, QString::number(*r.mold.seq), r.cell));
        else
            named.append(PickUiText(language, workbook_texts::kRefusedArmCell)
                             .arg(QString::number(r.mold.row), r.mold.name, r.cell));
    }
    if (count == 0)
        return QString();
    const UiTextPair& lead = RefusalLead(kind);
    QString text =
        PickUiText(language, lead) + named.join(PickUiText(language, workbook_texts::kListSeparator));
    if (count > kNamedSkippedRecords)
        text += PickUiText(language, workbook_texts::kListTotal).arg(count);
    return text + PickUiText(language, workbook_texts::kSentenceEnd);
}

void AppendChanges(const XlsxWorkbook& workbook, int sheetIndex,
                   const std::vector<MasterdataCellChange>& made, std::vector<MasterdataCellChange>& changes)
{
    const QString* name = workbook.SheetName(sheetIndex);
    for (MasterdataCellChange change : made) {
        change.sheet = name ? *name : QString();
        changes.push_back(std::move(change));
    }
}

// Why the file is left alone although the package could replace it, in the package's words.
QString RefusalReason(const QString& path)
{
    if (platform::HasOfficeLockFile(QFile::encodeName(path).toStdString()))
        return QStringLiteral("file is open in another program: ") + path;
    if (IsReadOnlyFile(path))
        return QStringLiteral("file is read-only: ") + path;
    return QString();
}

// Opens the workbook afresh, lets `edit` record its cells on sheet `sheetIndex`, and saves over
// the same path. The file is replaced only by a complete save, and never while a spreadsheet
// program holds it open (Linux would let the replace through).
// `open`, when given, is the workbook as just read from the path, used instead.
// With `changes`, the cells set are appended to it once the workbook was saved, each under the
// sheet's name.
WriteOutcome RunWriteBack(const MasterData& masterData, QString& error, std::vector<QString>* warnings,
                          int sheetIndex, const WriteBackTexts& texts, UiLanguage language, SheetEdit edit,
                          XlsxWorkbook* open = nullptr, std::vector<std::int32_t>* skippedRows = nullptr,
                          std::vector<MasterdataCellChange>* changes = nullptr)
{
    const QString& path = masterData.workbookPath;
    if (path.isEmpty())
        return WriteOutcome::AllWritten;
    try {
        std::unique_ptr<XlsxWorkbook> opened;
        XlsxWorkbook* workbook = open;
        if (!workbook) {
            opened = NewWorkbookOrNull();
            if (!opened)
                return Fail(error, PickUiText(language, texts.noObject));
            if (!opened->Open(path))
                return Fail(error, PickUiText(language, texts.cannotOpen));
            workbook = opened.get();
        }
        XlsxWorksheet* sheet = workbook->Sheet(sheetIndex);
        if (!sheet)
            return Fail(error, PickUiText(language, texts.noSheet));
        const SheetEditResult edited = edit(masterData, *sheet);
        if (!edited.columnsFit)
            return Fail(error, PickUiText(language, texts.saveFailed));
        // Nothing to save when no cell changed: the file stays as the plant left it.
        if (edited.cells > 0) {
            const QString refusal = RefusalReason(path);
            if (!refusal.isEmpty())
                workbook->SetError(refusal);
            if (!refusal.isEmpty() || !workbook->Save(path))
                return Fail(error, AppendXlsxError(PickUiText(language, texts.saveFailed), workbook));
            AppendXlsxWarnings(*workbook, warnings);
            if (changes)
                AppendChanges(*workbook, sheetIndex, edited.changes, *changes);
        }
        if (skippedRows) {
            for (const SkippedRecord& record : edited.skipped)
                skippedRows->push_back(record.row);
            for (const RefusedCell& refused : edited.refused)
                skippedRows->push_back(refused.mold.row);
        }
        QStringList unwritten;
        if (!edited.skipped.empty())
            unwritten.append(SkippedRecordsText(texts, edited.skipped, language));
        for (const RefusalKind kind : {RefusalKind::NotRead, RefusalKind::FormCannotCarry,
                                       RefusalKind::NumberNotRead, RefusalKind::Formula}) {
            const QString text = RefusedCellsText(edited.refused, kind, language);
            if (!text.isEmpty())
                unwritten.append(text);
        }
        if (!unwritten.isEmpty()) {
            error = unwritten.join(QStringLiteral("\r\n"));
            return WriteOutcome::SomeWritten;
        }
        return WriteOutcome::AllWritten;
    } catch (const std::exception&) {
        // Out of memory or the like: the file was not replaced, the data stays in memory.
        return Fail(error, PickUiText(language, texts.saveFailed));
    }
}

// The columns a write-back would add to sheet `sheetIndex`: its edits recorded on the workbook as
// read, never saved.
std::vector<MasterdataCellChange> PlanAddedColumns(const MasterData& masterData, int sheetIndex,
                                                   SheetEdit edit)
{
    std::vector<MasterdataCellChange> added;
    if (masterData.workbookPath.isEmpty())
        return added;
    try {
        std::unique_ptr<XlsxWorkbook> workbook = NewWorkbookOrNull();
        if (!workbook || !workbook->Open(masterData.workbookPath))
            return added;
        XlsxWorksheet* sheet = workbook->Sheet(sheetIndex);
        if (!sheet)
            return added;
        AppendChanges(*workbook, sheetIndex, edit(masterData, *sheet).addedColumns, added);
    } catch (const std::exception&) {
        // The save itself will say what went wrong.
    }
    return added;
}

// A new column after the used ones, with its header in the header row; -1 when the sheet already
// uses its last column (a header past it would make a file spreadsheet programs must repair).
int AddHeaderColumn(XlsxWorksheet& sheet, int headerRow, const QString& header)
{
    const int column = std::max(sheet.UsedColumnCount(), 0);
    if (column >= kXlsxMaxColumns)
        return -1;
    sheet.SetCellText(headerRow, column, header);
    return column;
}

// The 0-based sheet row of a record, or -1 when it is not written: rows 0 or less were not read
// from the sheet, rows past the format's last one cannot be written into a valid file.
int RecordRow(std::int32_t sheetRow)
{
    return sheetRow > 0 && sheetRow <= kXlsxMaxRows ? sheetRow - 1 : -1;
}

bool SameNumber(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Sets the cells of one write-back. A cell is set only when what the import reads from it
// differs from the record's value, so a save changes the values a user changed and no other
// cell; a missing column gets its header when a value first needs it.
class CellEditor {
public:
    CellEditor(XlsxWorksheet& sheet, SheetEditResult& result, int headerRow)
        : sheet_(sheet), result_(result), headerRow_(headerRow)
    {}

    // The column, added with its header when missing; false (and columnsFit false) when the
    // sheet has no column left.
    bool Column(std::int32_t& column, const QString& header)
    {
        if (column < 0) {
            column = AddHeaderColumn(sheet_, headerRow_, header);
            if (column < 0) {
                result_.columnsFit = false;
                return false;
            }
            Note(headerRow_, column, QString());
            result_.addedColumns.push_back(result_.changes.back());
            if (undo_)
                undo_->added.push_back(&column);
        }
        return true;
    }

    // The record whose row the cells set next belong to, as a refusal names it.
    void ForRecord(const SkippedRecord& record) { record_ = record; }

    // Every set leaves a cell holding a formula as it stands, named in `refused` (true: no
    // failure).
    bool Number(int row, std::int32_t& column, const QString& header, double value)
    {
        if (HoldsFormula(row, column))
            return true;
        if (!Column(column, header))
            return false;
        const QString before = ReadCellText(sheet_, row, column);
        sheet_.SetCellNumber(row, column, value);
        Note(row, column, before);
        return true;
    }

    bool Text(int row, std::int32_t& column, const QString& header, const QString& text)
    {
        if (HoldsFormula(row, column))
            return true;
        if (!Column(column, header))
            return false;
        const QString before = ReadCellText(sheet_, row, column);
        sheet_.SetCellText(row, column, text);
        Note(row, column, before);
        return true;
    }

    // The edits from here on can be taken back together (Undo), until Keep. Every cell set in
    // between was not edited before: each row's cells are set once, a column is added once.
    void Begin()
    {
        undo_ = Undo{{},
                     {},
                     sheet_.editedColumnCount,
                     result_.cells,
                     result_.changes.size(),
                     result_.addedColumns.size()};
    }
    void Keep() { undo_.reset(); }
    // The columns of `row` set since Begin, left to right.
    std::vector<int> ColumnsSet(int row) const
    {
        std::vector<int> columns;
        if (undo_) {
            for (const std::int64_t key : undo_->keys) {
                if (CellKeyRow(key) == row)
                    columns.push_back(CellKeyColumn(key));
            }
        }
        std::sort(columns.begin(), columns.end());
        return columns;
    }
    // Takes back the edits since Begin: the cells, the headers of columns added and the columns
    // themselves (their indices in the map go back to -1).
    void TakeBack()
    {
        if (!undo_)
            return;
        for (const std::int64_t key : undo_->keys)
            sheet_.editedCells.erase(key);
        for (std::int32_t* column : undo_->added)
            *column = -1;
        sheet_.editedColumnCount = undo_->columnCount;
        result_.cells = undo_->cells;
        result_.changes.resize(undo_->changes);
        result_.addedColumns.resize(undo_->addedColumns);
        undo_.reset();
    }

    // A size column's cell as the import reads it: 0 for no column, or a value that is no size
    // the import takes (negative or out of `limit`).
    double Read(int row, std::int32_t column, double limit) const
    {
        const double value = column >= 0 ? ReadNumberCell(sheet_, row, column, kSizeColumnField).value : 0.0;
        return SheetAmountAccepted(value, limit) ? value : 0.0;
    }

    // Sets a number field's cell to `value` where the import read another value from it
    // (`same` compares the two). A cell whose number the import refused (it named it) is left
    // and named; a value equal to what it read instead is no change to write.
    template <typename Same>
    bool SetNumberField(int row, std::int32_t& column, const QString& header, const NumberField& field,
                        double value, Same same)
    {
        const NumberCellReading held = ReadNumberCell(sheet_, row, column, field);
        if (same(held.value, value))
            return true;
        if (held.fault != NumberCellFault::None) {
            Refuse(row, column, RefusalKind::NumberNotRead);
            return true;
        }
        return Number(row, column, header, value);
    }

    QString ReadText(int row, std::int32_t column) const
    {
        return column >= 0 ? ReadCellText(sheet_, row, column) : QString();
    }

    XlsxWorksheet& Sheet() const { return sheet_; }

private:
    static QString CellName(int row, int column)
    {
        return QString::fromStdString(FormatCellReference(row, column));
    }

    void Refuse(int row, int column, RefusalKind kind)
    {
        result_.refused.push_back({record_, CellName(row, column), kind});
    }

    bool HoldsFormula(int row, int column)
    {
        if (column < 0 || !sheet_.CellHoldsFormula(row, column))
            return false;
        Refuse(row, column, RefusalKind::Formula);
        return true;
    }

    void Note(int row, int column, const QString& before)
    {
        ++result_.cells;
        result_.changes.push_back(
            {QString(), CellName(row, column), before, ReadCellText(sheet_, row, column)});
        if (undo_)
            undo_->keys.push_back(MakeCellKey(row, column));
    }

    struct Undo {
        std::vector<std::int64_t> keys;
        std::vector<std::int32_t*> added;
        std::int32_t columnCount = 0;
        int cells = 0;
        std::size_t changes = 0;
        std::size_t addedColumns = 0;
    };

    XlsxWorksheet& sheet_;
    SheetEditResult& result_;
    int headerRow_ = 0;
    std::optional<Undo> undo_;
    SkippedRecord record_;
};

// The riser list in the form of the row's text: its separator ("250/500" stays "/") and, where
// the count of heights is the same, its spacing and marks.
QString RiserTextForRow(const std::vector<Length>& risers, const QString& current)
{
    static const QRegularExpression kGap(QStringLiteral("[0-9.]+([^0-9.]+)[0-9.]"));
    const QRegularExpressionMatch gap = kGap.match(current);
    const QString separator = gap.hasMatch() ? gap.captured(1) : QStringLiteral(",");
    return KeepCellTextForm(current, RiserListText(risers, LengthUnit::Millimetre, separator));
}

// The 0-based row of a mold that is to be written, or -1; a row that no longer holds the mold
// is counted as skipped.
int MoldRowToWrite(XlsxWorksheet& sheet, const ProductColumnMap& map, const MoldRecord& mold,
                   SheetEditResult& result)
{
    const int row = RecordRow(mold.sheetRow);
    if (row < 0)
        return -1;
    if (!ProductRowHoldsMold(sheet, map, row, mold)) {
        result.skipped.push_back(SkippedRecord{mold.sheetRow, mold.name, mold.seq});
        return -1;
    }
    return row;
}

SheetEditResult EditColours(const MasterData& masterData, XlsxWorksheet& sheet)
{
    SheetEditResult result;
    ProductColumnMap map = MapProductColumns(sheet);
    CellEditor cells(sheet, result, map.HeaderRow);
    for (const MoldRecord& mold : masterData.molds) {
        std::int32_t colour = -1;
        if (!ParseColourText(mold.colorText, colour))
            continue;
        const int row = MoldRowToWrite(sheet, map, mold, result);
        cells.ForRecord({mold.sheetRow, mold.name, mold.seq});
        std::int32_t held = -1;
        // A cell naming the colour in another form ("#adb4be") already holds it.
        if (row < 0 || (ParseColourText(cells.ReadText(row, map.Colour), held) && held == colour))
            continue;
        if (!cells.Text(row, map.Colour, QStringLiteral("颜色"), mold.colorText))
            break;
    }
    return result;
}

// A size column of a product row: where it stands and the value it would hold.
struct SizeColumn {
    std::int32_t* column;
    double given;  // the cell's value now, 0 when empty
    double value;  // centimetres
};

// True when a length, width or height cell reads as a size the import takes.
bool HoldsSize(double centimetres)
{
    return centimetres > 0.0 && CentimetresToMillimetres(centimetres) <= kMaxMoldSizeMm;
}

// The cell where a row's size warning stands: its size text, else its first size column that
// holds something.
QString WarnedSizeCell(XlsxWorksheet& sheet, const ProductColumnMap& map, int row)
{
    int column = map.SizeCm;
    if (column < 0 || sheet.CellType(row, column) == XlsxCellKind::Empty) {
        for (const int c : {map.Length, map.Width, map.Height}) {
            if (c >= 0 && sheet.CellType(row, c) != XlsxCellKind::Empty) {
                column = c;
                break;
            }
        }
    }
    return QString::fromStdString(FormatCellReference(row, std::max(column, 0)));
}

// `written` in the place of the trimmed text inside `raw`: the blanks and line breaks around the
// cell's text stay as they stood.
QString WithOuterBlanks(const QString& raw, const QString& written)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    qsizetype lead = 0;
    while (lead < raw.size() && blank(raw[lead]))
        ++lead;
    qsizetype trail = 0;
    while (trail < raw.size() - lead && blank(raw[raw.size() - 1 - trail]))
        ++trail;
    return raw.left(lead) + written + raw.right(trail);
}

// The size cells of a mold whose row reads as other sizes, in the row's own form, and only the
// cells the import took the row's sizes from without a warning:
// - where its size text gave them, the text (the numbers that change replaced, every other part
//   and the blanks around it kept), and the length, width and height cells holding a size keep
//   step;
// - where its columns gave them, the columns, never the text;
// - where nothing did (the import named the row), no cell: the cell is named in
//   `result.refused`. A row whose size cells are all empty has nothing to lose: the sizes go
//   into its columns, or into a size text.
bool WriteMoldSizes(CellEditor& cells, ProductColumnMap& map, int row, const MoldRecord& mold,
                    SheetEditResult& result)
{
    XlsxWorksheet& sheet = cells.Sheet();
    const MoldSpecSizes sizes = MoldSpecView(mold);
    const QString current = cells.ReadText(row, map.SizeCm);
    const auto given = [&](std::int32_t column) {
        return column >= 0 ? ReadNumberCell(sheet, row, column, kSizeColumnField).value : 0.0;
    };
    const auto centimetres = [](Length size) { return LengthToCentimetres(std::max<Length>(size, 0)); };
    SizeColumn columns[] = {{&map.Length, given(map.Length), centimetres(sizes.length)},
                            {&map.Width, given(map.Width), centimetres(sizes.width)},
                            {&map.Height, given(map.Height), centimetres(sizes.height)}};
    const auto empty = [&](std::int32_t column) {
        return column < 0 || sheet.CellType(row, column) == XlsxCellKind::Empty;
    };
    const bool allEmpty = empty(map.SizeCm) && empty(map.Length) && empty(map.Width) && empty(map.Height);
    const SkippedRecord record{mold.sheetRow, mold.name, mold.seq};
    const RowSizeSource source = ReadRowSizeSource(sheet, map, row);
    if (source == RowSizeSource::None && !allEmpty) {
        result.refused.push_back({record, WarnedSizeCell(sheet, map, row), RefusalKind::NotRead});
        return true;
    }
    const bool columnsExist = map.Length >= 0 && map.Width >= 0 && map.Height >= 0;

    if (source == RowSizeSource::Text || (allEmpty && !columnsExist)) {
        const std::optional<QString> text = SizeTextForRow(mold, current, RowReadsRound(sheet, map, row));
        if (!text) {
            const QString cell = QString::fromStdString(FormatCellReference(row, map.SizeCm));
            result.refused.push_back({record, cell, RefusalKind::NotRead});
            return true;
        }
        const QString raw = map.SizeCm >= 0 ? QString(sheet.CellText(row, map.SizeCm)) : QString();
        if (*text != current
            && !cells.Text(row, map.SizeCm, QStringLiteral("尺寸"), WithOuterBlanks(raw, *text)))
            return false;
        // The columns only follow: those holding a size keep step, others stay as they are.
        for (const SizeColumn& c : columns) {
            if (HoldsSize(c.given) && !SameNumber(c.given, c.value)
                && !cells.Number(row, *c.column, QString(), c.value))
                return false;
        }
        return true;
    }
    // The columns hold the sizes. A round mold's list reads the given columns in order: its
    // diameter goes into the first of length and width (length when neither is given), the other
    // only where it holds a value.
    bool needed[] = {true, true, true};
    if (mold.round) {
        const bool widthOnly = columns[0].given == 0.0 && columns[1].given != 0.0;
        needed[0] = !widthOnly;
        needed[1] = widthOnly || columns[1].given != 0.0;
    }
    const bool columnsHold = std::all_of(std::begin(columns), std::end(columns), [&](const SizeColumn& c) {
        return !needed[&c - columns] || *c.column >= 0;
    });
    if (!columnsHold) {
        // A size no column can hold: a text of three numbers, which the import takes before the
        // columns, where the row's text is empty; a text whose sizes the columns replaced stays.
        if (!empty(map.SizeCm)) {
            const QString cell = QString::fromStdString(FormatCellReference(row, map.SizeCm));
            result.refused.push_back({record, cell, RefusalKind::FormCannotCarry});
            return true;
        }
        MoldRecord written = mold;
        written.sizeValues = {sizes.length, sizes.width, sizes.height};
        return cells.Text(row, map.SizeCm, QStringLiteral("尺寸"), FormatSizeText(written));
    }
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        const SizeColumn& c = columns[i];
        if ((needed[i] || c.given != 0.0)
            && !SameNumber(cells.Read(row, *c.column, kMaxSheetLengthMm), c.value)
            && !cells.Number(row, *c.column, QString(), c.value))
            return false;
    }
    return true;
}

// True when the row reads back, by the import's own reading, as the mold's sizes and shape.
bool RowReadsAsMold(XlsxWorksheet& sheet, const ProductColumnMap& map, int row, const MoldRecord& mold)
{
    return RowReadsRound(sheet, map, row) == mold.round
           && ReadRowSizeSource(sheet, map, row) != RowSizeSource::None
           && RowSpecSizes(sheet, map, row, mold.round) == MoldSpecView(mold);
}

// The cells of one mold that read as other values than the record's. Its size cells are read
// back before they stay: a value the cell's form cannot carry (a decimal comma takes two
// decimals) leaves them as they stood, named in `result.refused`.
bool WriteMoldSpecs(CellEditor& cells, ProductColumnMap& map, int row, const MoldRecord& mold,
                    SheetEditResult& result)
{
    XlsxWorksheet& sheet = cells.Sheet();
    cells.ForRecord({mold.sheetRow, mold.name, mold.seq});
    // A weight that is no finite number would make an unreadable cell.
    const double weight = std::isfinite(mold.weightKg) && mold.weightKg > 0 ? mold.weightKg : 0.0;
    if (!cells.SetNumberField(row, map.Weight, QStringLiteral("重"), kMoldWeightField, weight, SameNumber))
        return false;
    // A round mold whose row reads as round already keeps its shape word and its size marker.
    const bool shapeNeeded = map.FootprintShape >= 0 && mold.round && !RowReadsRound(sheet, map, row);
    if (RowSpecSizes(sheet, map, row, mold.round) != MoldSpecView(mold) || shapeNeeded) {
        const std::size_t refusedBefore = result.refused.size();
        cells.Begin();
        if (!WriteMoldSizes(cells, map, row, mold, result))
            return false;
        if (shapeNeeded && !cells.Text(row, map.FootprintShape, QString(), QStringLiteral("圆")))
            return false;
        if (result.refused.size() > refusedBefore) {
            cells.TakeBack();
        } else if (!RowReadsAsMold(sheet, map, row, mold)) {
            for (const int column : cells.ColumnsSet(row))
                result.refused.push_back({{mold.sheetRow, mold.name, mold.seq},
                                          QString::fromStdString(FormatCellReference(row, column)),
                                          RefusalKind::FormCannotCarry});
            cells.TakeBack();
        } else {
            cells.Keep();
        }
    }
    const auto sameCount = [](double held, double count) {
        return RoundToInt32(held) == RoundToInt32(count);
    };
    if (map.MoldCount >= 0
        && !cells.SetNumberField(row, map.MoldCount, QString(), kMoldCountField,
                                 mold.moldCount > 0 ? mold.moldCount : 0, sameCount))
        return false;
    return true;
}

SheetEditResult EditProductSpecs(const MasterData& masterData, XlsxWorksheet& sheet)
{
    SheetEditResult result;
    ProductColumnMap map = MapProductColumns(sheet);
    CellEditor cells(sheet, result, map.HeaderRow);
    for (const MoldRecord& mold : masterData.molds) {
        const int row = MoldRowToWrite(sheet, map, mold, result);
        if (row >= 0 && !WriteMoldSpecs(cells, map, row, mold, result))
            break;
    }
    return result;
}

// The cells of one arm kind that read as other values than the record's.
bool WriteArmSpecs(CellEditor& cells, EquipmentColumnMap& map, int row, const ArmModel& arm)
{
    std::vector<std::tuple<std::int32_t*, const char*, Length>> lengths;
    if (arm.kind == ArmKind::Straight) {
        lengths = {{&map.StraightEnvelopeDiaMm, "StraightEnvelopeDiaMm", arm.rotationEnvelopeDiameter},
                   {&map.StraightSpiderDiaMm, "StraightSpiderDiaMm", arm.straightSpiderDiameter},
                   {&map.StraightDeadHeightMm, "StraightDeadHeightMm", arm.straightCenterDeadHeight}};
    } else if (arm.kind == ArmKind::Offset) {
        lengths = {{&map.OffsetArmVertDiaMm, "OffsetArmVertDiaMm", arm.offsetVertDiameter},
                   {&map.OffsetArmSpiderDiaMm, "OffsetArmSpiderDiaMm", arm.offsetSpiderDiameter},
                   {&map.OffsetArmSpiderYMm, "OffsetArmSpiderYMm", arm.offsetSpiderYOffset},
                   {&map.OffsetArmHorzDiaMm, "OffsetArmHorzDiaMm", arm.offsetHorzDiameter}};
    }
    cells.ForRecord({arm.id, arm.model, std::nullopt});
    // As the import reads a length: whole micrometres, 0 below one.
    const auto sameLength = [](double heldMm, double writtenMm) {
        Length held = 0;
        if (!SheetLengthFromMillimetres(heldMm, held) || held < 1)
            held = 0;
        return held == RoundMillimetres(writtenMm, OutOfRange::Zero);
    };
    for (const auto& [column, header, value] : lengths) {
        const Length written = value < 1 ? 0 : value;
        if (!cells.SetNumberField(row, *column, QString::fromLatin1(header), kArmLengthField,
                                  LengthToMillimetres(written), sameLength))
            return false;
    }
    if (arm.kind != ArmKind::Offset)
        return true;
    const QString current = cells.ReadText(row, map.OffsetArmRiserHeightMm);
    if (ParseRiserList(current) == arm.offsetRiserHeights)
        return true;
    // A number cell stays a number while it can carry the list: one height, or none as 0.
    if (map.OffsetArmRiserHeightMm >= 0 && arm.offsetRiserHeights.size() <= 1
        && cells.Sheet().CellType(row, map.OffsetArmRiserHeightMm) == XlsxCellKind::Number) {
        const Length height =
            arm.offsetRiserHeights.empty() ? 0 : std::max<Length>(arm.offsetRiserHeights[0], 0);
        return cells.Number(row, map.OffsetArmRiserHeightMm, QString(), LengthToMillimetres(height));
    }
    return cells.Text(row, map.OffsetArmRiserHeightMm, QStringLiteral("OffsetArmRiserHeightMm"),
                      RiserTextForRow(arm.offsetRiserHeights, current));
}

SheetEditResult EditSpiderSpecs(const MasterData& masterData, XlsxWorksheet& sheet)
{
    SheetEditResult result;
    // The rows are checked against the sheet as it was read, before any column is added.
    const EquipmentColumnMap readMap = MapEquipmentColumns(sheet);
    std::vector<int> rows;
    rows.reserve(masterData.arms.size());
    for (const ArmModel& arm : masterData.arms) {
        int row = RecordRow(arm.id);
        if (row >= 0 && !EquipmentRowHoldsArm(sheet, readMap, row, arm)) {
            // The two arm kinds of one machine share a row: name it once.
            const SkippedRecord record{arm.id, arm.model, std::nullopt};
            if (std::find(result.skipped.begin(), result.skipped.end(), record) == result.skipped.end())
                result.skipped.push_back(record);
            row = -1;
        }
        rows.push_back(row);
    }

    CellEditor cells(sheet, result, readMap.HeaderRow);
    EquipmentColumnMap map = readMap;
    for (std::size_t i = 0; i < masterData.arms.size(); ++i) {
        if (rows[i] >= 0 && !WriteArmSpecs(cells, map, rows[i], masterData.arms[i]))
            break;
    }
    return result;
}

}  // namespace

WriteOutcome WriteBackMoldColours(const MasterData& masterData, QString& error, UiLanguage language,
                                  std::vector<QString>* warnings, std::vector<std::int32_t>* skippedRows)
{
    return RunWriteBack(masterData, error, warnings, 0, workbook_texts::kColourTexts, language, &EditColours,
                        nullptr, skippedRows);
}

WriteOutcome WriteBackMoldColoursInto(XlsxWorkbook* open, const MasterData& masterData, QString& error,
                                      UiLanguage language, std::vector<QString>* warnings,
                                      std::vector<MasterdataCellChange>* changes)
{
    return RunWriteBack(masterData, error, warnings, 0, workbook_texts::kColourTexts, language, &EditColours,
                        open, nullptr, changes);
}

std::vector<MasterdataCellChange> PlanProductSpecColumns(const MasterData& masterData)
{
    return PlanAddedColumns(masterData, 0, &EditProductSpecs);
}

std::vector<MasterdataCellChange> PlanSpiderSpecColumns(const MasterData& masterData)
{
    return PlanAddedColumns(masterData, 1, &EditSpiderSpecs);
}

WriteOutcome WriteBackProductSpecs(const MasterData& masterData, QString& error, UiLanguage language,
                                   std::vector<QString>* warnings, std::vector<std::int32_t>* skippedRows)
{
    return RunWriteBack(masterData, error, warnings, 0, workbook_texts::kProductTexts, language,
                        &EditProductSpecs, nullptr, skippedRows);
}

WriteOutcome WriteBackSpiderSpecs(const MasterData& masterData, QString& error, UiLanguage language,
                                  std::vector<QString>* warnings, std::vector<std::int32_t>* skippedRows)
{
    return RunWriteBack(masterData, error, warnings, 1, workbook_texts::kSpiderTexts, language,
                        &EditSpiderSpecs, nullptr, skippedRows);
}
