#pragma once
// Reading a sheet's cells and the shared strings: the one-pass scan first, and the document
// reader, which says what is wrong, where the scan does not take the part.

#include "xlsx/XlsxCells.h"

#include <QString>

#include <cstdint>
#include <vector>

XlsxCellStore ReadSheetCells(const QString& path, std::int32_t sheetIndex);

// The shared-string table of "xl/sharedStrings.xml". An absent or malformed part gives an
// empty table; a part that is there but cannot be inflated, or nests too deeply, is an error
// (every text cell would read empty): the reader's message for the part, false.
bool ReadSharedStringTable(XlsxZipReader& reader, XlsxSharedStringTable& table, QString& error);

// One sheet read through an open reader, with the sheet list and shared strings already read.
// Error: "sheet index out of range: ", those of ParseXlsxXmlPart.
XlsxCellStore ReadSheetCellsFromReader(XlsxZipReader& reader, const std::vector<XlsxSheetListEntry>& sheets,
                                       const XlsxSharedStrings& sharedStrings, std::int32_t sheetIndex);
