/*
 * Forwards the window core's workbook calls to the free functions of the workbook layer. Where
 * those functions produce messages, the stored language_ is added to the call; the two column
 * plans take the masterdata alone. Warning and skipped-row lists come in as references and are
 * passed on as pointers.
 */
#include "ui/widgets/WorkbookLayoutStore.h"

#include "workbooks/LayoutWorkbookOpen.h"
#include "workbooks/LayoutWorkbookSave.h"
#include "workbooks/MasterdataLoad.h"
#include "workbooks/MasterdataWriteBack.h"

bool WorkbookLayoutStore::SaveLayout(const QString& path, const MasterData& data, const SavedLayout& layout,
                                     LengthUnit unit, QString& error, std::vector<QString>& warnings)
{
    // The free function takes the error text before the unit, unlike this method.
    return SaveLayoutWorkbook(path, data, layout, error, unit, language_, &warnings);
}

bool WorkbookLayoutStore::OpenLayout(const QString& path, const MasterData& masterdata, SavedLayout& layout,
                                     QString& error)
{
    return OpenLayoutWorkbook(path, masterdata, layout, error, language_);
}

WriteOutcome WorkbookLayoutStore::WriteBackProductSpecs(const MasterData& masterdata, QString& error,
                                                        std::vector<QString>& warnings,
                                                        std::vector<std::int32_t>& skippedRows)
{
    // The leading `::` selects the free function; a plain name would find this method first. The
    // same holds for the spider write-back and LoadMasterdata below.
    return ::WriteBackProductSpecs(masterdata, error, language_, &warnings, &skippedRows);
}

WriteOutcome WorkbookLayoutStore::WriteBackSpiderSpecs(const MasterData& masterdata, QString& error,
                                                       std::vector<QString>& warnings,
                                                       std::vector<std::int32_t>& skippedRows)
{
    return ::WriteBackSpiderSpecs(masterdata, error, language_, &warnings, &skippedRows);
}

std::vector<MasterdataCellChange> WorkbookLayoutStore::ProductColumnsToAdd(const MasterData& masterdata)
{
    // Works from const masterdata and returns the cell changes as a list.
    return PlanProductSpecColumns(masterdata);
}

std::vector<MasterdataCellChange> WorkbookLayoutStore::SpiderColumnsToAdd(const MasterData& masterdata)
{
    return PlanSpiderSpecColumns(masterdata);
}

MasterData WorkbookLayoutStore::LoadMasterdata(const QString& path)
{
    return ::LoadMasterdata(path, QString(), language_);
}
