// The page command table: one row per command with its toolbar tag, texts and keys, gate, held-copy
// rule, handler and step. Its handlers are the controller's, so the table lives with them.

#include "ui/core/MainController.h"

#include <algorithm>

namespace {

ControlRef PageButton(std::int32_t layoutId, PageButtonTag tag)
{
    // To Upper, To Lower and Rotate run through the handler for page buttons, which reads the tag
    // from the index. For page 7 this gives index = the tag and layoutId = 7, whichever control
    // started the command.
    return ControlRef{ControlKind::PageButton, layoutId, static_cast<std::int32_t>(tag), 0};
}

using C = PageCommand;
using G = GateRule;
using H = HeldCopy;
using M = MainController;
using R = const ControlRef&;
using T = ToolbarTag;
using X = ToolbarText;
using F = ToolbarFileCommand;

// The handlers share one signature so that a table row can hold any of them. This one needs no
// sender, as the new page does not depend on one.
void RunNew(M& c, R)
{
    c.NewButtonClick();
}

// The sender is ignored: the controller closes the page whose tab is active.
void RunClose(M& c, R)
{
    c.CloseButtonClick();
}

// Like Close, this works on the active page and not on the sender's.
void RunSave(M& c, R)
{
    c.SaveButtonClick();
}

void RunOpen(M& c, R)
{
    c.OpenButtonClick();
}

void RunSetQuantity(M& c, R s)
{
    c.QuantityEditChange(s);
}

void RunSelectArm(M& c, R s)
{
    c.ArmRadioChange(s);
}

void RunSetMoldSpec(M& c, R s)
{
    c.MoldSpecEditChange(s);
}

void RunSetMoldColor(M& c, R s)
{
    // Only the palette index is passed on. The page and mold come from the target stored when the
    // popup opened, so this command needs an open popup.
    c.ColorSwatchClick(s.index);
}

void RunChooseClearance(M& c, R s)
{
    c.ClearanceComboChange(s);
}

void RunMoveCopy(M& c, R s)
{
    c.Layout2dMouseUp(s, MouseButton::Left, 0, 0);
}

void RunToUpper(M& c, R s)
{
    // Just the page id is taken from the sender; its kind and index are replaced by those of the
    // button.
    c.LayoutTabButtonClick(PageButton(s.layoutId, PageButtonTag::ToUpper));
}

void RunToLower(M& c, R s)
{
    c.LayoutTabButtonClick(PageButton(s.layoutId, PageButtonTag::ToLower));
}

void RunRotate(M& c, R s)
{
    c.LayoutTabButtonClick(PageButton(s.layoutId, PageButtonTag::Rotate));
}

void RunUndo(M& c, R s)
{
    c.UndoButtonClick(s);
}

void RunRedo(M& c, R s)
{
    c.RedoButtonClick(s);
}

void RunReload(M& c, R s)
{
    c.ReloadClick(s);
}

void RunSaveMaster(M& c, R s)
{
    c.SaveMasterClick(s);
}

void RunSetView(M& c, R s)
{
    c.View3dEditChange(s);
}

void RunResetView(M& c, R s)
{
    c.Reset3dViewClick(s);
}

void RunPlay(M& c, R s)
{
    c.PlaySimClick(s);
}

void RunPause(M& c, R s)
{
    c.PauseSimClick(s);
}

void RunStepSim(M& c, R s)
{
    c.StepSimClick(s);
}

void RunSetSimSpeed(M& c, R s)
{
    c.SimSpeedEditChange(s);
}

void RunResetSim(M& c, R s)
{
    // Takes the page id alone, where the other simulation handlers take the whole sender.
    c.ResetSimulation(s.layoutId);
}

// A command's keys; unused places stay null.
constexpr std::array<const char*, 2> Keys(const char* first = nullptr, const char* second = nullptr)
{
    // Keys() gives two nulls and Keys("Ctrl+N") gives one key and one null, so a reader of the
    // table must test each place before using it.
    return {first, second};
}

// Row order is part of the contract: CommandSpec uses the command's value as the row number. A new
// command needs its row at the same place as its enumerator. Rows may stop early and leave the
// last fields at their defaults: the text for a blocked command is given only for the two moves
// and Rotate, and the final flag is set only for Reload and SaveMaster. Those two also have no
// step, so no step leads back to them.
constexpr std::array<PageCommandSpec, kPageCommandCount> kCommands{{
    {C::New, "New", T::None, F::New, X::New, X::NewTip, Keys("Ctrl+N"), G::Always, H::Keep, RunNew,
     StepOp::NewLayout},
    {C::Close, "Close", T::None, F::Close, X::Close, X::CloseTip, Keys("Ctrl+W"), G::Always, H::Keep,
     RunClose, StepOp::CloseLayout},
    {C::Save, "Save", T::None, F::Save, X::Save, X::SaveTip, Keys("Ctrl+S"), G::Always, H::Keep, RunSave,
     StepOp::SaveLayout},
    {C::Open, "Open", T::None, F::Open, X::Open, X::OpenTip, Keys("Ctrl+O"), G::Always, H::Keep, RunOpen,
     StepOp::OpenLayout},
    {C::SetQuantity, "SetQuantity", T::None, F::None, std::nullopt, std::nullopt, Keys(), G::Always,
     H::Release, RunSetQuantity, StepOp::SetQty},
    {C::SelectArm, "SelectArm", T::None, F::None, std::nullopt, std::nullopt, Keys(), G::Always, H::Release,
     RunSelectArm, StepOp::SelectArm},
    {C::SetMoldSpec, "SetMoldSpec", T::None, F::None, std::nullopt, std::nullopt, Keys(), G::Always,
     H::Release, RunSetMoldSpec, StepOp::SetMoldSpec},
    {C::SetMoldColor, "SetMoldColor", T::None, F::None, std::nullopt, std::nullopt, Keys(), G::Always,
     H::Release, RunSetMoldColor, StepOp::SetMoldColor},
    {C::ChooseClearance, "ChooseClearance", T::None, F::None, std::nullopt, std::nullopt, Keys(), G::Always,
     H::Release, RunChooseClearance, StepOp::SetClearanceChoice},
    {C::MoveCopy, "MoveCopy", T::None, F::None, std::nullopt, std::nullopt, Keys(), G::Always, H::Release,
     RunMoveCopy, StepOp::MoveRect},
    {C::ToUpper, "ToUpper", T::ToUpper, F::None, X::ToUpper, X::ToUpperTip, Keys(), G::EditTrial, H::Release,
     RunToUpper, StepOp::MoveRectToUpper, "Move to other arm blocked: "},
    {C::ToLower, "ToLower", T::ToLower, F::None, X::ToLower, X::ToLowerTip, Keys(), G::EditTrial, H::Release,
     RunToLower, StepOp::MoveRectToLower, "Move to other arm blocked: "},
    {C::Rotate, "Rotate", T::Rotate, F::None, X::Rotate, X::RotateTip, Keys(), G::EditTrial, H::Release,
     RunRotate, StepOp::RotateRect, "Rotate blocked: "},
    {C::Undo, "Undo", T::Undo, F::None, X::Undo, X::UndoTip, Keys("Ctrl+Z"), G::HistoryBack, H::Drop, RunUndo,
     StepOp::UndoEdit},
    {C::Redo, "Redo", T::Redo, F::None, X::Redo, X::RedoTip, Keys("Ctrl+Y", "Ctrl+Shift+Z"),
     G::HistoryForward, H::Drop, RunRedo, StepOp::RedoEdit},
    {C::Reload, "Reload", T::Reload, F::None, X::Reload, X::ReloadTip, Keys(), G::SpecsDiffer, H::Release,
     RunReload, std::nullopt, "", true},
    {C::SaveMaster, "SaveMaster", T::SaveMaster, F::None, X::SaveMaster, X::SaveMasterTip, Keys(),
     G::WhatIfChanges, H::Keep, RunSaveMaster, std::nullopt, "", true},
    {C::SetView, "SetView", T::None, F::None, std::nullopt, std::nullopt, Keys(), G::Always, H::Keep,
     RunSetView, StepOp::Set3dView},
    {C::ResetView, "ResetView", T::Reset3d, F::None, X::Reset, X::ResetTip, Keys(), G::Always, H::Keep,
     RunResetView, StepOp::Reset3dView},
    {C::Play, "Play", T::Sim, F::None, X::Sim, X::SimTip, Keys(), G::SimStopped, H::Keep, RunPlay,
     StepOp::Play3dSim},
    {C::Pause, "Pause", T::Stop, F::None, X::Stop, X::StopTip, Keys(), G::SimPlaying, H::Keep, RunPause,
     StepOp::Pause3dSim},
    {C::StepSim, "StepSim", T::Step, F::None, X::Step, X::StepTip, Keys(), G::SimStopped, H::Keep, RunStepSim,
     StepOp::Step3dSim},
    {C::SetSimSpeed, "SetSimSpeed", T::None, F::None, std::nullopt, std::nullopt, Keys(), G::Always, H::Keep,
     RunSetSimSpeed, StepOp::Set3dSimSpeed},
    {C::ResetSim, "ResetSim", T::None, F::None, std::nullopt, std::nullopt, Keys(), G::Always, H::Keep,
     RunResetSim, StepOp::Reset3dSim},
}};

// Evaluated while compiling. If the rows of Close (1) and Save (2) were swapped, row 1 would carry
// id 2 and the result would be false.
constexpr bool InCommandOrder()
{
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        if (static_cast<std::size_t>(kCommands[i].id) != i)
            return false;
    return true;
}
// Without this check a misplaced row would go unnoticed, and CommandSpec would hand out another
// command's texts, gate and handler.
static_assert(InCommandOrder(), "the table's rows follow PageCommand");

}  // namespace

