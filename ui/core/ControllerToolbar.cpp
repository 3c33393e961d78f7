// The header toolbar: the dispatch of its tagged commands, through the command table, to the page's
// own buttons and the Edit Specs switch. Its mirror of the active page is the page pipeline's.

#include "ui/core/MainController.h"

namespace {

ControlRef PageButton(std::int32_t layoutId, std::int32_t index)
{
    return ControlRef{ControlKind::PageButton, layoutId, index, 0};
}

}  // namespace

void MainController::ToolbarButtonClick(ToolbarTag tag)
{
    const std::optional<PageCommand> command = CommandOfTag(tag);
    if (!command)
        return;
    const PageCommandSpec& spec = CommandSpec(*command);
    if (spec.takesTyping && !CommitPendingTyping(TypingExit::Closing))
        return;
    // Every tagged command acts on the active page, and each handler asks the command's gate.
    if (const LayoutPage* page = MutableActivePage())
        spec.handler(*this, PageButton(page->layoutId, static_cast<std::int32_t>(tag)));
}

void MainController::ReloadClick(const ControlRef& sender)
{
    const std::int32_t id = sender.layoutId;
    runner_.Run(
        PageCommand::Reload, id,
        [&](LayoutPage&) {
            if (!files_.ConfirmReload(id))
                return false;
            SyncLayoutFromGlobal(id, SyncScope{.masterdata = true, .settings = false});
            pipeline_.Views().ApplyEditSpecsToggle();
            pipeline_.Views().UpdateToolBarState();
            return true;
        },
        [](const LayoutPage&) { return StepArgs{}; });
}

void MainController::SaveMasterClick(const ControlRef& sender)
{
    runner_.Run(
        PageCommand::SaveMaster, sender.layoutId,
        [this](LayoutPage&) {
            QString message;
            const WriteOutcome outcome = SaveMasterFromActiveLayout(message);
            if (!message.isEmpty())
                seams_.dialogs.ShowMessage(message);
            // As Reload's: a declined question or a write that took nothing leaves the command undone.
            return outcome != WriteOutcome::NoneWritten;
        },
        [](const LayoutPage&) { return StepArgs{}; });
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
    pipeline_.Views().ApplyEditSpecsToggle(checked);
    pipeline_.Views().UpdateToolBarState();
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
