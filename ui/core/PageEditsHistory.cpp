// The page's history of hand edits: whole results, oldest first, with Undo and Redo moving
// between them. A fresh solve from the requests starts the history again.

#include "ui/core/PageEdits.h"

#include "ui/core/PageStore.h"

#include "ui/core/PaneEdit.h"

#include <utility>

void PageEdits::PushEditHistory(LayoutPage& page)
{
    auto& history = page.editHistory;
    if (history.empty()) {
        history.push_back(page.result);
        page.editHistoryIndex = 0;
    } else {
        if (page.editHistoryIndex < 0)
            page.editHistoryIndex = static_cast<std::int32_t>(history.size()) - 1;
        const auto index = static_cast<std::size_t>(page.editHistoryIndex);
        if (index >= history.size() || !IsSameEditState(history[index], page.result)) {
            if (index < history.size())
                history.erase(history.begin() + static_cast<std::ptrdiff_t>(index) + 1, history.end());
            history.push_back(page.result);
            page.editHistoryIndex = static_cast<std::int32_t>(history.size()) - 1;
        }
    }
    pipeline_.RefreshLayoutViews(page);
}

void PageEdits::JumpEditHistory(LayoutPage& page, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= page.editHistory.size())
        return;
    page.editHistoryIndex = index;
    const LayoutResult before = std::exchange(page.result, page.editHistory[static_cast<std::size_t>(index)]);
    // The selection stays on its copy wherever the step left it, and goes with the copy.
    const std::optional<PaneCopy> followed =
        FollowCopy(before, PaneCopy{page.activeViewPane, page.selectedRectIndex}, page.result);
    page.selectedRectIndex = followed ? followed->index : -1;
    if (followed)
        page.activeViewPane = followed->pane;
    PageStore::StopDrag(page);
    page.blockedReason.clear();
    StopSimulation(page);
    pipeline_.RefreshLayoutViews(page);
}

void PageEdits::UndoButtonClick(const ControlRef& sender)
{
    LayoutPage* page = pages_.FindMutable(sender.layoutId);
    if (!page || !pipeline_.Gate(*page, ToolbarTag::Undo).allowed)
        return;
    JumpEditHistory(*page, page->editHistoryIndex - 1);
    steps_.Log(StepOp::UndoEdit, page, UndoStep(*page));
}

void PageEdits::RedoButtonClick(const ControlRef& sender)
{
    LayoutPage* page = pages_.FindMutable(sender.layoutId);
    if (!page || !pipeline_.Gate(*page, ToolbarTag::Redo).allowed)
        return;
    JumpEditHistory(*page, page->editHistoryIndex + 1);
    steps_.Log(StepOp::RedoEdit, page, RedoStep(*page));
}
