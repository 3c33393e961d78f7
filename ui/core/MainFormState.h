#pragma once
// The main form's own state, kept apart from its widgets so the window logic runs without a display.

#include "app/AppProfile.h"
#include "model/Text.h"
#include "ui/core/CameraDrag.h"
#include "ui/core/LayoutPage.h"
#include "workbooks/MasterData.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The flags the parts set while the program itself, not the user, writes controls or changes tabs;
// the handlers the window calls meanwhile leave them alone.
struct HandlerFlags {
    bool SuppressHandlers = false;
    // Set while the program itself adds, removes or activates tabs: the tab changes it causes are
    // no choice of the user's (closing a page passes through the masterdata tabs on its way).
    bool ProgramTabChange = false;
};

struct MainFormState : HandlerFlags {
    bool RevisionPromptOpen = false;
    bool ReplayMode = false;
    bool ReplayExit = false;
    bool ReplayStarted = false;
    // A termination signal ended the run: nobody is asked anything any more.
    bool EndedBySignal = false;
    std::int32_t ReplayDelayMs = 0;
    std::uint64_t LastTick = 0;
    QString ReplayFile;
    QString ReplayFolder;
    bool SchedulerMode = false;
    bool SchedulerSaved = false;
    std::int32_t SchedulerLayoutId = -1;
    QString SchedulerPath;
    QString SchedulerWorkbookPath;
    // Why the handoff could not be read, solved or saved at start-up; empty when it ran (or none was
    // asked for). A replay then fails before its first step.
    QString SchedulerFailure;
    // Keys of the handoff that were ignored, one warning each (debug.log and the replay's result).
    QStringList SchedulerWarnings;
    // The page whose save the toolbar's status line reports, or -1: the line is no other page's.
    std::int32_t SavedStatusLayoutId = -1;
    // The masterdata workbook read at start-up, for the session's record (the masterdata itself
    // belongs to MasterdataStore).
    QString MasterdataPath;
};

// The caption of the main window: the profile's, or "Halvorsett V0.6.1" when that is empty.
QString MainFormCaption(const AppProfile& profile);

// Reads the replay and scheduler options from the process arguments (arguments[0] is the
// program and is skipped); relative paths are resolved against currentDir.
void ParseCommandLine(MainFormState& state, const QStringList& arguments, const QString& currentDir);

// How a failed handoff is reported on stderr, in debug.log and in a replay's result:
// "Scheduler layout handoff failed: " and the reason.
QString SchedulerFailureReport(const QString& reason);

// Milliseconds of the monotonic clock, for the animation ticks.
std::uint64_t SystemTickCount();

// The toolbar's masterdata line: the workbook's file name with the counts of molds and arm
// records (and of import messages), or the not-found text when no workbook was located.
QString MasterdataToolbarStatusText(const MasterData& masterdata, UiLanguage language);
// The import messages the status line counts, under a heading naming the workbook; empty when
// there are none.
QStringList MasterdataImportDetails(const MasterData& masterdata, UiLanguage language);
