// Solving a page: the refresh every edit ends in, the target solve with the relaxed-clearance
// search, the solver bridge and the Clearance combo.

#include "ui/core/MainController.h"

#include "model/ArmGeometry.h"
#include "model/LayoutMetrics.h"
#include "ui/core/LengthBox.h"
#include "ui/core/RequestBoxes.h"
#include "ui/core/PageTexts.h"

#include <algorithm>

// Brings a page up to date after an edit: solves it if asked, measures the result, then refills
// the boxes, row marks and texts. A solve runs a clearance search whose alternatives stay on the
// page; the first becomes its result, and the Clearance combo later swaps in another without
// solving again. Solves for manual moves and for batches of calls go through the same memo as the
// search. While the boxes and the combo are refilled, SuppressHandlers is set so that the
// program's own writes do not count as user input.
void MainController::RefreshLayout(std::int32_t layoutId, SolveStep solve, HistoryStep history)
{
    LayoutPage* found = FindPage(layoutId);
    if (!found)
        return;
    LayoutPage& page = *found;  // no page is added or closed inside this call
    HideColorPopup();
    state_.ColorTargetLayoutId = 0;
    state_.ColorIndex = -1;

    RecountRequests(page);
    if (solve == SolveStep::Solve) {
        // A page that was complete most likely stays complete: its row probes then run beside the
        // page's own solve instead of after it (the marks use them only when it is complete).
        if (page.result.feasible)
            for (const ClearanceSearch& probe : RowProbes(page, nullptr))
                speculativeProbes_.insert(speculativeProbes_.end(), probe.Pending().begin(),
                                          probe.Pending().end());
        // SolveLayout empties page.result at once, so the feasible check above must come first: it
        // asks about the previous result.
        SolveLayout(page);
        // The probes were gathered for this solve; left in place, they would run again beside the
        // next page's solve.
        speculativeProbes_.clear();
    }
    const ArmModel* arm = SelectedArm(page);
    // Runs without a solve too, because the result may have been replaced by a manual move or
    // another alternative.
    MeasureLayoutResult(page.result, page.molds, arm);
    const ClearancePair clearances = PageClearances(page.rules);
    UpdateClearanceStats(page.result, clearances.minimum, clearances.target, PageEvaluationClearance(page));
    // With an offset arm the page does not stay on the lower view; it falls back to the upper one.
    if (arm && IsOffsetArm(*arm) && page.activeViewPane == static_cast<std::int32_t>(ViewPane::Lower2d))
        page.activeViewPane = static_cast<std::int32_t>(ViewPane::Upper2d);

    // A selection index, a held copy or an undo step refers to the old result and could point at a
    // different rectangle in the new one. With Keep, all of this survives the refresh.
    if (history == HistoryStep::Reset) {
        page.selectedRectIndex = -1;
        page.viewShownCount = 0;
        page.dragActive = false;
        page.dragSpider.reset();
        page.simPlaying = false;
        page.simMajorDeg = 0;
        page.simMinorDeg = 0;
        // The pages share one timer. This page has already stopped, so the timer goes on only if
        // another page is still playing.
        const bool anyPlaying = std::any_of(state_.Pages.begin(), state_.Pages.end(),
                                            [](const LayoutPage& p) { return p.simPlaying; });
        SetAnimationTimer(anyPlaying);
        ResetEditHistory(page);
    }

    // One zeroed counter per mold, so that counts from the previous result do not add up with the
    // new ones.
    page.loadedCounts.assign(page.molds.size(), 0);
    CollectPlacedMoldIndices(page.result, page.loadedCounts);
    RefillRequestTable(page);
    MarkRows(page);
    RefreshPageTexts(page, history);
}

void MainController::RefillRequestTable(const LayoutPage& page)
{
    ScopedFlag quiet(state_.SuppressHandlers);
    IViewHost& view = seams_.view;
    const LengthUnit unit = DisplayUnit();
    const auto writeBox = [&view, unit](const ControlRef& ref, double value) {
        // A row may have no such box at the moment; an empty read means there is nothing to write
        // to.
        if (view.ReadNumberBox(ref))
            view.WriteNumberBox(ref, NumberBoxShowing(RequestBoxModel(ref.kind, unit), value));
    };
    // Negative lengths are shown as 0; the mold record itself is not changed.
    const auto shown = [unit](Length v) { return LengthInUnit(std::max(v, Length{0}), unit); };

    for (std::size_t i = 0; i < page.molds.size(); ++i) {
        const MoldRecord& mold = page.molds[i];
        const auto index = static_cast<std::int32_t>(i);
        const auto ref = [&](ControlKind kind) { return ControlRef{kind, page.layoutId, index, 0}; };
        // The quantities may be shorter than the mold list: with 3 molds and 2 quantities, the
        // third row shows 0.
        const std::int32_t quantity = i < page.quantities.size() ? page.quantities[i] : 0;
        writeBox(ref(ControlKind::QuantityBox), std::max(quantity, 0));
        const MoldSpecSizes sizes = MoldSpecView(mold);
        writeBox(ref(ControlKind::LengthBox), shown(sizes.length));
        writeBox(ref(ControlKind::WidthBox), shown(sizes.width));
        writeBox(ref(ControlKind::HeightBox), shown(sizes.height));
        writeBox(ref(ControlKind::WeightBox), std::max(mold.weightKg, 0.0));
    }
    RefillRequestLabels(page);
}

