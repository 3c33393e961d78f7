#pragma once
// Edits of the open worksheet that touch merged ranges, cell formats and row numbers: merges
// added by a save, cleared cells that keep a border-free format, format patches and row
// insertion and deletion with everything in the sheet that names rows.

#include <cstdint>
#include <string>

struct XlsxEditedCell;
struct XlsxPackage;

// Rows r1..r2 and columns c1..c2 (0-based, inclusive). In a range wider than one column the
// styled cells left of the last column get a format without the right edge, so no border runs
// through the merged cell while its own outline stays.
void PatchMergeRange(XlsxPackage& package, std::int32_t r1, std::int32_t r2, std::int32_t c1,
                     std::int32_t c2);
// Drops the value; a styled cell stays with a border-free format. Merges read from the file
// that cover the cell are removed; merges added in this save stay.
void ClearPatchedCell(XlsxPackage& package, std::int32_t row, std::int32_t column);
// The writer for the edit's kind (XlsxOpenSheet.h's); an empty one clears the cell.
void PatchEditedCell(XlsxPackage& package, std::int32_t row, std::int32_t column, const XlsxEditedCell& cell);

// Format patches. Over the top-left cell of a merge wider than one column the whole range
// gets the format, left of its last column in the right-border-free variant.
void PatchCellStyle(XlsxPackage& package, std::int32_t row, std::int32_t column, std::int32_t formatIndex);
bool PatchCellCentred(XlsxPackage& package, std::int32_t row, std::int32_t column);
bool PatchCellAlignment(XlsxPackage& package, std::int32_t row, std::int32_t column, std::int32_t baseFormat,
                        std::int32_t horizontal, std::int32_t vertical);
bool PatchNewCellStyle(XlsxPackage& package, std::int32_t row, std::int32_t column,
                       std::int32_t numberFormatId, std::int32_t horizontal, std::int32_t vertical,
                       bool border, std::int32_t fontSize);

// Opens last - first + 1 empty rows at row `first`: cells, dimension, merges and manual row
// breaks below move down. Formulas, defined names and pictures are not adjusted.
void InsertSheetRows(XlsxPackage& package, std::int32_t first, std::int32_t last);
// Removes one row; what lies below moves up.
void DeleteSheetRow(XlsxPackage& package, std::int32_t row);
void ShiftMergesForDeletedRow(XlsxPackage& package, std::int32_t row);
void ShiftRowBreaksForDeletedRow(XlsxPackage& package, std::int32_t row);
// Each side of "A1:B2" whose row is >= first moves by delta; "$" references stay.
std::string ShiftReferenceRows(const std::string& text, std::int32_t first, std::int32_t delta);

// Removes every row and merge of the open worksheet.
void ClearPatchedSheet(XlsxPackage& package);
