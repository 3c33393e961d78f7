#pragma once
// Small operations that saving and opening a layout workbook share.

#include "workbooks/SavedLayout.h"

#include <QString>

class XlsxWorkbook;

// A layout name as a safe file-name part: trimmed, "Layout Plan" when empty, the characters
// "*/:<>?\| and control characters replaced by "_", at most 255 bytes of UTF-8 with room
// for the ending of a workbook, and never "." or "..".
QString SanitizeLayoutFileName(const QString& name);

// The requested total (sum of the positive quantities) and the metrics of the selected arm
// into the layout's result.
void RecomputeLayoutSummary(const MasterData& masterData, SavedLayout& layout);

// message, then " XLSX: " and the workbook's last error when there is one; workbook may be null.
QString AppendXlsxError(const QString& message, XlsxWorkbook* workbook);
