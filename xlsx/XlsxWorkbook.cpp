/*
 * Keeps a workbook in memory as two layers: the cells parsed from the package and a map of edits
 * above them. A lookup asks the edits first and falls back to the parsed cell, so setting a cell
 * never touches what was read. Opening reads the sheet list, the shared strings, every sheet and
 * then the styles, which are reduced to two flag lists indexed by cell format. Worksheets belong
 * to the workbook and point back to it for those flags and for warnings. Page settings, merges and
 * pictures are only recorded here.
 */
#include "xlsx/XlsxWorkbook.h"

#include "xlsx/XlsxSheetRead.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxXml.h"
#include "xlsx/XlsxZip.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <new>

namespace {

// Columns count from zero, so column 4 needs a count of at least 5. The count never shrinks, and
// INT_MAX is left out because adding 1 would overflow.
int WidenedCount(int count, int column)
{
    if (column < 0 || column == INT_MAX)
        return count;
    return std::max(count, column + 1);
}

// Both ends are inclusive, so a single cell with first equal to last is valid. There is no upper
// limit here.
bool RangeIsValid(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    return firstRow >= 0 && lastRow >= firstRow && firstColumn >= 0 && lastColumn >= firstColumn;
}

}  // namespace

// ---- worksheet ----

XlsxWorksheet::XlsxWorksheet(XlsxWorkbook* owner_, std::int32_t index_, const QString& name_)
    : owner(owner_), index(index_), name(name_)
{}

// Null means the cell was never edited, which differs from an edit to an empty text: that one
// still hides the parsed cell.
const XlsxEditedCell* XlsxWorksheet::FindEditedCell(int row, int column) const
{
    const auto it = editedCells.find(MakeCellKey(row, column));
    return it == editedCells.end() ? nullptr : &it->second;
}

XlsxCellKind XlsxWorksheet::CellType(int row, int column) const
{
    if (const XlsxEditedCell* edit = FindEditedCell(row, column)) {
        // Setting an empty text is how a cell is blanked: the edit stays in the map, and the value
        // read from the file no longer shows through.
        if (edit->kind == XlsxCellKind::Text && edit->text.isEmpty())
            return XlsxCellKind::Empty;
        return edit->kind;
    }
    const XlsxStoredCell* value = parsedCells.Find(row, column);
    if (!value)
        return XlsxCellKind::Empty;
    if (value->kind == XlsxCellKind::Text && !parsedCells.HasText(*value))
        return XlsxCellKind::Empty;
    return value->kind;
}

// The marks describe the cell as it was read. Once the cell is edited its formula has been
// replaced by a value, so the answer turns false; CellHoldsError works the same way.
bool XlsxWorksheet::CellHoldsFormula(int row, int column) const
{
    return !FindEditedCell(row, column)
           && (parsedCells.ReadMarks(row, column) & XlsxCellStore::kReadFormula) != 0;
}

bool XlsxWorksheet::CellHoldsError(int row, int column) const
{
    return !FindEditedCell(row, column)
           && (parsedCells.ReadMarks(row, column) & XlsxCellStore::kReadError) != 0;
}

namespace {

// Whether a number cell read (no edit) has a format flagged in `formats`.
bool NumberFormatFlagged(const XlsxWorksheet& sheet, int row, int column, const std::vector<bool>& formats)
{
    if (sheet.FindEditedCell(row, column))
        return false;
    const XlsxStoredCell* cell = sheet.parsedCells.Find(row, column);
    if (!cell || cell->kind != XlsxCellKind::Number)
        return false;
    const std::int32_t style = sheet.parsedCells.StyleOf(*cell);
    // The list is empty when the styles could not be read, and a cell may name a format past its
    // end; both count as not flagged.
    return style >= 0 && static_cast<std::size_t>(style) < formats.size()
           && formats[static_cast<std::size_t>(style)];
}

}  // namespace

bool XlsxWorksheet::CellIsDate(int row, int column) const
{
    return owner && NumberFormatFlagged(*this, row, column, owner->dateFormats);
}

bool XlsxWorksheet::CellIsBooleanNumber(int row, int column) const
{
    return owner && NumberFormatFlagged(*this, row, column, owner->booleanFormats);
}

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

}  // namespace

