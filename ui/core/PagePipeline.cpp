// The page pipeline: the refresh every edit ends in, and the page's solve with its
// relaxed-clearance search.

#include "ui/core/PagePipeline.h"

#include "model/ArmGeometry.h"
#include "model/CoreBudget.h"
#include "model/LayoutMetrics.h"
#include "ui/core/ColorPopupController.h"
#include "ui/core/ControllerCalls.h"
#include "ui/core/PageStore.h"
#include "ui/core/PageTexts.h"
#include "ui/core/RaiseGuards.h"

#include <algorithm>

// memo_ is missing from the list but is declared before rowProbes_, so it is already built when it
// is passed to it; keep that declaration order.
PagePipeline::PagePipeline(IControllerCalls& calls, HandlerFlags& flags, PageStore& pages,
                           const MasterdataStore& masterdata, ColorPopupController& colors, IViewHost& view,
                           const IPageSolver& solver)
    : calls_(calls),
      pages_(pages),
      colors_(colors),
      view_(view),
      solver_(solver),
      views_(calls, flags, pages, masterdata, view),
      rowProbes_(calls, pages, view, memo_, solver)
{}

// Runs in a fixed order: solve if asked, measure, update history, paint the panes, then bring the
// table, row marks and texts up to date. An unknown layoutId returns before anything is touched.
void PagePipeline::RefreshLayout(std::int32_t layoutId, SolveStep solve, HistoryStep history,
                                 std::optional<std::size_t> raisedRow)
{
    LayoutPage* found = pages_.FindMutable(layoutId);
    if (!found)
        return;
    LayoutPage& page = *found;  // no page is added or closed inside this call
    colors_.HideColorPopup();

    RecountRequests(page);
    // The flag stays on the page, so a later plain Solve of it also runs with FloorSolve::Never.
    if (solve == SolveStep::SolveTargetOnly)
        page.targetOnly = true;
    if (solve != SolveStep::Skip) {
        page.blockedReason.clear();  // a new layout: no refused edit of the old one stands
        SolveLayout(page, raisedRow, page.targetOnly ? FloorSolve::Never : FloorSolve::WithTarget);
    }
    const ArmModel* arm = SelectedArm(page);
    // Runs for a skipped solve too. It comes before the history step, so the page handed to the
    // history already carries its measures and clearance figures.
    MeasureLayoutResult(page.result, page.molds, arm);
    const ClearancePair clearances = PageClearances(page.rules);
    UpdateClearanceStats(page.result, clearances.minimum, clearances.target, PageEvaluationClearance(page));
    // The pane has to change before ShowPagePanes below, or an offset arm's page would be shown
    // with Lower2d still active.
    if (arm && IsOffsetArm(*arm) && page.activeViewPane == ViewPane::Lower2d)
        page.activeViewPane = ViewPane::Upper2d;

    if (history != HistoryStep::Keep) {
        PageStore::ResetInteraction(page);
        calls_.UpdateAnimationTimer();
        if (history == HistoryStep::Reset)
            ResetEditHistory(page);
        else
            AppendEditHistory(page);
    }
    view_.ShowPagePanes(page);  // the layout is final: its panes are painted while the rest goes on

    // Sized to the page's molds and zeroed first, so counts of the previous layout or of a removed
    // mold do not carry over.
    page.loadedCounts.assign(page.molds.size(), 0);
    CollectPlacedMoldIndices(page.result, page.loadedCounts);
    views_.RefillRequestTable(page);
    rowProbes_.MarkRows(page);
    views_.RefreshPageTexts(page);
    if (calls_.RefreshWaitsForRowMarks())
        rowProbes_.SettleRowMarks(layoutId);
}

void PagePipeline::ForgetPage(std::int32_t layoutId)
{
    rowProbes_.ForgetPage(layoutId);
    views_.ForgetPage(layoutId);
}

// Replaces the page's result, alternatives and status text with those of a new search. The raise
// guards are taken first because they are worked out from the page, whose old layout is cleared
// right after.
void PagePipeline::SolveLayout(PageDocument& page, std::optional<std::size_t> raisedRow, FloorSolve floor)
{
    // A raise never shows fewer than the page showed, whichever of its alternatives that was.
    const RaiseGuards guards = raisedRow ? RaiseGuardsOf(page, calls_.Language()) : RaiseGuards{};
    // Cleared before the arm is checked, so a page without an arm keeps no old layout, only an
    // empty result with its reason.
    page.result = LayoutResult{};
    page.alternatives.clear();
    page.chosenAlternative = 0;
    page.relaxedSearched = true;
    page.openedItem = {};
    page.statusText.clear();
    const ArmModel* armPtr = SelectedArm(page);
    if (!armPtr) {
        page.result.reason = UiText(PageText::SelectArmModel, calls_.Language());
        return;
    }
    // The solver reaches this through a link it has to lock, so the local pointer keeps the work
    // alive until the search is over.
    const std::shared_ptr<PageSolveWork> work = rowProbes_.LeaveSolveWork(page.layoutId);
    const PageSolveCall request = PageRequestCall(page, *armPtr, page.quantities);
    std::optional<PlacedBefore> before;
    std::optional<PlacedBefore> shown;
    // Without a raised row both guards stay empty and the search is held to no earlier count.
    if (raisedRow) {
        before = GuardOfRaise(guards.target, request, *raisedRow);
        shown = GuardOfRaise(guards.shown, request, *raisedRow);
    }
    // RunClearanceSearches takes a batch; the page's own solve is a batch of one. It leaves work
    // for others but starts from none itself.
    std::vector<ClearanceSearch> search{PageSearch(page, *armPtr, page.quantities, SearchGoal::Alternatives,
                                                   {.leaveIn = work, .startFrom = {}}, before, floor, shown)};
    RunClearanceSearches(search, {}, memo_, solver_, probeMode_);
    page.alternatives = search.front().Alternatives();
    // The choice is an index into the alternatives just stored, and front() below needs at least
    // one of them.
    page.chosenAlternative = static_cast<std::int32_t>(search.front().Chosen());
    // Copies left over where a lower clearance was allowed: the note says where to look for more.
    const ClearancePair clearances = PageClearances(page.rules);
    // A reference into the list, so the note is added to the stored alternative. The copy into
    // page.result comes later and therefore carries the note when the first alternative is the
    // chosen one.
    LayoutResult& first = page.alternatives.front().result;
    // With a floor of 2000 and a target of 3000, an infeasible target-only solve gets the note;
    // with both at 3000 it gets none, as no lower clearance is allowed.
    if (floor == FloorSolve::Never && !first.feasible && clearances.floor < clearances.target)
        first.notes.push_back(UiText(PageText::TargetClearanceOnly, calls_.Language()));
    // A target that places every copy leaves no relaxed layout to look for.
    page.relaxedSearched = floor != FloorSolve::Never || first.feasible;
    page.result = page.alternatives[static_cast<std::size_t>(page.chosenAlternative)].result;
    page.statusText = ShownStatusNote(page.result);
}

