/*
 * Derives what the controls show from a page's records and hands it to the view host. A refresh
 * runs in one direction: the clearance choice, then the status, then the button states, then the
 * toolbar, then the page itself, because later steps read what earlier ones stored in page.view.
 * Commands and buttons ask the same Gate, so a button is enabled by the rule its command obeys.
 * Two maps keyed by layoutId remember what each request table was given and how each page's molds
 * compared with the masterdata, which spares repeated work but needs forgetting whenever the
 * controls change by another way.
 */
#include "ui/core/PageViews.h"

#include "model/ArmGeometry.h"
#include "model/LayoutMetrics.h"
#include "model/ViewLimits.h"
#include "ui/core/ClearanceAlternative.h"
#include "ui/core/ControllerCalls.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/LengthBox.h"
#include "ui/core/MainFormState.h"
#include "ui/core/MasterdataStore.h"
#include "ui/core/PageStatus.h"
#include "ui/core/PageStore.h"
#include "ui/core/PageTexts.h"
#include "ui/core/RequestBoxes.h"
#include "ui/core/WhatIfEdits.h"

#include <algorithm>
#include <cmath>

namespace {

double ShownSpeed(float rpm)
{
    const double value = static_cast<double>(rpm);
    // The finite test comes first because clamp would pass NaN through. A speed of -5 shows 0, and
    // one above the limit shows the limit.
    return std::isfinite(value) ? std::clamp(value, 0.0, static_cast<double>(kMaxSimulationRpm)) : 0.0;
}

}  // namespace

// Keeps references only, so the five objects passed in must outlive this one. The edit checks stay
// null until SetEditChecks is called.
PageViews::PageViews(IControllerCalls& calls, HandlerFlags& flags, PageStore& pages,
                     const MasterdataStore& masterdata, IViewHost& view)
    : calls_(calls), state_(flags), pages_(pages), masterdata_(masterdata), view_(view)
{}

// Ids are not used twice, so an entry left behind would never be looked up again and would only
// keep its mold list in memory.
void PageViews::ForgetPage(std::int32_t layoutId)
{
    writtenTables_.erase(layoutId);
    specsCompared_.erase(layoutId);
}

// Two tests decide whether a row is skipped. The quick one needs the same mold list and quantity
// and reads no mold; the second compares the row's full values, so a new list in which one mold
// changed still writes a single row.
void PageViews::RefillRequestTable(const PageDocument& page)
{
    ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
    IViewHost& view = view_;
    const LengthUnit unit = calls_.DisplayUnit();
    // The kinds' ranges and decimals are the same on every row: made once, not per box.
    const NumberBoxModel quantityBox = RequestBoxModel(ControlKind::QuantityBox, unit);
    const NumberBoxModel lengthBox = RequestBoxModel(ControlKind::LengthBox, unit);
    const NumberBoxModel weightBox = RequestBoxModel(ControlKind::WeightBox, unit);
    const auto writeBox = [&view](const ControlRef& ref, const NumberBoxModel& box, double value) {
        view.WriteExistingNumberBox(ref, NumberBoxShowing(box, value));
    };
    // Negative sizes show as 0 in the boxes; the labels further down get the size unclamped.
    const auto shown = [unit](Length v) { return LengthInUnit(std::max(v, Length{0}), unit); };

    // A row's boxes and labels follow from its quantity, sizes and weight and the unit alone, so a
    // row given the same values last time still shows them: an edit writes the few rows it changed.
    WrittenTable& written = writtenTables_[page.layoutId];
    // A change of unit alters the text of every row, and a change in the number of rows breaks the
    // match between index and mold, so either one forgets them all.
    if (written.unit != unit || written.rows.size() != page.molds.size()) {
        written.unit = unit;
        written.rows.assign(page.molds.size(), std::nullopt);
    }
    // Written from this very list, a row's sizes and weight are still what it shows.
    const bool sameMolds = written.molds.SameList(page.molds);
    // Stored only after the comparison above; the other way round every list would count as the
    // same.
    written.molds = page.molds;
    for (std::size_t i = 0; i < page.molds.size(); ++i) {
        // The quantity list may be shorter than the mold list; a row past its end counts as 0.
        const std::int32_t quantity = i < page.quantities.size() ? page.quantities[i] : 0;
        // The row must also have been written before: ForgetWrittenRow empties it, and then it is
        // written again although list and quantity are unchanged.
        if (sameMolds && written.rows[i] && written.rows[i]->quantity == quantity)
            continue;
        const MoldRecord& mold = page.molds[i];
        const WrittenRow values{.quantity = quantity, .sizes = MoldSpecView(mold), .weightKg = mold.weightKg};
        // An empty optional equals no value, so a forgotten row gets past this test as well.
        if (written.rows[i] == values)
            continue;
        written.rows[i] = values;
        const auto index = static_cast<std::int32_t>(i);
        const auto ref = [&](ControlKind kind) { return ControlRef{kind, page.layoutId, index, 0}; };
        const MoldSpecSizes& sizes = values.sizes;
        // The clamp is for display alone. A quantity of -3 is remembered as -3 and shown as 0, so
        // a later change from -3 to 0 writes the row once more.
        writeBox(ref(ControlKind::QuantityBox), quantityBox, std::max(values.quantity, 0));
        writeBox(ref(ControlKind::LengthBox), lengthBox, shown(sizes.length));
        writeBox(ref(ControlKind::WidthBox), lengthBox, shown(sizes.width));
        writeBox(ref(ControlKind::HeightBox), lengthBox, shown(sizes.height));
        writeBox(ref(ControlKind::WeightBox), weightBox, std::max(mold.weightKg, 0.0));
        view.WriteControlText(ref(ControlKind::LengthLabel), FormatLengthOrEmpty(sizes.length, unit));
        view.WriteControlText(ref(ControlKind::WidthLabel), FormatLengthOrEmpty(sizes.width, unit));
        view.WriteControlText(ref(ControlKind::HeightLabel), FormatLengthOrEmpty(sizes.height, unit));
        view.WriteControlText(ref(ControlKind::WeightLabel), FormatWeightLabel(mold.weightKg));
    }
}

