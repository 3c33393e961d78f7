#include "xlsx/XlsxWorkbook.h"

#include "xlsx/XlsxSheetRead.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxZip.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

int WidenedCount(int count, int column)
{
    if (column < 0 || column == INT_MAX)
        return count;
    return std::max(count, column + 1);
}

bool RangeIsValid(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    return firstRow >= 0 && lastRow >= firstRow && firstColumn >= 0 && lastColumn >= firstColumn;
}

}  // namespace

// ---- worksheet ----

XlsxWorksheet::XlsxWorksheet(XlsxWorkbook* owner_, std::int32_t index_, const QString& name_)
    : owner(owner_), index(index_), name(name_)
{}

const XlsxEditedCell* XlsxWorksheet::FindEditedCell(int row, int column) const
{
    const auto it = editedCells.find(MakeCellKey(row, column));
    return it == editedCells.end() ? nullptr : &it->second;
}

XlsxCellKind XlsxWorksheet::CellType(int row, int column) const
{
    if (const XlsxEditedCell* edit = FindEditedCell(row, column)) {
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

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

}  // namespace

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
        if (kept.at(length - 1).isHighSurrogate())
            --length;
        kept.truncate(length);
        if (owner) {
            owner->warnings.push_back(QStringLiteral("cell text cut to 32767 characters: ") + name
                                      + QLatin1Char('!')
                                      + QString::fromStdString(FormatCellReference(row, column)));
        }
    }
    editedCells[MakeCellKey(row, column)] = XlsxEditedCell{XlsxCellKind::Text, std::move(kept), 0.0, false};
    editedColumnCount = WidenedCount(editedColumnCount, column);
    return true;
}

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

int XlsxWorksheet::UsedColumnCount() const
{
    return std::max(parsedCells.columnCount, editedColumnCount);
}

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
    columnWidths.push_back(XlsxColumnWidth{firstColumn, lastColumn, width});
    editedColumnCount = WidenedCount(editedColumnCount, lastColumn);
}

void XlsxWorksheet::MergeCells(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    if (!RangeIsValid(firstRow, lastRow, firstColumn, lastColumn))
        return;
    merges.push_back(XlsxMergeRange{firstRow, lastRow, firstColumn, lastColumn});
    editedColumnCount = WidenedCount(editedColumnCount, lastColumn);
}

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
    hidden = value == 1;
}

void XlsxWorksheet::AddPicture(int row, int column, int pictureIndex, int widthPx, int heightPx)
{
    pictures.push_back(XlsxPictureAnchor{row, column, pictureIndex, widthPx, heightPx});
}

void XlsxWorksheet::WidenUsedColumns(int column)
{
    editedColumnCount = WidenedCount(editedColumnCount, column);
}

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

// Reads every sheet through one reader over the package bytes.
bool OpenWorkbookFromReader(XlsxWorkbook& workbook, XlsxZipReader& reader)
{
    QString error;
    std::vector<XlsxSheetListEntry> sheets;
    if (!ParseWorkbookSheets(reader, sheets, error)) {
        workbook.SetError(error);
        return false;
    }
    auto sharedStrings = std::make_shared<XlsxSharedStringTable>();
    if (!ReadSharedStringTable(reader, *sharedStrings, error)) {
        workbook.SetError(error);
        return false;
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        auto sheet = std::make_unique<XlsxWorksheet>(&workbook, index, sheets[i].name);
        sheet->parsedCells = ReadSheetCellsFromReader(reader, sheets, sharedStrings, index);
        if (!sheet->parsedCells.ok) {
            workbook.SetError(sheet->parsedCells.error);
            workbook.worksheets.clear();
            return false;
        }
        sheet->editedColumnCount = sheet->parsedCells.columnCount;
        workbook.worksheets.push_back(std::move(sheet));
    }
    return true;
}

}  // namespace

bool XlsxWorkbook::Open(const QString& filePath)
{
    worksheets.clear();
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
        worksheets.clear();
        SetError(QStringLiteral("out of memory reading xlsx file: ") + filePath);
        return false;
    }
}

bool XlsxWorkbook::OpenFromBytes(std::string bytes, const QString& label)
{
    worksheets.clear();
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

const char* XlsxWorkbook::LastError()
{
    lastErrorUtf8 = WideToUtf8(lastError);
    return lastErrorUtf8.c_str();
}

void XlsxWorkbook::SetError(const QString& text)
{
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

XlsxWorksheet* XlsxWorkbook::Sheet(int i) const
{
    if (i < 0 || i >= SheetCount())
        return nullptr;
    return worksheets[static_cast<std::size_t>(i)].get();
}

XlsxWorksheet* XlsxWorkbook::AddSheet(const QString& sheetName)
{
    const QString name = sheetName.isNull() ? QStringLiteral("Sheet") : sheetName;
    worksheets.push_back(std::make_unique<XlsxWorksheet>(this, SheetCount(), name));
    return worksheets.back().get();
}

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