ClearanceSearch PagePipeline::PageSearch(const PageDocument& page, const ArmModel& arm,
                                         const std::vector<std::int32_t>& quantities, SearchGoal goal,
                                         const PageSolveWorkLink& work, std::optional<PlacedBefore> before,
                                         FloorSolve floor, std::optional<PlacedBefore> shown) const
{
    PageSolveCall call = PageRequestCall(page, arm, quantities);
    call.input.work = work;
    return ClearanceSearch(std::move(call), UiText(PageText::RelaxedStillMeetsTarget, calls_.Language()),
                           goal, std::move(before), floor, std::move(shown));
}

LayoutResult PagePipeline::SolvePageRequest(const PageDocument& page, const ArmModel& arm,
                                            std::span<const ManualMove> moves)
{
    PageSolveCall call;
    call.kind = PageSolveKind::ManualMoves;
    call.input.molds = page.molds;
    call.input.quantities = page.quantities;
    call.input.arm = arm;
    call.input.options = CopySolveOptions(page.rules);
    const auto chosen = static_cast<std::size_t>(page.chosenAlternative);
    // The sign is tested as well because a negative index turns into a huge unsigned value.
    // Without a valid choice the clearances of the page's rules stay in force.
    if (page.chosenAlternative >= 0 && chosen < page.alternatives.size()) {
        // Minimum and target both become the clearance of the layout shown: an alternative at 2500
        // gives 2500 for each, and a negative value is raised to 0.
        const Length clearance = std::max(page.alternatives[chosen].evaluationClearanceUm, Length{0});
        call.input.options.clearanceMin = call.input.options.clearanceTarget = clearance;
    }
    call.input.manualMoves.assign(moves.begin(), moves.end());
    return memo_.Solve(solver_, call);
}

bool PagePipeline::ChooseClearanceAlternative(PageDocument& page, std::int32_t index)
{
    // With three alternatives, 0 to 2 pass unless already shown; -1 and 3 return false before the
    // page is changed.
    if (index < 0 || index >= static_cast<std::int32_t>(page.alternatives.size())
        || index == page.chosenAlternative)
        return false;
    page.chosenAlternative = index;
    const ClearanceAlternative& chosen = page.alternatives[static_cast<std::size_t>(index)];
    // A copy, so the measuring below changes the shown result and leaves the stored alternative as
    // the search returned it.
    page.result = chosen.result;
    // The status note speaks of the layout shown: another item's would name other unplaced copies.
    page.statusText = ShownStatusNote(page.result);
    MeasureLayoutResult(page.result, page.molds, SelectedArm(page));
    const ClearancePair c = PageClearances(page.rules);
    UpdateClearanceStats(page.result, c.minimum, c.target, chosen.evaluationClearanceUm);
    // Skip is needed here: a solve would clear the alternatives and make its own choice, undoing
    // this one.
    RefreshLayout(page.layoutId, SolveStep::Skip, HistoryStep::Record);
    return true;
}

void PagePipeline::RefreshShownLayout(LayoutPage& page)
{
    // The counts are renewed before MarkRows gets the page. The result is used as it stands:
    // nothing is measured, recorded in the history or solved here.
    page.loadedCounts.assign(page.molds.size(), 0);
    CollectPlacedMoldIndices(page.result, page.loadedCounts);
    rowProbes_.MarkRows(page);
    views_.UpdateClearanceFrontier(page);
    if (calls_.RefreshWaitsForRowMarks())
        rowProbes_.SettleRowMarks(page.layoutId);
}

void PagePipeline::SetProbeRunMode(ProbeRunMode mode)
{
    // The worker count depends on the mode, so the stored count is applied again under the new
    // one.
    probeMode_ = mode;
    SetProbeWorkers(probeWorkers_);
}

void PagePipeline::SetProbeWorkers(unsigned count)
{
    // The wish is kept even when Sequential overrides it: after a count of 4, Sequential sets 0
    // workers and going back to Concurrent sets 4 again.
    probeWorkers_ = count;
    const unsigned workers = count > 0 ? count : RowProbeThreads();
    rowProbes_.SetWorkerCount(probeMode_ == ProbeRunMode::Sequential ? 0 : workers);
}
