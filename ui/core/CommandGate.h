#pragma once
// Whether a page command may run now and, when it may not, why: the one answer a button's enabled
// state, its tooltip and the handler that runs the command all take.

#include "model/UiLanguage.h"
#include "ui/core/HeaderToolbar.h"
#include "ui/core/ViewPane.h"

#include <QString>

#include <optional>

struct CommandGate {
    bool allowed = false;
    QString reason;  // why not, for the tooltip and the status line; empty where plain (nothing to undo)

    bool operator==(const CommandGate&) const = default;
};

// What the edit commands' gates are decided from before any trial solve.
struct EditCommandFacts {
    ViewPane pane = ViewPane::Upper2d;
    bool armValid = false;
    bool offsetArm = false;
    bool selection = false;  // a copy is selected in the active pane's list
};

// Why To Upper, To Lower or Rotate (by its tag) cannot run whatever a trial solve would say; none
// when only the solve can refuse it.
std::optional<QString> EditCommandPrecondition(const EditCommandFacts& facts, ToolbarTag command,
                                               UiLanguage language);
