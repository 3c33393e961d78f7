#pragma once
// The write-backs of mold colours, mold specs and arm sizes into the masterdata workbook.

#include "model/UiLanguage.h"
#include "workbooks/MasterData.h"

#include <QString>

#include <cstdint>
#include <vector>

struct MasterData;
class XlsxWorkbook;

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
// The same into `open`, when given: the workbook as just read from the path, edited and saved
// instead of a second copy read afresh. Once saved, every cell it set is appended to `changes`.
bool WriteBackMoldColoursInto(XlsxWorkbook* open, const MasterData& masterData, QString& error,
                              UiLanguage language, std::vector<QString>* warnings,
                              std::vector<MasterdataCellChange>* changes = nullptr);
// The columns WriteBackProductSpecs or WriteBackSpiderSpecs would add for the records (a value
// whose header the sheet lacks): the header cells, as the workbook now stands. Nothing is saved;
// a workbook that cannot be read adds none here (its save will say why).
std::vector<MasterdataCellChange> PlanProductSpecColumns(const MasterData& masterData);
std::vector<MasterdataCellChange> PlanSpiderSpecColumns(const MasterData& masterData);
bool WriteBackProductSpecs(const MasterData& masterData, QString& error,
                           UiLanguage language = UiLanguage::Chinese,
                           std::vector<QString>* warnings = nullptr,
                           std::vector<std::int32_t>* skippedRows = nullptr);
bool WriteBackSpiderSpecs(const MasterData& masterData, QString& error,
                          UiLanguage language = UiLanguage::Chinese, std::vector<QString>* warnings = nullptr,
                          std::vector<std::int32_t>* skippedRows = nullptr);
