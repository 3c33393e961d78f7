#pragma once
// Small operations that saving and opening a layout workbook share.

#include "model/Records.h"

#include <QString>

#include <vector>

class XlsxWorkbook;

// The file name of a path: what follows its last folder separator, where a backslash also
// separates folders (as in the paths older files carry).
QString PathFileName(const QString& path);

// The file name without its extension (from its last dot on). A name whose only dot leads it
// (".name"), and "." and "..", are whole stems, as std::filesystem takes them.
QString PathStem(const QString& path);

// A layout name as a safe file-name part: trimmed, "Layout Plan" when empty, the characters
// "*/:<>?\| and control characters replaced by "_", at most 255 bytes of UTF-8 with room
// for the ending of a workbook, and never "." or "..".
QString SanitizeLayoutFileName(const QString& name);

// Fixed notation with a point and no grouping, as the standard streams write it: the numbers of
// the summary sheet and the pictures. A value that is not finite gives "-".
QString FixedText(double value, int decimals);

// message, then " XLSX: " and the workbook's last error when there is one; workbook may be null.
QString AppendXlsxError(const QString& message, XlsxWorkbook* workbook);

// A text as one cell holds it. With `cuts` given, a text past the cell's limit is cut here (a
// surrogate pair kept whole) and "text cut to 32767 characters: " + what joins cuts once, so the
// warning names what the user knows rather than a cell; without, the text is left to the
// workbook, which cuts it and names the cell.
QString CellTextNamingCut(const QString& text, const QString& what, std::vector<QString>* cuts);
// How a cut names a mold: "mold " + the start of its name in quotes + " (Seq n)"; and an arm:
// "arm model " + the start of its model in quotes.
QString MoldForCut(const MoldRecord& mold);
QString ArmForCut(const ArmModel& arm);

// The workbook's warnings (texts cut, parts left out) appended to `warnings` when it is given.
void AppendXlsxWarnings(const XlsxWorkbook& workbook, std::vector<QString>* warnings);
