#pragma once
// The "Layout Summary" sheet of a layout workbook: the printable page with the layout's
// figures, conclusion, notes and product table.

#include "workbooks/SavedLayout.h"

#include <QDateTime>

class XlsxWorksheet;

// The sheet's printed columns, A to I.
inline constexpr int kSummaryColumnCount = 9;

// How wide a text shows, in the sheet's character units: a CJK or full-width character takes two.
double SummaryTextWidth(const QString& text);
// The width of the merged columns B to G that the conclusion, the notes and the description span.
double SummarySpanWidth(const XlsxWorksheet& sheet);

// Fills a fresh, empty sheet from the layout (its result already recomputed). Lengths follow
// the display unit; the save time is the current local time. Each column is at least
// as wide as what is written into it, up to a limit; the conclusion, notes and description are
// wrapped onto further rows inside columns B to G, and a product name wider than its column onto
// further rows of that column, so they stay within the printed page. The product table's
// quantities stand at the right, header and values alike, its Seq and text columns at the left.
// With `cuts` given, a layout or arm name past a cell's limit is cut with a warning there naming it.
void WriteLayoutSummarySheet(XlsxWorksheet& sheet, const MasterData& masterData, const SavedLayout& layout,
                             LengthUnit unit, std::vector<QString>* cuts = nullptr);
// The same with the save time given.
void WriteLayoutSummarySheet(XlsxWorksheet& sheet, const MasterData& masterData, const SavedLayout& layout,
                             LengthUnit unit, const QDateTime& savedAt, std::vector<QString>* cuts = nullptr);
