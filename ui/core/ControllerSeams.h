#pragma once
// The seams the window core reaches the world through, as the controller hands them to its parts:
// the window, dialogs, session bundle, clock, solver, workbooks and settings file.

#include "ui/core/LayoutFiles.h"
#include "ui/core/Seams.h"

struct ControllerSeams {
    IViewHost& view;
    IDialogs& dialogs;
    ISessionLog& session;
    IClock& clock;
    const IPageSolver& solver;
    ILayoutWorkbooks& workbooks;
    ISettingsStore& settingsStore;
};

// What most parts reach the world through: the window, its dialogs and the session bundle. The
// masterdata and the settings are written through their owners, never through a seam of a part.
struct WindowSeams {
    IViewHost& view;
    IDialogs& dialogs;
    ISessionLog& session;
};
