// Request edits of a page: the requested quantity, the arm choice and the what-if mold specs. Each
// handler reads what the box or radio asks for; the change itself runs through the edit runner,
// re-solves the page and is logged as one step.

#include "ui/core/PageEdits.h"

#include "ui/core/ControllerCalls.h"
#include "ui/core/MainFormState.h"
#include "ui/core/PageEditTexts.h"
#include "ui/core/PageStore.h"

#include "model/ArmGeometry.h"
#include "model/JsonText.h"
#include "ui/core/LengthBox.h"
#include "ui/core/RequestBoxes.h"
#include "ui/core/WhatIfEdits.h"

#include <algorithm>
#include <cmath>

PageEdits::PageEdits(IControllerCalls& calls, HandlerFlags& flags, PageStore& pages, PagePipeline& pipeline,
                     ColorPopupController& colors, WindowSeams seams, PageEditRunner& runner)
    : calls_(calls),
      state_(flags),
      pages_(pages),
      pipeline_(pipeline),
      colors_(colors),
      seams_(seams),
      runner_(runner)
{}

void PageEdits::QuantityEditChange(const ControlRef& sender)
{
    pipeline_.Views().ForgetWrittenRow(sender.layoutId, sender.index);  // the box may show a typed text
    if (state_.SuppressHandlers || sender.kind != ControlKind::QuantityBox)
        return;
    LayoutPage* page = pages_.FindMutable(sender.layoutId);
    if (!page || sender.index < 0 || static_cast<std::size_t>(sender.index) >= page->quantities.size())
        return;
    const std::optional<NumberBoxModel> box = seams_.view.ReadNumberBox(sender);
    if (!box)
        return;
    const auto row = static_cast<std::size_t>(sender.index);
    std::optional<double> typed = ReadQuantityBoxText(*box);
    const std::int32_t inForce = page->quantities[row];
    // A whole number outside the box's range is refused, as a text that is no whole number is: cut
    // to 99, a typed 100 was solved as a request the user never made. The status line says so.
    if (typed && !(*typed >= 0.0 && *typed <= kMaxRequestQuantity)) {
        runner_.Refuse(*page,
                       UiText(PageEditText::QuantityOutOfRange, calls_.Language())
                           .arg(box->text.trimmed())
                           .arg(kMaxRequestQuantity)
                           .arg(inForce),
                       "");
        page = pages_.FindMutable(sender.layoutId);
        if (!page)
            return;
        typed.reset();
    }
    const std::int32_t q = typed ? static_cast<std::int32_t>(*typed) : inForce;
    if (!typed || box->text != QString::number(q)) {
        ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
        seams_.view.WriteNumberBox(sender, NumberBoxShowing(*box, q));
    }
    // A text that is no whole number, or the quantity in force typed again, changes nothing.
    if (!typed || q == page->quantities[row])
        return;
    const std::int32_t layoutId = page->layoutId;
    const bool raised = q > page->quantities[row];
    runner_.Run(
        PageCommand::SetQuantity, layoutId,
        [&](LayoutPage& edited) {
            edited.quantities[row] = q;
            pipeline_.RefreshLayout(layoutId, SolveStep::Solve, HistoryStep::Reset,
                                    raised ? std::optional(row) : std::nullopt);
            return true;
        },
        [&](const LayoutPage& edited) { return QuantityStep(edited, sender.index); });
}

void PageEdits::ArmRadioChange(const ControlRef& sender)
{
    if (state_.SuppressHandlers || sender.kind != ControlKind::ArmRow)
        return;
    LayoutPage* page = pages_.FindMutable(sender.layoutId);
    if (!page || sender.index < 0 || static_cast<std::size_t>(sender.index) >= page->arms.size())
        return;
    const std::int32_t layoutId = page->layoutId;
    runner_.Run(
        PageCommand::SelectArm, layoutId,
        [&](LayoutPage& edited) {
            edited.selectedArm = sender.index;
            pipeline_.RefreshLayout(layoutId, SolveStep::Solve, HistoryStep::Reset);
            return true;
        },
        [&](const LayoutPage& edited) { return ArmStep(edited, sender.index); });
}

bool PageEdits::SetPageRequest(std::int32_t layoutId, std::int32_t armIndex,
                               const std::vector<std::int32_t>& quantities)
{
    LayoutPage* page = pages_.FindMutable(layoutId);
    if (!page || armIndex < -1 || armIndex >= static_cast<std::int32_t>(page->arms.size())
        || quantities.size() != page->molds.size()
        || std::any_of(quantities.begin(), quantities.end(),
                       [](std::int32_t q) { return q < 0 || q > kMaxRequestQuantity; }))
        return false;
    page->selectedArm = armIndex;
    page->quantities = quantities;
    pipeline_.RefreshLayout(layoutId, SolveStep::Solve, HistoryStep::Reset);
    return true;
}

