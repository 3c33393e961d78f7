#pragma once
// The workbook package as callers see it: a workbook of worksheets that answer cell questions
// from the file and from the edits recorded since; saving applies the edits to the package.

#include "xlsx/XlsxCells.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class XlsxWorkbook;

// The most UTF-16 units a cell's text may hold in the format.
inline constexpr qsizetype kXlsxMaxCellTextLength = 32767;

// How a cell's value sits across its cell; the integers are those of the styles part's codes.
enum class XlsxHorizontalAlignment : std::int32_t { Left = 1, Center = 2, Right = 3 };

struct XlsxColumnWidth {
    std::int32_t firstColumn = 0;
    std::int32_t lastColumn = 0;
    double width = 0.0;
};

// A picture handed over in memory: its format (file extension) and its bytes.
struct XlsxPictureBytes {
    QString extension;
    QByteArray bytes;
};

struct XlsxPictureAnchor {
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::int32_t pictureIndex = 0;
    std::int32_t widthPx = 0;
    std::int32_t heightPx = 0;
};

class XlsxWorksheet {
public:
    XlsxWorksheet(XlsxWorkbook* owner, std::int32_t index, const QString& name);
    XlsxWorksheet(const XlsxWorksheet&) = delete;
    XlsxWorksheet& operator=(const XlsxWorksheet&) = delete;

    // An edit wins over the value read; a text cell with an empty text is empty.
    XlsxCellKind CellType(int row, int column) const;
    // Valid until the next CellText on this worksheet.
    const QString& CellText(int row, int column);
    double CellNumber(int row, int column) const;
    // The cell as read holds a formula (its value is the result stored with it), or an error
    // value (it reads as empty); false once an edit replaced it.
    bool CellHoldsFormula(int row, int column) const;
    bool CellHoldsError(int row, int column) const;
    // The cell as read is a number shown as a date or a time by its format.
    bool CellIsDate(int row, int column) const;
    // The cell as read is a number shown as TRUE or FALSE by its format.
    bool CellIsBooleanNumber(int row, int column) const;

    // False, recording nothing, for a cell past column XFD or row 1048576. A text longer than
    // a cell holds is cut to kXlsxMaxCellTextLength with a warning in the owner's warnings:
    // "cell text cut to 32767 characters: " + sheet name + "!" + cell reference.
    bool SetCellText(int row, int column, const QString& text);
    bool SetCellNumber(int row, int column, double number);
    int UsedColumnCount() const;

    void SetLandscape(bool landscape);
    void SetPaperSize(int paperSize);
    void SetFitToPages(int pagesWide, int pagesTall);
    void SetZoom(int percent);
    void SetColumnWidth(int firstColumn, int lastColumn, double width);
    void MergeCells(int firstRow, int lastRow, int firstColumn, int lastColumn);
    // Ignored for a cell past column XFD or row 1048576.
    void SetCellAlignment(int row, int column, XlsxHorizontalAlignment alignment);
    void SetPrintArea(int firstRow, int lastRow, int firstColumn, int lastColumn);
    void SetHidden(int hidden);
    void AddPicture(int row, int column, int pictureIndex, int widthPx, int heightPx);

    const XlsxEditedCell* FindEditedCell(int row, int column) const;
    void WidenUsedColumns(int column);

    XlsxWorkbook* owner = nullptr;
    std::int32_t index = 0;
    QString name;
    XlsxCellStore parsedCells;
    std::map<std::int64_t, XlsxEditedCell> editedCells;
    std::vector<XlsxColumnWidth> columnWidths;
    std::vector<XlsxMergeRange> merges;
    std::map<std::int64_t, XlsxHorizontalAlignment> alignments;  // by cell key
    std::vector<XlsxPictureAnchor> pictures;
    QString textBuffer;
    std::int32_t editedColumnCount = 0;
    bool orientationSet = false;
    bool landscape = false;
    bool paperSizeSet = false;
    std::int32_t paperSize = 0;
    bool fitSet = false;
    std::int32_t pagesWide = 0;
    std::int32_t pagesTall = 0;
    bool zoomSet = false;
    std::int32_t zoom = 0;
    bool printAreaSet = false;
    std::int32_t printAreaFirstRow = 0;
    std::int32_t printAreaLastRow = 0;
    std::int32_t printAreaFirstColumn = 0;
    std::int32_t printAreaLastColumn = 0;
    bool hidden = false;
};

class XlsxWorkbook {
public:
    XlsxWorkbook() = default;
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;
    ~XlsxWorkbook();

    // Reads every sheet of the file; on failure the workbook has no worksheets.
    bool Open(const QString& path);
    // The same over a package already in memory; `label` stands for the path in messages and
    // becomes the workbook's path.
    bool OpenFromBytes(std::string bytes, const QString& label);
    // Applies the recorded edits to the package and replaces the target (saving side).
    bool Save(const QString& targetPath);

    // UTF-8 copy of the last error, valid until the next call or the workbook's deletion.
    const char* LastError();
    void SetError(const QString& text);

    int SheetCount() const;
    // Null when out of range.
    const QString* SheetName(int index) const;
    XlsxWorksheet* Sheet(int index) const;
    // A null name gives "Sheet"; names are not validated.
    XlsxWorksheet* AddSheet(const QString& name = QString());
    int AddPictureFile(const QString& path);
    QString PictureFile(int index) const;

    QString path;
    QString lastError;
    // What edits and saves cut or left out although they succeeded, in the order they arose;
    // never cleared by the workbook.
    std::vector<QString> warnings;
    std::string lastErrorUtf8;
    std::vector<std::unique_ptr<XlsxWorksheet>> worksheets;
    std::vector<QString> pictureFiles;
    // Per cell format ("cellXfs" index) of the workbook read: true where it shows a date or time.
    std::vector<bool> dateFormats;
    // The same for formats that show a number as TRUE or FALSE.
    std::vector<bool> booleanFormats;
    // Pictures held in memory, by picture index; their picture file entry is only a label.
    std::map<int, XlsxPictureBytes> pictureBytes;
};

std::unique_ptr<XlsxWorkbook> NewXlsxWorkbook();
void DestroyXlsxWorksheet(XlsxWorksheet* worksheet);