void PageViews::RebuildPageLists(const LayoutPage& page)
{
    // New controls hold none of the values remembered for the old ones; with the entry kept, the
    // next refill would skip rows that now stand empty.
    writtenTables_.erase(page.layoutId);
    ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
    view_.RebuildPageLists(page);
}

void PageViews::ForgetWrittenRow(std::int32_t layoutId, std::int32_t row)
{
    // Looked up with find so that an unknown page gains no entry. A negative row or one past the
    // end is ignored.
    const auto table = writtenTables_.find(layoutId);
    if (table != writtenTables_.end() && row >= 0
        && static_cast<std::size_t>(row) < table->second.rows.size())
        table->second.rows[static_cast<std::size_t>(row)].reset();
}

bool PageViews::SpecsDiffer(const PageDocument& page)
{
    // Compared once per mold list and masterdata state: a plant's list is walked again only when
    // one of them changed, not on every refresh and toolbar update.
    const std::vector<MoldRecord>& master = masterdata_.Data().molds;
    // The list's address and size belong to the key besides the revision, so a masterdata list
    // replaced or resized under the same revision is compared again.
    const SpecsComparison now{page.molds, masterdata_.Revision(), master.data(), master.size(), false};
    SpecsComparison& kept = specsCompared_[page.layoutId];
    if (!kept.molds.SameList(now.molds) || kept.masterdataRevision != now.masterdataRevision
        || kept.masterdataList != now.masterdataList || kept.masterdataSize != now.masterdataSize) {
        // The kept answer rests on this key alone. PageSpecsDiffer may therefore depend on nothing
        // else of the page, or the answer would go stale.
        kept = now;
        kept.differ = PageSpecsDiffer(page, masterdata_.Data());
    }
    return kept.differ;
}

// Rebuilds the items from nothing and also repairs the page's chosen index, so it has to run
// before anything that reads the choice.
void PageViews::UpdateClearanceFrontier(LayoutPage& page)
{
    ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
    PageViewState& view = page.view;
    view.clearanceItems.clear();
    if (page.alternatives.empty()) {
        // The only item is then a prompt; it takes index 0 and the control is disabled below.
        view.clearanceItems.push_back(UiText(PageText::SelectArmToEvaluate, calls_.Language()));
    } else if (page.alternatives.size() == 1 && page.openedItem.count <= 1
               && page.alternatives.front().evaluationClearanceUm >= PageClearances(page.rules).effective) {
        // The target form is for a lone alternative that reaches the effective clearance, and only
        // while openedItem counts at most one.
        view.clearanceItems.push_back(FormatClearanceTargetItem(page.alternatives.front(), page.rules,
                                                                calls_.DisplayUnit(), calls_.Language(),
                                                                page.relaxedSearched));
    } else {
        // A lone alternative below the effective clearance also lands here, so that its shortfall
        // is shown.
        for (const ClearanceAlternative& alternative : page.alternatives)
            view.clearanceItems.push_back(
                FormatClearanceAlternative(alternative, page.rules, calls_.DisplayUnit(), calls_.Language()));
    }
    // A new solve can return fewer alternatives: index 3 with two left falls back to 0, the first.
    if (page.alternatives.empty() || page.chosenAlternative < 0
        || page.chosenAlternative >= static_cast<std::int32_t>(page.alternatives.size()))
        page.chosenAlternative = 0;
    view.clearanceIndex = page.chosenAlternative;
    view.clearanceEnabled = !page.alternatives.empty();
}