std::span<const PageCommandSpec> PageCommandTable()
{
    // The span looks at an array that lives as long as the program, so callers may keep it.
    return kCommands;
}

const PageCommandSpec& CommandSpec(PageCommand command)
{
    // No search and no range check: the command must be a real enumerator below kPageCommandCount.
    // The reference stays valid for the whole run.
    return kCommands[static_cast<std::size_t>(command)];
}

namespace {

// Shared search of the lookups below. It walks the rows in order and returns the id of the first
// match, or nothing, so a key used by several rows would find just the earliest.
template <typename Matches>
std::optional<PageCommand> FindCommand(Matches matches)
{
    const auto at = std::find_if(kCommands.begin(), kCommands.end(), matches);
    return at == kCommands.end() ? std::nullopt : std::optional(at->id);
}

}  // namespace

std::optional<PageCommand> CommandOfTag(ToolbarTag tag)
{
    // None is the tag of each row without a toolbar button. Searching for it would return New, the
    // first such row, instead of nothing.
    if (tag == ToolbarTag::None)
        return std::nullopt;
    return FindCommand([tag](const PageCommandSpec& spec) { return spec.tag == tag; });
}

std::optional<PageCommand> CommandOfFile(ToolbarFileCommand file)
{
    // Here None marks the rows that are no file command; a search for it would end at SetQuantity.
    if (file == ToolbarFileCommand::None)
        return std::nullopt;
    return FindCommand([file](const PageCommandSpec& spec) { return spec.file == file; });
}

std::optional<PageCommand> CommandOfStep(StepOp op)
{
    // Compares an optional with a plain value. A row without a step holds an empty optional, which
    // equals no value, so Reload and SaveMaster cannot be found this way.
    return FindCommand([op](const PageCommandSpec& spec) { return spec.op == op; });
}
