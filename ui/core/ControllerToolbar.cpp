// The header toolbar: the dispatch of its tagged commands to the page's own buttons and the Edit
// Specs switch. Its mirror of the active page is the page pipeline's.

#include "ui/core/MainController.h"

namespace {

ControlRef PageButton(std::int32_t layoutId, std::int32_t index)
{
    return ControlRef{ControlKind::PageButton, layoutId, index, 0};
}

ControlRef PageButton(std::int32_t layoutId, PageButtonTag tag)
{
    return PageButton(layoutId, static_cast<std::int32_t>(tag));
}

}  // namespace

void MainController::ToolbarButtonClick(ToolbarTag tag)
{
    // Reload and Save Master replace or write the page's values: what was typed is taken first.
    if ((tag == ToolbarTag::Reload || tag == ToolbarTag::SaveMaster)
        && !CommitPendingTyping(TypingExit::Closing))
        return;
    // Every tagged command acts on the active page, and each handler asks the command's gate.
    LayoutPage* page = MutableActivePage();
    if (!page)
        return;
    const std::int32_t id = page->layoutId;
    switch (tag) {
    case ToolbarTag::Undo: UndoButtonClick(PageButton(id, static_cast<std::int32_t>(tag))); break;
    case ToolbarTag::Redo: RedoButtonClick(PageButton(id, static_cast<std::int32_t>(tag))); break;
    case ToolbarTag::Rotate: LayoutTabButtonClick(PageButton(id, PageButtonTag::Rotate)); break;
    case ToolbarTag::ToUpper: LayoutTabButtonClick(PageButton(id, PageButtonTag::ToUpper)); break;
    case ToolbarTag::ToLower: LayoutTabButtonClick(PageButton(id, PageButtonTag::ToLower)); break;
    case ToolbarTag::Reset3d: Reset3dViewClick(PageButton(id, static_cast<std::int32_t>(tag))); break;
    case ToolbarTag::Sim: PlaySimClick(PageButton(id, static_cast<std::int32_t>(tag))); break;
    case ToolbarTag::Stop: PauseSimClick(PageButton(id, static_cast<std::int32_t>(tag))); break;
    case ToolbarTag::Step: StepSimClick(PageButton(id, static_cast<std::int32_t>(tag))); break;
    case ToolbarTag::Reload:
        if (!pipeline_.Gate(*page, tag).allowed || !files_.ConfirmReload(id))
            break;
        SyncLayoutFromGlobal(id, SyncScope{.masterdata = true, .settings = false});
        pipeline_.ApplyEditSpecsToggle();
        pipeline_.UpdateToolBarState();
        break;
    case ToolbarTag::SaveMaster: {
        if (!pipeline_.Gate(*page, tag).allowed)
            break;
        QString message;
        SaveMasterFromActiveLayout(message);
        if (!message.isEmpty())
            seams_.dialogs.ShowMessage(message);
        break;
    }
    case ToolbarTag::None: break;
    }
}

void MainController::LayoutTabButtonClick(const ControlRef& sender)
{
    const std::optional<PageButtonTag> tag = PageButtonTagFromIndex(sender.index);
    if (sender.kind != ControlKind::PageButton || !tag || !pages_.Find(sender.layoutId))
        return;
    switch (*tag) {
    case PageButtonTag::ToUpper: MoveRectToOtherSpider(sender.layoutId, ViewPane::Upper2d); break;
    case PageButtonTag::ToLower: MoveRectToOtherSpider(sender.layoutId, ViewPane::Lower2d); break;
    case PageButtonTag::Rotate: RotateSelectedRect(sender.layoutId); break;
    }
}

void MainController::EditSpecsToggleChange(bool checked)
{
    pipeline_.ApplyEditSpecsToggle(checked);
    pipeline_.UpdateToolBarState();
}

void MainController::SaveButtonClick()
{
    const TabKind tab = seams_.view.ActiveTab().kind;
    if (tab == TabKind::MoldData || tab == TabKind::ArmData) {
        if (CommitPendingTyping(TypingExit::Closing))
            masterdata_.SaveFromToolbar();
        return;
    }
    files_.SaveButtonClick();
}
