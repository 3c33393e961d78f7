#pragma once
// The one way a test writes the controller's form state or a page directly, to arrange a state no
// handler reaches (or none reaches quickly). A test about a handler drives the handler instead.

#include "ui/core/MainController.h"

#include <cstdint>

struct ControllerTestAccess {
    static MainFormState& State(MainController& controller) { return controller.MutableState(); }
    static PageStore& Pages(MainController& controller) { return controller.MutablePages(); }
    static StepLog& Steps(MainController& controller) { return controller.steps_; }
    static MasterdataEditorState& Editor(MainController& controller)
    {
        return controller.Masterdata().MutableEditor();
    }
    // Null when no page has the id; valid only until pages are added or closed.
    static LayoutPage* Page(MainController& controller, std::int32_t layoutId)
    {
        return controller.MutablePage(layoutId);
    }
};
