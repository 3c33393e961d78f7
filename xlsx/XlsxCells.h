#pragma once
// What a workbook holds: its sheet list, and the cells and merged ranges of one sheet.

#include "xlsx/XlsxZip.h"

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The format's sheet limits: columns A..XFD, rows 1..1048576.
inline constexpr std::int32_t kXlsxMaxColumns = 16384;
inline constexpr std::int32_t kXlsxMaxRows = 1048576;

// Row in the high half, column (as unsigned 32 bits) in the low half: ordering walks row by
// row, columns ascending.
inline std::int64_t MakeCellKey(std::int32_t row, std::int32_t column) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::int64_t>(row)) << 32) |
                                     static_cast<std::uint32_t>(column));
}
inline std::int32_t CellKeyRow(std::int64_t key) { return static_cast<std::int32_t>(key >> 32); }
inline std::int32_t CellKeyColumn(std::int64_t key) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(key & 0xFFFFFFFFu));
}

struct XlsxCellValue {
    bool empty = true;
    bool isNumber = false;
    bool isBool = false;
    bool boolValue = false;
    double number = 0.0;
    std::int32_t styleIndex = 0;
    QString text;  // numbers: as written in the part; booleans: "TRUE"/"FALSE"
};

struct XlsxMergeRange {
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
    std::int32_t firstColumn = 0;
    std::int32_t lastColumn = 0;

    friend bool operator==(const XlsxMergeRange&, const XlsxMergeRange&) = default;
};

struct XlsxCellStore {
    bool ok = false;
    QString error;
    QString sheetName;
    std::int32_t nonEmptyCount = 0;
    std::int32_t columnCount = 0;
    std::map<std::int64_t, XlsxCellValue> cells;  // empty values included
    std::vector<XlsxMergeRange> merges;           // in reading order, no two identical

    XlsxCellValue Get(std::int32_t row, std::int32_t column) const;
    void Put(std::int32_t row, std::int32_t column, const XlsxCellValue& value);
    void Put(std::int32_t row, std::int32_t column, XlsxCellValue&& value);
    void SetText(std::int32_t row, std::int32_t column, const QString& text);
    void SetNumber(std::int32_t row, std::int32_t column, double number);
    void SetBool(std::int32_t row, std::int32_t column, bool value);
    void ClearCell(std::int32_t row, std::int32_t column);
    void ClearRange(std::int32_t firstRow, std::int32_t lastRow, std::int32_t firstColumn,
                    std::int32_t lastColumn);
    void Clear();
    bool FindMerge(std::int32_t row, std::int32_t column, std::int32_t& firstRow,
                   std::int32_t& lastRow, std::int32_t& firstColumn, std::int32_t& lastColumn) const;
    void AddMerge(std::int32_t firstRow, std::int32_t lastRow, std::int32_t firstColumn,
                  std::int32_t lastColumn);
    void InsertRows(std::int32_t firstRow, std::int32_t lastRow);
    void DeleteRow(std::int32_t row);

    // Looks a stored value up without copying it; null when absent.
    const XlsxCellValue* Find(std::int32_t row, std::int32_t column) const;
};

struct XlsxSheetListEntry {
    QString name;
    std::string partPath;  // zip part name of the worksheet, may be empty
};

struct XlsxSheetList {
    bool ok = false;
    QString error;
    std::vector<QString> names;
};

// Sheets of "xl/workbook.xml" with their parts from "xl/_rels/workbook.xml.rels", appended in
// workbook order. Error: those of ParseXlsxXmlPart, "missing workbook relationship for sheet: ".
bool ParseWorkbookSheets(XlsxZipReader& reader, std::vector<XlsxSheetListEntry>& entries,
                         QString& error);

XlsxSheetList ReadSheetList(const QString& path);
XlsxCellStore ReadSheetCells(const QString& path, std::int32_t sheetIndex);

// The shared-string table of "xl/sharedStrings.xml". An absent or malformed part gives an
// empty table; a part that is there but cannot be inflated, or nests too deeply, is an error
// (every text cell would read empty): the reader's message for the part, false.
bool ReadSharedStringTable(XlsxZipReader& reader, std::vector<QString>& table, QString& error);

// One sheet read through an open reader, with the sheet list and shared strings already read.
// Error: "sheet index out of range: ", those of ParseXlsxXmlPart.
XlsxCellStore ReadSheetCellsFromReader(XlsxZipReader& reader,
                                       const std::vector<XlsxSheetListEntry>& sheets,
                                       const std::vector<QString>& sharedStrings,
                                       std::int32_t sheetIndex);

// A1 reference without "$": letters then digits, anything after the digits ignored. Columns
// past XFD and rows past 1048576 are refused.
bool ParseCellReference(std::string_view text, std::int32_t& row, std::int32_t& column);

// Text of a shared-string item or an inline-string element, with _xHHHH_ escapes decoded.
QString DecodeSharedStringText(pugi::xml_node element);

// Appends the node's visible text runs (phonetic readings left out).
void CollectSharedStringRuns(pugi::xml_node node, std::string& out);
