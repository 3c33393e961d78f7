#pragma once
// Rows and cells of a worksheet's XML, edited in place: finding and creating row and cell
// elements, writing text, number and boolean cells, keeping "dimension" in step, and the
// place of every child of "worksheet" in the schema's element order.

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct XlsxPackage;
struct XlsxEditedCell;

// Reference texts (rows and columns 0-based). FormatCellReference(9, 27) is "AB10".
std::string FormatCellReference(std::int32_t row, std::int32_t column);
// One reference when the range is a single cell, else "A1:C3".
std::string FormatRangeReference(std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2);
// Always two corners ("B2:B2").
std::string FormatMergeReference(std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2);
// "$C$5" for row 4, column 2.
std::string FormatAbsoluteCellReference(std::int32_t row, std::int32_t column);
// "A1" or "A1:C3"; corners are ordered so that r1 <= r2 and c1 <= c2.
bool ParseRangeReference(std::string_view text, std::int32_t& r1, std::int32_t& r2, std::int32_t& c1,
                         std::int32_t& c2);

// Children of "worksheet" in the schema's order. A missing child is inserted after the last
// present element that precedes it in this order (first child when none does), so documents
// that already carry sheetPr, cols, sheetProtection, autoFilter, hyperlinks and the like
// stay valid. Returns an empty node when the document has no "worksheet" or the name is
// not a worksheet child.
pugi::xml_node GetOrInsertWorksheetChild(pugi::xml_document& doc, const char* name);
// Position of a name in that order, -1 for names outside it.
int WorksheetChildOrder(std::string_view name);

// Rows of the open worksheet by number, so that patching many rows stays linear. It is
// rebuilt on demand; code that adds, removes, moves or renumbers "row" elements of the open
// worksheet other than through the package forms below must call InvalidateSheetRowIndex.
struct XlsxSheetRowIndex {
    bool valid = false;
    bool ascending = false;  // row numbers strictly ascending in document order
    pugi::xml_node sheetData;
    std::map<std::int32_t, pugi::xml_node> rows;  // "r" -> first row with that number
};
void InvalidateSheetRowIndex(XlsxPackage& package);

// The open worksheet's merges by reference and, for those wider than one column, by their
// top-left cell (the first in document order), built when first needed. Whatever changes the
// merges or opens another sheet drops it, so a save styling many cells stays linear.
struct XlsxSheetMergeIndex {
    bool valid = false;
    std::unordered_set<std::string> refs;
    std::unordered_map<std::int64_t, std::pair<std::int32_t, std::int32_t>> wideByAnchor;  // -> (r2, c2)
};
void InvalidateSheetMergeIndex(XlsxPackage& package);
// Removes a "row" element of the open worksheet and keeps the row index in step.
void RemoveSheetRowNode(XlsxPackage& package, pugi::xml_node row);

// Rows: "sheetData" is created when missing; new rows keep ascending "r" order.
pugi::xml_node FindRowNode(pugi::xml_document& doc, std::int32_t row);
pugi::xml_node GetOrCreateRowNode(pugi::xml_document& doc, std::int32_t row);
// The same on the package's open worksheet through its row index.
pugi::xml_node FindRowNode(XlsxPackage& package, std::int32_t row);
pugi::xml_node GetOrCreateRowNode(XlsxPackage& package, std::int32_t row);

// Cells: matched by the exact reference text; new cells go before the first cell of a
// greater column.
pugi::xml_node FindCellNode(pugi::xml_document& doc, std::int32_t row, std::int32_t column);
pugi::xml_node GetOrCreateCellNode(pugi::xml_document& doc, std::int32_t row, std::int32_t column);
pugi::xml_node FindCellNode(XlsxPackage& package, std::int32_t row, std::int32_t column);
pugi::xml_node GetOrCreateCellNode(XlsxPackage& package, std::int32_t row, std::int32_t column);

// Keeps only "r" and a non-empty "s".
void ResetCellNode(pugi::xml_node cell);
// ResetCellNode, noting on the package when the cell held a formula (the calculation chain
// is then dropped when saving). Patch code that rewrites or removes cells goes through this
// or NoteCellFormulaDropped.
void ResetPatchedCellNode(XlsxPackage& package, pugi::xml_node cell);
void NoteCellFormulaDropped(XlsxPackage& package, pugi::xml_node cell);

// Column of the cell's "r"; INT32_MAX when it does not parse.
std::int32_t CellColumnKey(pugi::xml_node cell);
// Stable sort by CellColumnKey.
void SortRowCells(std::vector<pugi::xml_node>& cells);

void ExtendSheetDimension(pugi::xml_document& doc, std::int32_t r1, std::int32_t r2, std::int32_t c1,
                          std::int32_t c2);
void UpdateSheetDimension(pugi::xml_document& doc);

// Attribute helpers; the attribute is appended when missing.
void SetIntAttribute(pugi::xml_node element, const char* name, std::int32_t value);
// Number text as FormatNumberText writes it.
void SetNumberAttribute(pugi::xml_node element, const char* name, double value);
int CountChildElements(pugi::xml_node element, const char* name);
pugi::xml_node NthChildElement(pugi::xml_node element, const char* name, int n);
void UpdateCountAttribute(pugi::xml_node element, const char* childName);

// _x0041_ -> _x005F_x0041_, control units other than tab/LF/CR -> _x00HH_.
QString EscapeCellText(const QString& text);

// Cell writers on the open worksheet; negative rows or columns do nothing.
void PatchInlineStringCell(XlsxPackage& package, std::int32_t row, std::int32_t column, const QString& text);
void PatchNumberCell(XlsxPackage& package, std::int32_t row, std::int32_t column, double value);
void PatchBoolCell(XlsxPackage& package, std::int32_t row, std::int32_t column, bool value);
// The writer for the edit's kind; an empty one clears the cell (ClearPatchedCell).
void PatchEditedCell(XlsxPackage& package, std::int32_t row, std::int32_t column, const XlsxEditedCell& cell);
void PatchRowHeight(XlsxPackage& package, std::int32_t row, double height);
void PatchRowHidden(XlsxPackage& package, std::int32_t row, bool hidden);
