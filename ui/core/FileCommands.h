#pragma once
// The file commands of the window: New, Close, Save and Open of layout pages and Save Master (the
// page's changed mold specs written back to the masterdata workbook). The controller owns them and
// forwards the handlers the window, the replay and the scheduler handoff call.

#include "ui/core/ControllerSeams.h"
#include "ui/core/FileGuard.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/Seams.h"
#include "ui/core/StepLog.h"
#include "ui/core/WhatIfEdits.h"

#include <QString>

#include <cstdint>
#include <optional>

class ColorPopupController;
class IControllerCalls;
class MasterdataStore;
class PagePipeline;
class PageStore;
struct HandlerFlags;

class FileCommands {
public:
    FileCommands(IControllerCalls& calls, HandlerFlags& flags, PageStore& pages, MasterdataStore& masterdata,
                 PagePipeline& pipeline, ColorPopupController& colors, WindowSeams seams, ILayoutFiles& files,
                 FileGuard& guard, StepLog& steps);
    FileCommands(const FileCommands&) = delete;
    FileCommands& operator=(const FileCommands&) = delete;

    void NewButtonClick();
    void CloseButtonClick();
    void SaveButtonClick();
    void OpenButtonClick();
    // The Save command on one page: asks for the name and the file, then saves; true when saved.
    bool SaveLayoutCommand(std::int32_t layoutId);
    // Writes the page to a layout workbook; a failure leaves the page as it was. message: the
    // error of a failure, or the warnings of a save that had to cut or leave something out. A file
    // another program changed since this one read or wrote it is not replaced unless `changed`
    // says Overwrite (message names it).
    bool SaveLayoutFile(std::int32_t layoutId, const QString& path, const QString& name, QString& message,
                        BundleRegistration registration, ChangedFile changed = ChangedFile::Refuse);
    // Reads a layout workbook into a new, active page (layoutId); on failure no page is made.
    // A successful open may still leave a notice in message.
    bool OpenLayoutFile(const QString& path, std::int32_t& layoutId, QString& message,
                        BundleRegistration registration);
    // Fills the page from a saved layout and shows the saved result unsolved.
    bool ApplyLoadedLayout(std::int32_t layoutId, const SavedLayout& saved, QString& message);
    // Writes the page's own edits (and, when chosen, the values an opened file kept) into the
    // masterdata workbook. AllWritten when everything chosen was written (nothing to write
    // included); SomeWritten or NoneWritten with the message saying why otherwise, where a
    // question the user declined is NoneWritten with no message (message as for SaveLayoutFile
    // otherwise).
    WriteOutcome SaveMasterFromActiveLayout(QString& message);
    // Reload discards the page's values edited on it or kept from its file: it asks first, listing
    // them (page -> masterdata); true when there are none or the user goes on.
    bool ConfirmReload(std::int32_t layoutId);

private:
    // The question before Save Master writes: the scope chosen, nothing when declined.
    std::optional<WhatIfScope> AskSaveMaster(const PageDocument& page, const WhatIfWrite& own,
                                             const WhatIfWrite& kept);

    IControllerCalls& calls_;
    HandlerFlags& state_;
    PageStore& pages_;
    MasterdataStore& masterdata_;
    PagePipeline& pipeline_;
    ColorPopupController& colors_;
    WindowSeams seams_;
    ILayoutFiles& files_;
    FileGuard& guard_;
    StepLog& steps_;
    // The folder of the file last chosen in an Open or Save dialog of this run: the next one
    // starts there (Save of a page with its own file proposes that file).
    QString lastFolder_;
};