void PageViews::ApplyEditSpecsToggle()
{
    ApplyEditSpecsToggle(editSpecs_);
}

void PageViews::UpdateSpecOverrideNote(LayoutPage& page)
{
    // A page with molds of its own never took them from the masterdata, so they are no older copy.
    const SpecNote kept = page.moldsOwn ? SpecNote::OwnMolds : SpecNote::OlderCopy;
    // Differing molds alone do not prove an edit. Only when a write of both scopes against the
    // saved masterdata would change something is the note one of what-if edits; otherwise the page
    // merely holds an older copy or molds of its own.
    const SpecNote note = !SpecsDiffer(page) ? SpecNote::None
                          : PlanWhatIfWrite(page, masterdata_.Saved(), WhatIfScope::Both).changes.empty()
                              ? kept
                              : SpecNote::WhatIfEdits;
    page.view.status = ComputePageStatus(page, note, calls_.Language(), calls_.DisplayUnit());
}

void PageViews::RefreshPageTexts(LayoutPage& page)
{
    // Comes before the status and the buttons, which are then worked out with a valid chosen
    // alternative.
    UpdateClearanceFrontier(page);
    page.view.specsEditable = editSpecs_;
    RefreshLayoutViews(page);
}

void PageViews::ApplyEditSpecsToggle(bool editable)
{
    // Remembered as well as applied, so that a page refreshed later takes the same state in
    // RefreshPageTexts.
    editSpecs_ = editable;
    for (LayoutPage& page : pages_.MutableAll()) {
        page.view.specsEditable = editable;
        UpdateSpecOverrideNote(page);
        view_.ShowPage(page);
    }
}

// Reads the edit and simulation states stored on the active page and does not work them out, so
// UpdateEditButtons and UpdateSimButtons must have run before. Only reload and save are asked of
// the gate here, as no page state stores them.
void PageViews::UpdateToolBarState()
{
    ToolbarView view;
    // Without an active page the view keeps its defaults and is still shown, which clears what the
    // last page left on the toolbar.
    if (const LayoutPage* page = pages_.Find(calls_.ActiveLayoutId())) {
        const PageButtonStates& b = page->view.buttons;
        view.pageActive = true;
        view.editSpecsEnabled = true;
        view.reload = Gate(*page, ToolbarTag::Reload).allowed;
        view.saveMaster = Gate(*page, ToolbarTag::SaveMaster).allowed;
        view.undo = b.undo;
        view.redo = b.redo;
        view.rotate = b.rotate;
        view.toUpper = b.toUpper;
        view.toLower = b.toLower;
        view.disabledTips = {{ToolbarTag::Rotate, b.rotateTip},
                             {ToolbarTag::ToUpper, b.toUpperTip},
                             {ToolbarTag::ToLower, b.toLowerTip}};
        view.reset3d = b.reset3d;
        view.sim = b.play;
        view.stop = b.stop;
        view.step = b.step;
        // The emphasis moves to the button that makes sense next: play while stopped, stop while
        // playing.
        view.simRole = page->simPlaying ? ButtonRole::Secondary : ButtonRole::Primary;
        view.stopRole = page->simPlaying ? ButtonRole::Primary : ButtonRole::Secondary;
        view.boxValues = {page->viewAngleH, page->viewAngleV, ShownSpeed(page->simMajorRpm),
                          ShownSpeed(page->simMinorRpm)};
        view.boxesEnabled = true;
    }
    ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
    view_.ShowToolBar(view);
}

void PageViews::UpdateViewLabel(LayoutPage& page)
{
    UpdateEditButtons(page);
    UpdateToolBarState();
}

CommandGate PageViews::Gate(const LayoutPage& page, ToolbarTag command, GateFor use)
{
    const std::optional<PageCommand> tagged = CommandOfTag(command);
    return tagged ? Gate(page, *tagged, use) : CommandGate{};
}