// The result refers to one buffer per worksheet, which the next call clears and refills. Copy the
// text before asking for another cell, or both references will show the later one.
const QString& XlsxWorksheet::CellText(int row, int column)
{
    textBuffer.clear();
    if (const XlsxEditedCell* edit = FindEditedCell(row, column)) {
        switch (edit->kind) {
        case XlsxCellKind::Number: textBuffer = FormatNumberText(edit->number); break;
        case XlsxCellKind::Boolean: textBuffer = BoolText(edit->boolValue); break;
        case XlsxCellKind::Text: textBuffer = edit->text; break;
        case XlsxCellKind::Empty: break;
        }
        return textBuffer;
    }
    if (const XlsxStoredCell* value = parsedCells.Find(row, column)) {
        switch (value->kind) {
        case XlsxCellKind::Number: textBuffer = FormatNumberText(parsedCells.NumberOf(*value)); break;
        case XlsxCellKind::Boolean: textBuffer = BoolText(value->boolValue); break;
        case XlsxCellKind::Text:
        case XlsxCellKind::Empty: textBuffer = parsedCells.TextOf(*value); break;
        }
    }
    return textBuffer;
}

// Text is parsed as a whole: "12.5" gives 12.5, while "12 " gives 0 because of the blank. A result
// of 0 can therefore mean a real zero, FALSE, a cell that is absent or a text that is no number;
// CellType tells them apart.
double XlsxWorksheet::CellNumber(int row, int column) const
{
    QString text;
    if (const XlsxEditedCell* edit = FindEditedCell(row, column)) {
        switch (edit->kind) {
        case XlsxCellKind::Number: return edit->number;
        case XlsxCellKind::Boolean: return edit->boolValue ? 1.0 : 0.0;
        case XlsxCellKind::Empty: return 0.0;
        case XlsxCellKind::Text: text = edit->text; break;
        }
    } else if (const XlsxStoredCell* value = parsedCells.Find(row, column)) {
        if (value->kind == XlsxCellKind::Number)
            return parsedCells.NumberOf(*value);
        if (value->kind == XlsxCellKind::Boolean)
            return value->boolValue ? 1.0 : 0.0;
        text = parsedCells.TextOf(*value);
    }
    double number = 0.0;
    if (ParseWideNumberText(text, number))
        return number;
    return 0.0;
}

namespace {

// A cell past XFD or row 1048576 would be saved as a reference no spreadsheet program reads.
bool IsCellOnSheet(int row, int column)
{
    return row >= 0 && row < kXlsxMaxRows && column >= 0 && column < kXlsxMaxColumns;
}

}  // namespace

bool XlsxWorksheet::SetCellText(int row, int column, const QString& text)
{
    if (!IsCellOnSheet(row, column))
        return false;
    QString kept = text;
    if (kept.size() > kXlsxMaxCellTextLength) {
        // Spreadsheet programs cut a longer text themselves, silently; a pair stays whole.
        qsizetype length = kXlsxMaxCellTextLength;
        // Lengths are in UTF-16 units. When the last unit that fits is the first half of a pair,
        // its partner lies beyond the limit, so the text ends one unit shorter.
        if (kept.at(length - 1).isHighSurrogate())
            --length;
        kept.truncate(length);
        // A sheet without an owner has nowhere to put the warning, so the text is cut without one.
        if (owner) {
            owner->warnings.push_back(QStringLiteral("cell text cut to 32767 characters: ") + name
                                      + QLatin1Char('!')
                                      + QString::fromStdString(FormatCellReference(row, column)));
        }
    }
    // Replaces any earlier edit of the cell, whatever its kind.
    editedCells[MakeCellKey(row, column)] = XlsxEditedCell{XlsxCellKind::Text, std::move(kept), 0.0, false};
    editedColumnCount = WidenedCount(editedColumnCount, column);
    return true;
}

// Alignments live in a map of their own, apart from the edits, so one can be set on a cell whose
// value is untouched. It does not widen the used columns, and a position off the sheet is ignored.
void XlsxWorksheet::SetCellAlignment(int row, int column, XlsxHorizontalAlignment alignment)
{
    if (IsCellOnSheet(row, column))
        alignments[MakeCellKey(row, column)] = alignment;
}

