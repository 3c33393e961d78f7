#pragma once
// Cell formats derived from the ones a workbook already has: a border-free copy for cleared
// cells, a copy without the right edge for cells inside a merged range, an aligned copy, and
// a new format from scratch. Each returns the index into "cellXfs" to use.

#include <climits>
#include <cstdint>

struct XlsxPackage;

// What every derivation returns when it cannot give a format; the reason is on the package.
inline constexpr std::int32_t kXlsxStyleFailure = INT_MAX;

// The format itself when it has no border; else one borderless copy per format and save.
std::int32_t BorderlessCellStyle(XlsxPackage& package, std::int32_t format);
// The format itself when its border has no styled right edge; else one copy per format.
std::int32_t CellStyleWithoutRightBorder(XlsxPackage& package, std::int32_t format);
// Gives an existing styled cell of the open worksheet its right-border-free format.
void StripCellRightBorder(XlsxPackage& package, std::int32_t row, std::int32_t column);
// A new copy on every call. Horizontal 1 left, 2 center, 3 right; vertical 0 top, 1 center,
// 2 bottom; other codes leave the copy's alignment as it was.
std::int32_t AlignedCellStyle(XlsxPackage& package, std::int32_t format, std::int32_t horizontal,
                              std::int32_t vertical);
// A new format with its own font (when fontSize > 0) and thin border (when border is set).
std::int32_t AppendCellStyle(XlsxPackage& package, std::int32_t numberFormatId, std::int32_t horizontal,
                             std::int32_t vertical, bool border, std::int32_t fontSize);
