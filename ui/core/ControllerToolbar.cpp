// The header toolbar: its mirror of the active page, the dispatch of its tagged commands to the
// page's own buttons, the Edit Specs switch, and the page's button states it mirrors.

#include "ui/core/MainController.h"

#include "model/ArmGeometry.h"
#include "model/ViewLimits.h"

#include <algorithm>
#include <cmath>

namespace {

double ShownSpeed(float rpm)
{
    const double value = static_cast<double>(rpm);
    return std::isfinite(value) ? std::clamp(value, 0.0, static_cast<double>(kMaxSimulationRpm)) : 0.0;
}

ControlRef PageButton(std::int32_t layoutId, std::int32_t index)
{
    return ControlRef{ControlKind::PageButton, layoutId, index, 0};
}

}  // namespace

void MainController::UpdateToolBarState()
{
    ToolbarView view;
    if (const LayoutPage* page = FindActiveLayoutPage()) {
        const PageButtonStates& b = page->view.buttons;
        view.pageActive = true;
        view.editSpecsEnabled = true;
        view.reload = view.saveMaster = PageSpecsDiffer(*page, state_.Masterdata);
        view.undo = b.undo;
        view.redo = b.redo;
        view.rotate = b.rotate;
        view.toUpper = b.toUpper;
        view.toLower = b.toLower;
        view.reset3d = b.reset3d;
        view.sim = b.play;
        view.stop = b.stop;
        view.step = b.step;
        view.simRole = page->simPlaying ? ButtonRole::Secondary : ButtonRole::Primary;
        view.stopRole = page->simPlaying ? ButtonRole::Primary : ButtonRole::Secondary;
        view.boxValues = {page->viewAngleH, page->viewAngleV, ShownSpeed(page->simMajorRpm),
                          ShownSpeed(page->simMinorRpm)};
        view.boxesEnabled = true;
    }
    ScopedFlag quiet(state_.SuppressHandlers);
    seams_.view.ShowToolBar(view);
}

void MainController::ToolbarButtonClick(ToolbarTag tag)
{
    LayoutPage* page = FindActiveLayoutPage();
    if (!page && tag != ToolbarTag::Reload && tag != ToolbarTag::SaveMaster)
        return;
    const std::int32_t id = page ? page->layoutId : 0;
    switch (tag) {
    case ToolbarTag::Undo: UndoButtonClick(PageButton(id, static_cast<std::int32_t>(tag))); break;
    case ToolbarTag::Redo: RedoButtonClick(PageButton(id, static_cast<std::int32_t>(tag))); break;
    case ToolbarTag::Rotate: LayoutTabButtonClick(PageButton(id, kPageRotateTag)); break;
    case ToolbarTag::ToUpper: LayoutTabButtonClick(PageButton(id, kPageToUpperTag)); break;
    case ToolbarTag::ToLower: LayoutTabButtonClick(PageButton(id, kPageToLowerTag)); break;
    case ToolbarTag::Reset3d: Reset3dViewClick(PageButton(id, static_cast<std::int32_t>(tag))); break;
    case ToolbarTag::Sim: PlaySimClick(PageButton(id, static_cast<std::int32_t>(tag))); break;
    case ToolbarTag::Stop: PauseSimClick(PageButton(id, static_cast<std::int32_t>(tag))); break;
    case ToolbarTag::Step: StepSimClick(PageButton(id, static_cast<std::int32_t>(tag))); break;
    case ToolbarTag::Reload:
        if (page) {
            SyncLayoutFromGlobal(id, SyncScope{.masterdata = true, .settings = false});
            ApplyEditSpecsToggle();
            UpdateToolBarState();
        }
        break;
    case ToolbarTag::SaveMaster: {
        QString error;
        if (!SaveMasterFromActiveLayout(error) && !error.isEmpty())
            seams_.dialogs.ShowMessage(error);
        break;
    }
    case ToolbarTag::None: break;
    }
}

void MainController::LayoutTabButtonClick(const ControlRef& sender)
{
    if (sender.kind != ControlKind::PageButton || !FindOwningLayout(sender))
        return;
    switch (sender.index) {
    case kPageToUpperTag: MoveRectToOtherSpider(sender.layoutId, 0); break;
    case kPageToLowerTag: MoveRectToOtherSpider(sender.layoutId, 1); break;
    case kPageRotateTag: RotateSelectedRect(sender.layoutId); break;
    default: break;
    }
}

void MainController::EditSpecsToggleChange(bool checked)
{
    ApplyEditSpecsToggle(checked);
    UpdateToolBarState();
}

void MainController::UpdateViewLabel(LayoutPage& page)
{
    const std::int32_t pane = page.activeViewPane;
    const bool pane2d = pane == static_cast<std::int32_t>(ViewPane::Upper2d)
                        || pane == static_cast<std::int32_t>(ViewPane::Lower2d);
    const ArmModel* arm = SelectedArm(page);
    const bool offset = arm && IsOffsetArm(*arm);
    // Without a valid arm nothing may move.
    const bool selected = pane2d && HasEditableSelection(page);
    PageButtonStates& b = page.view.buttons;
    // A drag under way follows the pane and the arm kind without a trial solve.
    b.rotate = selected && (page.dragActive || CanRotateSelected(page));
    b.toUpper = selected && !offset && pane == static_cast<std::int32_t>(ViewPane::Lower2d)
                && (page.dragActive || CanMoveSelectedToSpider(page, 0));
    b.toLower = selected && !offset && pane == static_cast<std::int32_t>(ViewPane::Upper2d)
                && (page.dragActive || CanMoveSelectedToSpider(page, 1));
    b.undo = pane2d && page.editHistoryIndex > 0;
    b.redo = pane2d && page.editHistoryIndex >= 0
             && static_cast<std::size_t>(page.editHistoryIndex) + 1 < page.editHistory.size();
    UpdateToolBarState();
}

void MainController::UpdateSimLabel(LayoutPage& page)
{
    PageButtonStates& b = page.view.buttons;
    b.play = !page.simPlaying;
    b.step = !page.simPlaying;
    b.stop = page.simPlaying;
    UpdateToolBarState();
}

void MainController::RefreshLayoutViews(LayoutPage& page)
{
    UpdateViewLabel(page);
    UpdateSimLabel(page);
    seams_.view.ShowPage(page);
    seams_.view.RepaintPage(page.layoutId);
}