bool XlsxWorksheet::SetCellNumber(int row, int column, double number)
{
    if (!IsCellOnSheet(row, column))
        return false;
    editedCells[MakeCellKey(row, column)] = XlsxEditedCell{XlsxCellKind::Number, QString(), number, false};
    editedColumnCount = WidenedCount(editedColumnCount, column);
    return true;
}

// For an opened sheet the edited count starts at the parsed one, and for an added sheet it grows
// only through edits, widths, merges and WidenUsedColumns.
int XlsxWorksheet::UsedColumnCount() const
{
    return std::max(parsedCells.columnCount, editedColumnCount);
}

// The flag records that a choice was made, so an explicit portrait differs from an orientation
// never set. Paper size, page fit and zoom follow the same pattern, and their values are stored
// unchecked.
void XlsxWorksheet::SetLandscape(bool value)
{
    orientationSet = true;
    landscape = value;
}

void XlsxWorksheet::SetPaperSize(int value)
{
    paperSizeSet = true;
    paperSize = value;
}

void XlsxWorksheet::SetFitToPages(int wide, int tall)
{
    fitSet = true;
    pagesWide = wide;
    pagesTall = tall;
}

void XlsxWorksheet::SetZoom(int percent)
{
    zoomSet = true;
    zoom = percent;
}

void XlsxWorksheet::SetColumnWidth(int firstColumn, int lastColumn, double width)
{
    if (firstColumn < 0 || lastColumn < firstColumn)
        return;
    // Ranges are kept in call order and never combined, so a column set twice appears in both
    // entries.
    columnWidths.push_back(XlsxColumnWidth{firstColumn, lastColumn, width});
    editedColumnCount = WidenedCount(editedColumnCount, lastColumn);
}

void XlsxWorksheet::MergeCells(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    if (!RangeIsValid(firstRow, lastRow, firstColumn, lastColumn))
        return;
    merges.push_back(XlsxMergeRange{firstRow, lastRow, firstColumn, lastColumn});
    // The last merged column counts as used even when no cell in it holds a value.
    editedColumnCount = WidenedCount(editedColumnCount, lastColumn);
}

// There is one print area per sheet: a later valid call replaces it, and an invalid range leaves
// the former one standing. Unlike a merge, it does not widen the used columns.
void XlsxWorksheet::SetPrintArea(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    if (!RangeIsValid(firstRow, lastRow, firstColumn, lastColumn))
        return;
    printAreaSet = true;
    printAreaFirstRow = firstRow;
    printAreaLastRow = lastRow;
    printAreaFirstColumn = firstColumn;
    printAreaLastColumn = lastColumn;
}

void XlsxWorksheet::SetHidden(int value)
{
    // Only 1 hides the sheet; any other value, 2 included, makes it visible.
    hidden = value == 1;
}

// The anchor is stored as given and does not widen the used columns; WidenUsedColumns does that
// separately.
void XlsxWorksheet::AddPicture(int row, int column, int pictureIndex, int widthPx, int heightPx)
{
    pictures.push_back(XlsxPictureAnchor{row, column, pictureIndex, widthPx, heightPx});
}

void XlsxWorksheet::WidenUsedColumns(int column)
{
    editedColumnCount = WidenedCount(editedColumnCount, column);
}

// Meant for a worksheet that nothing else owns. One obtained from Sheet or AddSheet is held by its
// workbook and would be deleted a second time there.
void DestroyXlsxWorksheet(XlsxWorksheet* worksheet)
{
    delete worksheet;
}

// ---- workbook ----

XlsxWorkbook::~XlsxWorkbook() = default;

std::unique_ptr<XlsxWorkbook> NewXlsxWorkbook()
{
    return std::make_unique<XlsxWorkbook>();
}

