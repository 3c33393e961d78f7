/*
 * Implements the ILayoutWorkbooks interface with a single piece of state, the message language.
 * Calls read that language when they run, so it must be set before the call whose messages it
 * should affect. Errors, warnings and skipped rows are left in objects the caller owns.
 */
#pragma once
// The window core's layout and masterdata workbooks, backed by the workbook layer.

#include "ui/core/LayoutFiles.h"

class WorkbookLayoutStore : public ILayoutWorkbooks {
public:
    // The language of the messages a failed call leaves in its error text.
    void SetLanguage(UiLanguage language) { language_ = language; }

    bool SaveLayout(const QString& path, const MasterData& data, const SavedLayout& layout, LengthUnit unit,
                    QString& error, std::vector<QString>& warnings) override;
    bool OpenLayout(const QString& path, const MasterData& masterdata, SavedLayout& layout,
                    QString& error) override;
    // The outcome is the return value; the three references carry the details beside it.
    WriteOutcome WriteBackProductSpecs(const MasterData& masterdata, QString& error,
                                       std::vector<QString>& warnings,
                                       std::vector<std::int32_t>& skippedRows) override;
    WriteOutcome WriteBackSpiderSpecs(const MasterData& masterdata, QString& error,
                                      std::vector<QString>& warnings,
                                      std::vector<std::int32_t>& skippedRows) override;
    MasterData LoadMasterdata(const QString& path) override;
    std::vector<MasterdataCellChange> ProductColumnsToAdd(const MasterData& masterdata) override;
    std::vector<MasterdataCellChange> SpiderColumnsToAdd(const MasterData& masterdata) override;

private:
    // Chinese applies until SetLanguage is called.
    UiLanguage language_ = UiLanguage::Chinese;
};
