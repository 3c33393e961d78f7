#pragma once
// Why To Upper, To Lower or Rotate is disabled: the tooltip a disabled button shows instead of
// leaving the user to guess.

#include "model/UiLanguage.h"
#include "ui/core/ViewPane.h"

#include <QString>

struct PageButtonStates;

// What the edit buttons' states were decided from.
struct EditButtonFacts {
    ViewPane pane = ViewPane::Upper2d;
    bool armValid = false;
    bool offsetArm = false;
    bool selection = false;  // a copy is selected in the active pane's list
};

// The reason of each disabled one of the three buttons; empty for an enabled one.
void ExplainEditButtons(PageButtonStates& buttons, const EditButtonFacts& facts, UiLanguage language);