namespace {

// The built-in number formats that show a date or a time.
bool IsBuiltInDateFormat(long id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
           || (id >= 50 && id <= 58);
}

// A format code shows a date or time when, outside quoted texts, escaped characters and
// bracketed colours or conditions, it holds a y, m, d, h or s of either case.
bool IsDateFormatCode(std::string_view code)
{
    // Traced on three codes: [Red]0.00 skips the bracket, whose d would otherwise pass for a day,
    // and is no date; 0" days" skips the quoted part and is no date; [h]:mm is a time as soon as
    // its bracket is read.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos)
                return false;
            // Lands on the closing quote, and the loop's own step then moves past it.
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is shown as it stands (or fills)
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos)
                return false;
            // Elapsed time ([h], [mm], [ss]) is a time all the same.
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos)
                return true;
            i = close;
        } else if (std::string_view("yYmMdDhHsS").find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

long AttributeNumber(pugi::xml_node node, const char* name)
{
    // A missing attribute reads as an empty text and so gives 0, which makes a format without
    // numFmtId neither a date nor a boolean unless the file defines id 0 itself.
    return std::strtol(node.attribute(name).value(), nullptr, 10);
}

// A format code showing numbers as TRUE and FALSE (as LibreOffice saves a boolean cell).
bool IsBooleanFormatCode(std::string_view code)
{
    return code.find("\"TRUE\"") != std::string_view::npos
           && code.find("\"FALSE\"") != std::string_view::npos;
}

// Which cell formats of the styles part show dates, and which TRUE and FALSE; none when the part
// is absent or unreadable.
void ReadNumberFormats(XlsxZipReader& reader, std::vector<bool>& dates, std::vector<bool>& booleans)
{
    dates.clear();
    booleans.clear();
    pugi::xml_document doc;
    QString error;
    if (LoadXlsxXmlPart(reader, "xl/styles.xml", doc, error) != XlsxXmlPartResult::Parsed)
        return;
    const pugi::xml_node styleSheet = XlsxChild(doc, "styleSheet");
    std::map<long, std::string> custom;
    const pugi::xml_node numFmts = XlsxChild(styleSheet, "numFmts");
    for (pugi::xml_node f = XlsxChild(numFmts, "numFmt"); f; f = XlsxNextSibling(f, "numFmt"))
        custom[AttributeNumber(f, "numFmtId")] = f.attribute("formatCode").value();
    const pugi::xml_node cellXfs = XlsxChild(styleSheet, "cellXfs");
    for (pugi::xml_node xf = XlsxChild(cellXfs, "xf"); xf; xf = XlsxNextSibling(xf, "xf")) {
        const long id = AttributeNumber(xf, "numFmtId");
        // A code defined in the file wins over the built-in meaning of its id: if id 14 is defined
        // as 0.00, it is not a date.
        const auto found = custom.find(id);
        const bool boolean = found != custom.end() && IsBooleanFormatCode(found->second);
        // Exactly one entry per xf goes into each list, so the position equals the style index of
        // a cell. Skipping an entry would shift the flags of all later formats. The boolean test
        // comes first, so no format is flagged as both.
        booleans.push_back(boolean);
        dates.push_back(found != custom.end() ? !boolean && IsDateFormatCode(found->second)
                                              : IsBuiltInDateFormat(id));
    }
}

// Reads every sheet through one reader over the package bytes.
bool OpenWorkbookFromReader(XlsxWorkbook& workbook, XlsxZipReader& reader)
{
    QString error;
    std::vector<XlsxSheetListEntry> sheets;
    if (!ParseWorkbookSheets(reader, sheets, error)) {
        workbook.SetError(error);
        return false;
    }
    // The table has to be filled before the sheets are read, since all of them are given this same
    // one.
    auto sharedStrings = std::make_shared<XlsxSharedStringTable>();
    if (!ReadSharedStringTable(reader, *sharedStrings, error)) {
        workbook.SetError(error);
        return false;
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        auto sheet = std::make_unique<XlsxWorksheet>(&workbook, index, sheets[i].name);
        sheet->parsedCells = ReadSheetCellsFromReader(reader, sheets, sharedStrings, index);
        // One unreadable sheet fails the whole open and drops those already read, so no partial
        // workbook is left behind.
        if (!sheet->parsedCells.ok) {
            workbook.SetError(sheet->parsedCells.error);
            workbook.worksheets.clear();
            return false;
        }
        sheet->editedColumnCount = sheet->parsedCells.columnCount;
        workbook.worksheets.push_back(std::move(sheet));
    }
    // Runs last and cannot fail the open: without readable styles, cells simply never report as
    // dates or booleans.
    ReadNumberFormats(reader, workbook.dateFormats, workbook.booleanFormats);
    return true;
}

}  // namespace

