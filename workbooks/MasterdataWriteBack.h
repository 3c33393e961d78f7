#pragma once
// The write-backs of mold colours, mold specs and arm sizes into the masterdata workbook.

#include "model/UiLanguage.h"
#include "workbooks/MasterData.h"

#include <QString>

#include <cstdint>
#include <vector>

struct MasterData;
class XlsxWorkbook;

// What a write-back into the masterdata workbook came to.
enum class WriteOutcome : std::uint8_t {
    AllWritten,  // every value it was to write (nothing to write included)
    SomeWritten,  // the others written and saved; those it left are named in the error text
    NoneWritten,  // nothing written: the error text says why
};

// Each writes into the workbook at masterData.workbookPath (nothing to do when it is empty) and
// saves it atomically. Only cells whose value, as the import reads it, differs from the record's
// are set (a list or size text in the cell's own form), a missing column is added only when a
// value needs it, and a workbook in which nothing changes is not saved at all. A mold's size
// cells are written only where the import took the row's sizes from them without a warning, and
// are read back by the import's reading before the file is replaced: a cell whose form cannot
// carry the value (a decimal comma takes two decimals) is left as it stood. Unless all was
// written, `error` says what was not; otherwise it is left as it was.
// Nothing is written while a spreadsheet program's lock file stands beside the workbook or while
// the workbook is marked read-only; a failed save names the workbook after " XLSX: ". Records
// naming a row past the sheet's last one are not written. A record is written only into a row
// that still holds it (a mold's sequence value and name, an arm's model): when the sheet was
// sorted or edited since the import, the other records are written and saved, and the result
// is SomeWritten with `error` naming the records that were skipped and the size cells left. The
// messages are in the language. Whenever the workbook was saved, what it had to cut or leave out
// (XlsxWorkbook::warnings) is appended to `warnings` when given, and the sheet rows of the
// skipped records and of the molds whose size cells were left (as the records store them) to
// `skippedRows`.
WriteOutcome WriteBackMoldColours(const MasterData& masterData, QString& error,
                                  UiLanguage language = UiLanguage::Chinese,
                                  std::vector<QString>* warnings = nullptr,
                                  std::vector<std::int32_t>* skippedRows = nullptr);
// The same into `open`, when given: the workbook as just read from the path, edited and saved
// instead of a second copy read afresh. Once saved, every cell it set is appended to `changes`.
WriteOutcome WriteBackMoldColoursInto(XlsxWorkbook* open, const MasterData& masterData, QString& error,
                                      UiLanguage language, std::vector<QString>* warnings,
                                      std::vector<MasterdataCellChange>* changes = nullptr);
// The columns WriteBackProductSpecs or WriteBackSpiderSpecs would add for the records (a value
// whose header the sheet lacks): the header cells, as the workbook now stands. Nothing is saved;
// a workbook that cannot be read adds none here (its save will say why).
std::vector<MasterdataCellChange> PlanProductSpecColumns(const MasterData& masterData);
std::vector<MasterdataCellChange> PlanSpiderSpecColumns(const MasterData& masterData);
WriteOutcome WriteBackProductSpecs(const MasterData& masterData, QString& error,
                                   UiLanguage language = UiLanguage::Chinese,
                                   std::vector<QString>* warnings = nullptr,
                                   std::vector<std::int32_t>* skippedRows = nullptr);
WriteOutcome WriteBackSpiderSpecs(const MasterData& masterData, QString& error,
                                  UiLanguage language = UiLanguage::Chinese,
                                  std::vector<QString>* warnings = nullptr,
                                  std::vector<std::int32_t>* skippedRows = nullptr);
