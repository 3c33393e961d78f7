#pragma once
// The "Layout Summary" sheet of a layout workbook: the printable page with the layout's
// figures, conclusion, notes and product table.

#include "workbooks/SavedLayout.h"

#include <QDateTime>

class XlsxWorksheet;

// Fills a fresh, empty sheet from the layout (its result already recomputed). Lengths follow
// the display unit (useInches); the save time is the current local time.
void WriteLayoutSummarySheet(XlsxWorksheet& sheet, const MasterData& masterData, const SavedLayout& layout,
                             bool useInches);
// The same with the save time given.
void WriteLayoutSummarySheet(XlsxWorksheet& sheet, const MasterData& masterData, const SavedLayout& layout,
                             bool useInches, const QDateTime& savedAt);