CommandGate PageViews::Gate(const LayoutPage& page, PageCommand command, GateFor use)
{
    const PageCommandSpec& spec = CommandSpec(command);
    // A pane counts as 2D when it belongs to a spider; in other panes undo and redo stay off
    // however long the history is.
    const bool pane2d = SpiderOfPane(page.activeViewPane).has_value();
    const auto history = static_cast<std::int64_t>(page.editHistory.size());
    const auto allowedIf = [](bool allowed) { return CommandGate{allowed, {}}; };
    switch (spec.gate) {
    case GateRule::Always: return allowedIf(true);
    // Undo and redo step through the hand edits of the 2D panes only.
    case GateRule::HistoryBack: return allowedIf(pane2d && page.editHistoryIndex > 0);
    // The index marks the entry now shown. With three entries, index 2 allows undo only, 1 allows
    // both and 0 allows redo only; a negative index allows neither.
    case GateRule::HistoryForward:
        return allowedIf(pane2d && page.editHistoryIndex >= 0 && page.editHistoryIndex + 1 < history);
    case GateRule::EditTrial: return EditGate(page, spec.tag, use);
    case GateRule::SimStopped: return allowedIf(!page.simPlaying);
    case GateRule::SimPlaying: return allowedIf(page.simPlaying);
    case GateRule::SpecsDiffer: return allowedIf(SpecsDiffer(page));
    case GateRule::WhatIfChanges:
        return allowedIf(!PlanWhatIfWrite(page, masterdata_.Saved(), WhatIfScope::Both).changes.empty());
    }
    return {};
}

CommandGate PageViews::EditGate(const LayoutPage& page, ToolbarTag command, GateFor use)
{
    const ArmModel* arm = SelectedArm(page);
    // Reads checks_ without a null test, so SetEditChecks must come before the first edit gate.
    const EditCommandFacts facts{page.activeViewPane, arm != nullptr, arm && IsOffsetArm(*arm),
                                 checks_->HasEditableSelection(page)};
    // The cheap conditions go first: a missing arm or selection is answered with its reason and no
    // trial solve is spent on it.
    if (std::optional<QString> why = EditCommandPrecondition(facts, command, calls_.Language()))
        return CommandGate{false, std::move(*why)};
    // The buttons follow a drag under way by the pane and the arm kind, without a trial solve on
    // every move. The held copy stands where its release would leave it, so a command asks the
    // trial the release would lead to before it ends the drag.
    if (page.dragActive && use == GateFor::Buttons)
        return CommandGate{true, {}};
    if (command == ToolbarTag::Rotate)
        return checks_->TrialRotate(page);
    // Every edit command other than Rotate and ToUpper is taken as a move to the lower spider.
    return checks_->TrialMove(page, command == ToolbarTag::ToUpper ? ViewPane::Upper2d : ViewPane::Lower2d);
}

void PageViews::UpdateEditButtons(LayoutPage& page)
{
    PageButtonStates& b = page.view.buttons;
    // Asks with the default use, Buttons, so a drag under way costs no solve here. The tip is
    // emptied when the command is allowed, or the reason of an earlier refusal would stay on an
    // enabled button.
    const auto set = [&](ToolbarTag command, bool& enabled, QString* tip) {
        CommandGate gate = Gate(page, command);
        enabled = gate.allowed;
        if (tip)
            *tip = gate.allowed ? QString() : std::move(gate.reason);
    };
    set(ToolbarTag::Rotate, b.rotate, &b.rotateTip);
    set(ToolbarTag::ToUpper, b.toUpper, &b.toUpperTip);
    set(ToolbarTag::ToLower, b.toLower, &b.toLowerTip);
    set(ToolbarTag::Undo, b.undo, nullptr);
    set(ToolbarTag::Redo, b.redo, nullptr);
}

void PageViews::UpdateSimLabel(LayoutPage& page)
{
    UpdateSimButtons(page);
    UpdateToolBarState();
}

void PageViews::UpdateSimButtons(LayoutPage& page)
{
    PageButtonStates& b = page.view.buttons;
    b.reset3d = Gate(page, ToolbarTag::Reset3d).allowed;
    b.play = Gate(page, ToolbarTag::Sim).allowed;
    b.step = Gate(page, ToolbarTag::Step).allowed;
    b.stop = Gate(page, ToolbarTag::Stop).allowed;
}

// The toolbar copies the stored button states, so both button updates precede it, and the page is
// shown and repainted last, when all of its state is settled.
void PageViews::RefreshLayoutViews(LayoutPage& page)
{
    UpdateSpecOverrideNote(page);  // the status line follows the blocked reason
    UpdateEditButtons(page);
    UpdateSimButtons(page);
    UpdateToolBarState();  // once: it compares every row with the masterdata
    view_.ShowPage(page);
    view_.RepaintPage(page.layoutId);
}
