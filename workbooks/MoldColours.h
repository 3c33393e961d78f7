#pragma once
// The fixed palette of 64 muted mold colours, the colour step of the masterdata import, and the
// write-backs of colours, mold specs and arm sizes into the masterdata workbook.

#include "model/MoldPalette.h"
#include "model/UiLanguage.h"

#include <QString>

#include <cstdint>
#include <vector>

struct MasterData;
class XlsxWorkbook;

// "#RRGGBB", "0xRRGGBB" or "AARRGGBB" forms (trimmed, either case) to 0xRRGGBB; false when the
// text names no colour.
bool ParseColourText(const QString& text, std::int32_t& colour);
// "#" and six upper-case hexadecimal digits.
QString FormatColourText(std::int32_t colour);

// Gives every mold a distinct palette colour (valid distinct palette colours are kept) and
// normalises its colour text; writes the colours back when some mold needed a new one, and
// appends the write-back's warnings and failure text to the messages. Past 64 molds the palette's first
// colour is shared: a mold whose text names it already needs nothing new. `open`, when given, is
// the workbook just read from masterData.workbookPath: the colours are set in it and it is
// saved, instead of a second copy of a large workbook read afresh.
void AssignMoldColours(MasterData& masterData, XlsxWorkbook* open = nullptr,
                       UiLanguage language = UiLanguage::Chinese);

// Each writes into the workbook at masterData.workbookPath (nothing to do when it is empty) and
// saves it atomically. Only cells whose value, as the import reads it, differs from the record's
// are set (a list or size text in the cell's own form), a missing column is added only when a
// value needs it, and a workbook in which nothing changes is not saved at all. On failure false and `error` set; on success `error` is left as it was.
// Nothing is written while a spreadsheet program's lock file stands beside the workbook or while
// the workbook is marked read-only; a failed save names the workbook after " XLSX: ". Records
// naming a row past the sheet's last one are not written. A record is written only into a row
// that still holds it (a mold's sequence value and name, an arm's model): when the sheet was
// sorted or edited since the import, the other records are written and saved, and the result
// is false with `error` naming the records that were skipped. The messages are in the language.
// Whenever the workbook was saved, what it had to cut or leave out (XlsxWorkbook::warnings) is
// appended to `warnings` when given, and the sheet rows of the skipped records (as the records
// store them) to `skippedRows`: a false result without skipped rows wrote nothing.
bool WriteBackMoldColours(const MasterData& masterData, QString& error,
                          UiLanguage language = UiLanguage::Chinese, std::vector<QString>* warnings = nullptr,
                          std::vector<std::int32_t>* skippedRows = nullptr);
bool WriteBackProductSpecs(const MasterData& masterData, QString& error,
                           UiLanguage language = UiLanguage::Chinese,
                           std::vector<QString>* warnings = nullptr,
                           std::vector<std::int32_t>* skippedRows = nullptr);
bool WriteBackSpiderSpecs(const MasterData& masterData, QString& error,
                          UiLanguage language = UiLanguage::Chinese, std::vector<QString>* warnings = nullptr,
                          std::vector<std::int32_t>* skippedRows = nullptr);
