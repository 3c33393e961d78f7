// Unsaved work: the question before a page with changes closes, alone or with the window.

#include "ui/core/MainController.h"

#include "model/SolverContext.h"
#include "ui/core/UnsavedWork.h"

namespace {

// The replay answers nothing, and the handoff's page saves back by itself.
bool AsksBeforeClose(const MainFormState& state, const LayoutPage& page)
{
    if (state.ReplayMode || (state.SchedulerMode && page.layoutId == state.SchedulerLayoutId))
        return false;
    // A termination signal during start-up: nobody has edited a page, nobody is there to answer.
    if (SearchStopRequested())
        return false;
    return HasUnsavedChanges(page);
}

}  // namespace

bool MainController::ConfirmCloseLayout(std::int32_t layoutId)
{
    const LayoutPage* page = FindPage(layoutId);
    if (!page || !AsksBeforeClose(state_, *page))
        return true;
    const QString name = page->layoutName.isEmpty() ? MakeDefaultLayoutName(layoutId) : page->layoutName;
    switch (seams_.dialogs.AskSaveChanges(UnsavedChangesQuestion(name, Language()))) {
    case SaveChoice::Save: return SaveLayoutCommand(layoutId);
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: break;
    }
    return false;
}

bool MainController::FormCloseQuery()
{
    std::vector<std::int32_t> ids;
    for (const LayoutPage& page : pages_)
        ids.push_back(page.layoutId);
    for (const std::int32_t layoutId : ids) {
        const LayoutPage* page = FindPage(layoutId);
        if (!page || !AsksBeforeClose(state_, *page))
            continue;
        {
            // The page asked about is shown; showing it is no choice of the user's, so it neither
            // syncs a stale page nor logs anything.
            ScopedFlag programTabs(state_.ProgramTabChange);
            ScopedFlag noSyncQuestion(state_.RevisionPromptOpen);
            seams_.view.ActivateTab(TabRef{TabKind::Layout, layoutId});
        }
        if (!ConfirmCloseLayout(layoutId))
            return false;
    }
    return true;
}