// Earlier content is cleared before anything is tried, so a failed open leaves the workbook
// without sheets rather than with the old ones. The path is kept even then.
bool XlsxWorkbook::Open(const QString& filePath)
{
    worksheets.clear();
    dateFormats.clear();
    booleanFormats.clear();
    pictureFiles.clear();
    pictureBytes.clear();
    path = filePath;
    lastError.clear();
    if (filePath.isEmpty()) {
        SetError(QStringLiteral("empty xlsx file path"));
        return false;
    }
    try {
        auto reader = NewXlsxZipReader();
        QString error;
        if (!OpenXlsxZipReader(*reader, filePath, error)) {
            SetError(error);
            return false;
        }
        return OpenWorkbookFromReader(*this, *reader);
    } catch (const std::bad_alloc&) {
        // Memory can run out after some sheets were added; dropping them gives the same empty
        // result as the other failures.
        worksheets.clear();
        SetError(QStringLiteral("out of memory reading xlsx file: ") + filePath);
        return false;
    }
}

// Takes over the bytes and otherwise runs like Open. The label stands where the file path would,
// both in `path` and in error messages.
bool XlsxWorkbook::OpenFromBytes(std::string bytes, const QString& label)
{
    worksheets.clear();
    dateFormats.clear();
    booleanFormats.clear();
    pictureFiles.clear();
    pictureBytes.clear();
    path = label;
    lastError.clear();
    try {
        auto reader = NewXlsxZipReader();
        QString error;
        if (!OpenXlsxZipReaderFromBytes(*reader, std::move(bytes), label, error)) {
            SetError(error);
            return false;
        }
        return OpenWorkbookFromReader(*this, *reader);
    } catch (const std::bad_alloc&) {
        worksheets.clear();
        SetError(QStringLiteral("out of memory reading xlsx file: ") + label);
        return false;
    }
}

// The pointer leads into a buffer of the workbook and holds until the next call or the workbook's
// end. With no error it is an empty string, not null.
const char* XlsxWorkbook::LastError()
{
    lastErrorUtf8 = WideToUtf8(lastError);
    return lastErrorUtf8.c_str();
}

void XlsxWorkbook::SetError(const QString& text)
{
    // An empty reason is replaced, so a recorded failure can always be told from no error.
    lastError = text.isEmpty() ? QStringLiteral("unknown xlsx error") : text;
}

int XlsxWorkbook::SheetCount() const
{
    return static_cast<int>(worksheets.size());
}

const QString* XlsxWorkbook::SheetName(int i) const
{
    if (i < 0 || i >= SheetCount())
        return nullptr;
    return &worksheets[static_cast<std::size_t>(i)]->name;
}

// The workbook keeps ownership. Adding further sheets does not move this one, but opening another
// file destroys it and leaves the pointer dangling.
XlsxWorksheet* XlsxWorkbook::Sheet(int i) const
{
    if (i < 0 || i >= SheetCount())
        return nullptr;
    return worksheets[static_cast<std::size_t>(i)].get();
}

XlsxWorksheet* XlsxWorkbook::AddSheet(const QString& sheetName)
{
    // Only a null name gets the default; a name that is empty but not null is kept as it is.
    const QString name = sheetName.isNull() ? QStringLiteral("Sheet") : sheetName;
    // The index is taken before the sheet is added: the first sheet gets 0, and one added after
    // three others gets 3.
    worksheets.push_back(std::make_unique<XlsxWorksheet>(this, SheetCount(), name));
    return worksheets.back().get();
}

// Returns the zero-based index that PictureFile accepts. Paths are not compared, so adding the
// same one twice gives two indexes.
int XlsxWorkbook::AddPictureFile(const QString& picturePath)
{
    pictureFiles.push_back(picturePath);
    return static_cast<int>(pictureFiles.size()) - 1;
}

QString XlsxWorkbook::PictureFile(int i) const
{
    if (i < 0 || i >= static_cast<int>(pictureFiles.size()))
        return QString();
    return pictureFiles[static_cast<std::size_t>(i)];
}
