// The page's history of hand edits: whole results, oldest first, with Undo and Redo moving
// between them. A fresh solve from the requests starts the history again.

#include "ui/core/PageEdits.h"

#include "ui/core/MainController.h"

#include "ui/core/PaneEdit.h"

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
    owner_.Pipeline().RefreshLayoutViews(page);
}

void PageEdits::JumpEditHistory(LayoutPage& page, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= page.editHistory.size())
        return;
    page.editHistoryIndex = index;
    page.result = page.editHistory[static_cast<std::size_t>(index)];
    const std::vector<PlacedMold>* copies = PanePlacements(page.result, page.activeViewPane);
    const std::size_t count = copies ? copies->size() : 0;
    if (page.selectedRectIndex >= 0 && static_cast<std::size_t>(page.selectedRectIndex) >= count)
        page.selectedRectIndex = -1;
    PageStore::StopDrag(page);
    page.blockedReason.clear();
    StopSimulation(page, false);
    owner_.Pipeline().RefreshLayoutViews(page);
}

void PageEdits::UndoButtonClick(const ControlRef& sender)
{
    LayoutPage* page = owner_.FindOwningLayout(sender);
    if (!page || page->editHistoryIndex <= 0)
        return;
    JumpEditHistory(*page, page->editHistoryIndex - 1);
    steps_.Log(StepOp::UndoEdit, page, UndoStep(*page));
}

void PageEdits::RedoButtonClick(const ControlRef& sender)
{
    LayoutPage* page = owner_.FindOwningLayout(sender);
    if (!page || page->editHistoryIndex < 0
        || static_cast<std::size_t>(page->editHistoryIndex) + 1 >= page->editHistory.size())
        return;
    JumpEditHistory(*page, page->editHistoryIndex + 1);
    steps_.Log(StepOp::RedoEdit, page, RedoStep(*page));
}