void MainController::SolveLayout(LayoutPage& page)
{
    // Everything from the last solve goes first, so a page without an arm ends with an empty
    // result, no alternatives and only the reason below.
    page.result = LayoutResult{};
    page.alternatives.clear();
    page.chosenAlternative = 0;
    page.statusText.clear();
    page.blockedReason.clear();
    const ArmModel* armPtr = SelectedArm(page);
    if (!armPtr) {
        page.result.reason = PickUiText(Language(), page_texts::kSelectArmModel);
        return;
    }
    // A list of one, because the runner takes several searches; the speculative probes are handed
    // over with it. Reading front() afterwards relies on the search yielding at least one
    // alternative.
    std::vector<ClearanceSearch> search{PageSearch(page, *armPtr, page.quantities)};
    RunClearanceSearches(search, speculativeProbes_, memo_, seams_.solver, probeMode_);
    page.alternatives = search.front().Alternatives();
    page.result = page.alternatives.front().result;
    // Only a failed solve puts its first note in the status text; after a feasible one the text
    // stays empty.
    if (!page.result.feasible && !page.result.notes.isEmpty())
        page.statusText = page.result.notes.front();
}

// The quantities are an argument, not read from the page, so a search can ask about other counts
// than the page's own.
ClearanceSearch MainController::PageSearch(const LayoutPage& page, const ArmModel& arm,
                                           const std::vector<std::int32_t>& quantities) const
{
    return ClearanceSearch(RequestCall(page, arm, quantities, page.rules),
                           PickUiText(Language(), page_texts::kRelaxedStillMeetsTarget));
}

PageSolveCall MainController::RequestCall(const LayoutPage& page, const ArmModel& arm,
                                          const std::vector<std::int32_t>& quantities,
                                          const SolveOptions& options)
{
    PageSolveCall call;
    call.kind = PageSolveKind::Request;
    call.input.molds = page.molds;
    call.input.quantities = quantities;
    call.input.arm = arm;
    call.input.options = CopySolveOptions(options);
    return call;
}

LayoutResult MainController::SolvePageRequest(const LayoutPage& page, const ArmModel& arm,
                                              std::span<const ManualMove> moves)
{
    PageSolveCall call;
    call.kind = PageSolveKind::ManualMoves;
    call.input.molds = page.molds;
    call.input.quantities = page.quantities;
    call.input.arm = arm;
    call.input.options = CopySolveOptions(page.rules);
    const auto chosen = static_cast<std::size_t>(page.chosenAlternative);
    if (page.chosenAlternative >= 0 && chosen < page.alternatives.size()) {
        // Moves are judged at the clearance of the alternative on show, not at the page's rules.
        // If that alternative was evaluated at 3000, minimum and target both become 3000; a
        // negative value becomes 0. With no valid alternative the page's rules stand.
        const Length clearance = std::max(page.alternatives[chosen].evaluationClearanceUm, Length{0});
        call.input.options.clearanceMin = call.input.options.clearanceTarget = clearance;
    }
    call.input.manualMoves.assign(moves.begin(), moves.end());
    return memo_.Solve(seams_.solver, call);
}

std::vector<LayoutResult> MainController::SolvePageCalls(const std::vector<PageSolveCall>& calls)
{
    return memo_.SolveAll(seams_.solver, calls, probeMode_);
}

void MainController::ClearanceComboChange(const ControlRef& sender)
{
    if (state_.SuppressHandlers || sender.kind != ControlKind::ClearanceCombo)
        return;
    LayoutPage* page = FindOwningLayout(sender);
    if (!page)
        return;
    // A negative index means no selection. Choosing the current alternative again is ignored,
    // since the reset below would wipe the edit history for nothing.
    const std::int32_t index = seams_.view.ReadItemIndex(sender);
    if (index < 0 || index >= static_cast<std::int32_t>(page->alternatives.size())
        || index == page->chosenAlternative)
        return;
    page->chosenAlternative = index;
    const ClearanceAlternative& chosen = page->alternatives[static_cast<std::size_t>(index)];
    // The result is copied, so measuring it or moving rectangles later leaves the stored
    // alternative as the search found it.
    page->result = chosen.result;
    MeasureLayoutResult(page->result, page->molds, SelectedArm(*page));
    const ClearancePair c = PageClearances(page->rules);
    UpdateClearanceStats(page->result, c.minimum, c.target, chosen.evaluationClearanceUm);
    // Skip is essential here: a solve would clear the alternatives and set the choice back to 0.
    // Reset drops the selection and history that belonged to the previous result.
    RefreshLayout(page->layoutId, SolveStep::Skip, HistoryStep::Reset);
}

void MainController::UpdateClearanceFrontier(LayoutPage& page)
{
    ScopedFlag quiet(state_.SuppressHandlers);
    PageViewState& view = page.view;
    view.clearanceItems.clear();
    if (page.alternatives.empty()) {
        view.clearanceItems.push_back(PickUiText(Language(), page_texts::kSelectArmToEvaluate));
    } else if (page.alternatives.size() == 1) {
        view.clearanceItems.push_back(
            FormatClearanceTargetItem(page.alternatives.front(), page.rules, DisplayUnit(), Language()));
    } else {
        // One item per alternative in the same order, so the combo's index can be used directly as
        // an index into page.alternatives.
        for (const ClearanceAlternative& alternative : page.alternatives)
            view.clearanceItems.push_back(
                FormatClearanceAlternative(alternative, page.rules, DisplayUnit(), Language()));
    }
    // An index outside the list falls back to the first: with 3 alternatives, 3 or -1 becomes 0.
    // With none, 0 selects the single prompt item while the combo is disabled.
    if (page.alternatives.empty() || page.chosenAlternative < 0
        || page.chosenAlternative >= static_cast<std::int32_t>(page.alternatives.size()))
        page.chosenAlternative = 0;
    view.clearanceIndex = page.chosenAlternative;
    view.clearanceEnabled = !page.alternatives.empty();
}
