#pragma once
// The worksheet a package has open for patching and its XML, edited in place: opening it, its
// document (put off while only cell values are patched), finding and creating row and cell
// elements, writing text, number and boolean cells, keeping "dimension" in step, the place of
// every child of "worksheet" in the schema's element order, and the write-back into the package.

#include "xlsx/XlsxCells.h"

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct XlsxPackage;

// When an opened worksheet's document is built: once something other than cell values is
// patched (a part whose text the stream takes on gets its cell values as it streams, without
// a document), or at once.
enum class XlsxSheetDocument { WhenNeeded, Now };

// "sheet index out of range: " + index.
QString SheetIndexOutOfRange(std::int32_t index);

// Writes back the open worksheet and opens sheet `index`, its row and cell references made
// consistent; SpreadsheetML written with a prefix (x:worksheet) is renamed to plain names.
// Errors: those of the write-back, "sheet index out of range: " + index, "failed to parse
// patched worksheet XML", "unsupported namespaces in xlsx part: " + part name, the loader's
// messages.
bool OpenSheetForPatch(XlsxPackage& package, std::int32_t index,
                       XlsxSheetDocument document = XlsxSheetDocument::WhenNeeded);

// The open worksheet's document, built first when its opening put that off, with the cell
// values held meanwhile patched into it. Every use of the open document goes through here.
pugi::xml_document& SheetDocument(XlsxPackage& package);

// Writes the open worksheet back into the package's text overrides, its cells in column order
// and its dimension recomputed. Does nothing unless a sheet was opened since the last flush.
bool FlushSheetXml(XlsxPackage& package);

// Children of "worksheet" in the schema's order. A missing child is inserted after the last
// present element that precedes it in this order (first child when none does), so documents
// that already carry sheetPr, cols, sheetProtection, autoFilter, hyperlinks and the like
// stay valid. Returns an empty node when the document has no "worksheet" or the name is
// not a worksheet child.
pugi::xml_node GetOrInsertWorksheetChild(pugi::xml_document& doc, const char* name);
// Position of a name in that order, -1 for names outside it.
int WorksheetChildOrder(std::string_view name);

// Drops the open worksheet's row index (XlsxSheetRowIndex, XlsxPackage.h).
void InvalidateSheetRowIndex(XlsxPackage& package);

// Drops the open worksheet's merge index (XlsxSheetMergeIndex, XlsxPackage.h).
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

// Cell writers on the open worksheet; negative rows or columns do nothing.
void PatchInlineStringCell(XlsxPackage& package, std::int32_t row, std::int32_t column, const QString& text);
void PatchNumberCell(XlsxPackage& package, std::int32_t row, std::int32_t column, double value);
void PatchBoolCell(XlsxPackage& package, std::int32_t row, std::int32_t column, bool value);
void PatchRowHeight(XlsxPackage& package, std::int32_t row, double height);
void PatchRowHidden(XlsxPackage& package, std::int32_t row, bool hidden);
