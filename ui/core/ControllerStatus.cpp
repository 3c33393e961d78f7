// The page's status texts, the toolbar state and the request reset. The texts and the toolbar come
// with the widgets of the layout tab; until then these show only what the core computes.

#include "ui/core/MainController.h"

void MainController::UpdateToolBarState() {}

void MainController::ApplyEditSpecsToggle() {}

void MainController::RefreshPageTexts(LayoutPage& page, HistoryStep history)
{
    (void)history;
    UpdateClearanceFrontier(page);
    // The masterdata comparison joins with the layout files' spec check.
    page.view.status = ComputePageStatus(page, false, Language(), DisplayUnit());
    page.view.specsEditable = editSpecs_;
    seams_.view.ShowPage(page);
    seams_.view.RepaintPage(page.layoutId);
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
        seams_.view.ShowPage(page);
    }
}