void PageEdits::ClearanceComboChange(const ControlRef& sender)
{
    if (state_.SuppressHandlers || sender.kind != ControlKind::ClearanceCombo)
        return;
    ChooseClearanceAlternative(sender.layoutId, seams_.view.ReadItemIndex(sender));
}

bool PageEdits::ChooseClearanceAlternative(std::int32_t layoutId, std::int32_t index)
{
    LayoutPage* page = pages_.FindMutable(layoutId);
    if (!page || index < 0 || index >= static_cast<std::int32_t>(page->alternatives.size())
        || index == page->chosenAlternative)
        return false;
    return runner_.Run(
        PageCommand::ChooseClearance, layoutId,
        [&](LayoutPage& edited) { return pipeline_.ChooseClearanceAlternative(edited, index); },
        [](const LayoutPage& edited) { return ClearanceChoiceStep(edited); });
}

void PageEdits::MoldSpecEditChange(const ControlRef& sender)
{
    pipeline_.Views().ForgetWrittenRow(sender.layoutId, sender.index);  // the box may show a typed text
    if (state_.SuppressHandlers)
        return;
    if (sender.kind != ControlKind::LengthBox && sender.kind != ControlKind::WidthBox
        && sender.kind != ControlKind::HeightBox && sender.kind != ControlKind::WeightBox)
        return;
    LayoutPage* page = pages_.FindMutable(sender.layoutId);
    if (!page || sender.index < 0 || static_cast<std::size_t>(sender.index) >= page->molds.size())
        return;
    const std::int32_t layoutId = page->layoutId;
    const auto row = static_cast<std::size_t>(sender.index);
    const LengthUnit unit = calls_.DisplayUnit();
    const auto ref = [&](ControlKind kind) { return ControlRef{kind, layoutId, sender.index, 0}; };
    const auto readLength = [&](ControlKind kind, Length current) {
        const std::optional<NumberBoxModel> box = seams_.view.ReadNumberBox(ref(kind));
        Length value = current;
        if (box && !ReadLengthBox(*box, unit, value))
            value = current;  // a text the box does not accept leaves the size as it was
        return std::max(value, Length{0});
    };

    MoldRecord mold = page->molds[row];
    const MoldSpecSizes shown = MoldSpecView(mold);
    const Length length = readLength(ControlKind::LengthBox, shown.length);
    const Length width = readLength(ControlKind::WidthBox, shown.width);
    const Length height = readLength(ControlKind::HeightBox, shown.height);
    double weight = mold.weightKg;
    if (const std::optional<NumberBoxModel> box = seams_.view.ReadNumberBox(ref(ControlKind::WeightBox)))
        weight = ReadNumberBoxValue(*box).value_or(weight);  // a refused text leaves the weight as it was
    weight = std::round(std::max(weight, 0.0) * 10.0) / 10.0;

    if (MoldSpecSizes{length, width, height} == shown
        && std::abs(weight - mold.weightKg) <= kWeightChangedToleranceKg) {
        // The boxes show the values in force again, not a refused text.
        pipeline_.Views().RefillRequestTable(*page);
        return;
    }
    // A round mold keeps its round footprint: the typed length or width is its new diameter.
    Length diameter = std::max(length, width);
    if (length == shown.length)
        diameter = width;
    else if (width == shown.width)
        diameter = length;

    const MoldRecord before = mold;
    if (mold.round)
        SetMoldSize(mold, diameter, diameter, height, weight, true);
    else
        SetMoldSize(mold, length, width, height, weight, false);
    runner_.Run(
        PageCommand::SetMoldSpec, layoutId,
        [&](LayoutPage& edited) {
            edited.molds.SetMold(row, mold);
            MarkWhatIfEdit(edited, row, before);
            pipeline_.RefreshLayout(layoutId, SolveStep::Solve,
                                    HistoryStep::Reset);  // writes the boxes and labels back
            pipeline_.Views().UpdateToolBarState();
            return true;
        },
        [&](const LayoutPage& edited) { return MoldSpecStep(edited, sender.index); });
}

void PageEdits::SetMoldRound(std::int32_t layoutId, std::int32_t moldIndex, bool round)
{
    LayoutPage* page = pages_.FindMutable(layoutId);
    if (!page || moldIndex < 0 || static_cast<std::size_t>(moldIndex) >= page->molds.size())
        return;
    MoldRecord mold = page->molds[static_cast<std::size_t>(moldIndex)];
    mold.round = round;
    page->molds.SetMold(static_cast<std::size_t>(moldIndex), std::move(mold));
}
