#pragma once
// The page side of layout workbooks: the record a page is saved as, the default file name and
// the comparison of a page's mold specs with the masterdata.

#include "model/Length.h"
#include "model/ViewLimits.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/FileTexts.h"
#include "ui/core/PageTexts.h"
#include "workbooks/MasterData.h"
#include "workbooks/MasterdataWriteBack.h"
#include "workbooks/SavedLayout.h"

#include <QString>

#include <cstdint>
#include <vector>

// Whether a saved or opened workbook is copied into the session bundle and logged as a step.
// The toolbar and the replay register; the scheduler handoff does not.
enum class BundleRegistration : std::int32_t {
    Register,
    Skip,
};

// The layout and masterdata workbooks as the controller reaches them. Drawing a layout's
// pictures needs Qt Gui, which the window core does without: the program hands it the
// workbook layer (ui/widgets' WorkbookLayoutStore), tests a fake. Whenever a workbook was written,
// what it had to cut or leave out is appended to `warnings`. A write-back that skipped records
// (their rows hold other records now, or a mold's size cells were left as they stood) wrote the
// others, is SomeWritten, and appends the skipped records' sheet rows to `skippedRows`.
// The layout workbooks: a page saved to one and read from one.
class ILayoutFiles {
public:
    virtual ~ILayoutFiles() = default;
    virtual bool SaveLayout(const QString& path, const MasterData& data, const SavedLayout& layout,
                            LengthUnit unit, QString& error, std::vector<QString>& warnings) = 0;
    virtual bool OpenLayout(const QString& path, const MasterData& masterdata, SavedLayout& layout,
                            QString& error) = 0;
};

// The masterdata workbook: its import and the write-backs into it. Only the masterdata's owner
// reaches it.
class IMasterdataWorkbook {
public:
    virtual ~IMasterdataWorkbook() = default;
    virtual WriteOutcome WriteBackProductSpecs(const MasterData& masterdata, QString& error,
                                               std::vector<QString>& warnings,
                                               std::vector<std::int32_t>& skippedRows) = 0;
    virtual WriteOutcome WriteBackSpiderSpecs(const MasterData& masterdata, QString& error,
                                              std::vector<QString>& warnings,
                                              std::vector<std::int32_t>& skippedRows) = 0;
    // The masterdata workbook at path. The import never fails as a whole: what it could not read
    // is listed in the result's messages.
    virtual MasterData LoadMasterdata(const QString& path) = 0;
    // The header cells of the columns the product or equipment write-back of these records would
    // add, as the workbook now stands; nothing is written.
    virtual std::vector<MasterdataCellChange> ProductColumnsToAdd(const MasterData&) { return {}; }
    virtual std::vector<MasterdataCellChange> SpiderColumnsToAdd(const MasterData&) { return {}; }
};

class ILayoutWorkbooks : public ILayoutFiles, public IMasterdataWorkbook {};

// A fresh record: empty texts and lists, no arm, the default rules and view values.
SavedLayout InitSavedLayout();

// The page as a layout workbook stores it.
SavedLayout MakeSavedLayoutFromPage(const PageDocument& page);

// Appends a save's warnings under one heading, one a line, after a blank line when `message`
// already holds a text; nothing when there are none.
void AppendSaveWarnings(UiLanguage language, const std::vector<QString>& warnings, QString& message);

// The name, or "配模方案" / "layout" when empty, with each of "*/:<>?\| replaced by "_".
QString MakeLayoutFileBaseName(const QString& name, UiLanguage language);

// True when two molds differ in their shown length, width or height (MoldSpecView), in weight by
// more than 0.051 kg, or in the round flag.
bool MoldSpecsDiffer(const MoldRecord& a, const MoldRecord& b);
// True when the page's molds differ from the masterdata's in count or in one mold (MoldSpecsDiffer
// at equal index).
bool PageSpecsDiffer(const PageDocument& page, const MasterData& masterdata);
