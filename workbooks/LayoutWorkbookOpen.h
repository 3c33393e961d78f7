#pragma once
// Opening a layout workbook: reads the hidden "Data" sheet of any format version up to the
// current one back into a SavedLayout, matched against the current masterdata.

#include "model/Length.h"
#include "model/UiLanguage.h"
#include "workbooks/SavedLayout.h"

#include <QString>

#include <cstdint>
#include <vector>

class XlsxWorksheet;

// Counts of the sheet's sections, and the last row a count or a section is looked for in: room
// for every section the save writes at its largest (a masterdata of 4,999 molds lists each in
// two sections before the placements), so a layout saved at that size opens again.
inline constexpr std::int32_t kLayoutDataMaxCount = 5000;
inline constexpr std::int32_t kLayoutDataLastSearchRow = 6 * kLayoutDataMaxCount - 1;

// False with one message in error, in the language; layout then holds defaults and what was read.
// Saved molds are matched to the masterdata by sequence number and name, then by name, then by
// sequence number; a match by number alone is named in the layout's status note.
bool OpenLayoutWorkbook(const QString& path, const MasterData& masterData, SavedLayout& layout,
                        QString& error, UiLanguage language = UiLanguage::Chinese);

// Data sheet cells are read with ReadCellText and ReadCellNumber (workbooks/MasterData.h).
bool ReadCountCell(XlsxWorksheet& sheet, int row, std::int32_t& count);
std::int32_t FindSectionRow(XlsxWorksheet& sheet, const QString& label, std::int32_t startRow);

// "straight" 0 and "offsetarm" 1, white space dropped and case folded; else false.
bool ParseArmType(const QString& text, ArmKind& kind);
// The first arm whose model name or display name is the model text (any when empty) and
// whose kind is the parsed type (any when it does not parse); -1 when none.
std::int32_t FindArmModelIndex(const MasterData& masterData, const QString& modelText,
                               const QString& typeText);
// Up to three lengths as centimetres joined by "*": 1200, 805 and 600 mm give 120*80.5*60.
QString FormatDimensionList(const std::vector<Length>& values);
