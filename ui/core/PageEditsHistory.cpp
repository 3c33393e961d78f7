// The page's history of hand edits: whole results, oldest first, with Undo and Redo moving
// between them. A fresh solve from the requests starts the history again.

#include "ui/core/PageEdits.h"

#include "ui/core/PageStore.h"

#include "ui/core/PaneEdit.h"

#include <utility>

void PageEdits::PushEditHistory(LayoutPage& page)
{
    runner_.PushEditHistory(page);
}

void PageEdits::JumpEditHistory(LayoutPage& page, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= page.editHistory.size())
        return;
    page.editHistoryIndex = index;
    const LayoutResult before = std::exchange(page.result, page.editHistory[static_cast<std::size_t>(index)]);
    // The entry shows the layout at the clearance of the alternative it was made on.
    const std::int32_t choice = EditHistoryChoice(page, static_cast<std::size_t>(index));
    if (choice >= 0 && static_cast<std::size_t>(choice) < page.alternatives.size())
        page.chosenAlternative = choice;
    // The selection stays on its copy wherever the step left it, and goes with the copy.
    const std::optional<PaneCopy> followed =
        FollowCopy(before, PaneCopy{page.activeViewPane, page.selectedRectIndex}, page.result);
    page.selectedRectIndex = followed ? followed->index : -1;
    if (followed)
        page.activeViewPane = followed->pane;
    PageStore::StopDrag(page);
    page.blockedReason.clear();
    StopSimulation(page);
    pipeline_.RefreshShownLayout(page);
    pipeline_.Views().RefreshLayoutViews(page);
}

void PageEdits::UndoButtonClick(const ControlRef& sender)
{
    runner_.Run(
        PageCommand::Undo, sender.layoutId,
        [this](LayoutPage& page) {
            JumpEditHistory(page, page.editHistoryIndex - 1);
            return true;
        },
        [](const LayoutPage& page) { return UndoStep(page); });
}

void PageEdits::RedoButtonClick(const ControlRef& sender)
{
    runner_.Run(
        PageCommand::Redo, sender.layoutId,
        [this](LayoutPage& page) {
            JumpEditHistory(page, page.editHistoryIndex + 1);
            return true;
        },
        [](const LayoutPage& page) { return RedoStep(page); });
}
