// The page's status texts, the Edit Specs switch and the request reset.

#include "ui/core/MainController.h"

void MainController::ApplyEditSpecsToggle()
{
    ApplyEditSpecsToggle(editSpecs_);
}

void MainController::UpdateSpecOverrideNote(LayoutPage& page)
{
    page.view.status =
        ComputePageStatus(page, PageSpecsDiffer(page, state_.Masterdata), Language(), DisplayUnit());
}

void MainController::RefreshPageTexts(LayoutPage& page, HistoryStep history)
{
    (void)history;
    UpdateClearanceFrontier(page);
    UpdateSpecOverrideNote(page);
    page.view.specsEditable = editSpecs_;
    RefreshLayoutViews(page);
}

void MainController::ResetLayoutRequests(LayoutPage& page)
{
    ScopedFlag quiet(state_.SuppressHandlers);
    std::fill(page.quantities.begin(), page.quantities.end(), 0);
    page.firstRequestedMold = -1;
    if (!page.arms.empty())
        page.selectedArm = 0;
    page.activeViewPane = static_cast<std::int32_t>(ViewPane::Upper2d);
}

void MainController::ApplyEditSpecsToggle(bool editable)
{
    editSpecs_ = editable;
    for (LayoutPage& page : state_.Pages) {
        page.view.specsEditable = editable;
        UpdateSpecOverrideNote(page);
        seams_.view.ShowPage(page);
    }
}
