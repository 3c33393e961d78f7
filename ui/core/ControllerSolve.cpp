// Solving a page: the refresh every edit ends in, the target solve with the relaxed-clearance
// search, the solver bridge and the Clearance combo.

#include "ui/core/MainController.h"

#include "model/ArmGeometry.h"
#include "model/LayoutMetrics.h"
#include "ui/core/LengthBox.h"
#include "ui/core/RequestBoxes.h"
#include "ui/core/PageTexts.h"

#include <algorithm>

namespace {

// The bisection stops at this interval (10 mm) or after kMaxProbes probes.
constexpr Length kRelaxedSearchResolution = 10000;
constexpr int kMaxProbes = 8;

bool IsBetterSolve(const LayoutResult& b, const LayoutResult& a)
{
    if (b.placedCount != a.placedCount)
        return b.placedCount > a.placedCount;
    return b.feasible && !a.feasible;
}

Length SmallestGap(const LayoutResult& result)
{
    return result.minimumActualGap;
}

}  // namespace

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
            speculativeProbes_ = RowProbeCalls(page, nullptr);
        SolveLayout(page);
        speculativeProbes_.clear();
    }
    const ArmModel* arm = SelectedArm(page);
    MeasureLayoutResult(page.result, page.molds, arm);
    const ClearancePair clearances = PageClearances(page.rules);
    UpdateClearanceStats(page.result, clearances.minimum, clearances.target, PageEvaluationClearance(page));
    if (arm && IsOffsetArm(*arm) && page.activeViewPane == static_cast<std::int32_t>(ViewPane::Lower2d))
        page.activeViewPane = static_cast<std::int32_t>(ViewPane::Upper2d);

    if (history == HistoryStep::Reset) {
        page.selectedRectIndex = -1;
        page.viewShownCount = 0;
        page.dragActive = false;
        page.dragSpider.reset();
        page.simPlaying = false;
        page.simMajorDeg = 0;
        page.simMinorDeg = 0;
        const bool anyPlaying = std::any_of(state_.Pages.begin(), state_.Pages.end(),
                                            [](const LayoutPage& p) { return p.simPlaying; });
        SetAnimationTimer(anyPlaying);
        ResetEditHistory(page);
    }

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
        if (view.ReadNumberBox(ref))
            view.WriteNumberBox(ref, NumberBoxShowing(RequestBoxModel(ref.kind, unit), value));
    };
    const auto shown = [unit](Length v) { return LengthInUnit(std::max(v, Length{0}), unit); };

    for (std::size_t i = 0; i < page.molds.size(); ++i) {
        const MoldRecord& mold = page.molds[i];
        const auto index = static_cast<std::int32_t>(i);
        const auto ref = [&](ControlKind kind) { return ControlRef{kind, page.layoutId, index, 0}; };
        const std::int32_t quantity = i < page.quantities.size() ? page.quantities[i] : 0;
        writeBox(ref(ControlKind::QuantityBox), std::max(quantity, 0));
        const Length length = mold.sizeValues.size() >= 1 ? mold.sizeValues[0] : mold.length;
        const Length width = mold.sizeValues.size() >= 2 ? mold.sizeValues[1] : mold.width;
        writeBox(ref(ControlKind::LengthBox), shown(length));
        writeBox(ref(ControlKind::WidthBox), shown(width));
        writeBox(ref(ControlKind::HeightBox), shown(mold.height));
        writeBox(ref(ControlKind::WeightBox), std::max(mold.weightKg, 0.0));
    }
    RefillRequestLabels(page);
}

void MainController::SolveLayout(LayoutPage& page)
{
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
    const ArmModel& arm = *armPtr;
    const ClearancePair c = PageClearances(page.rules);
    const QString stillMeetsTarget = PickUiText(Language(), page_texts::kRelaxedStillMeetsTarget);
    const auto keepsTarget = [&](LayoutResult& relaxed, Length solvedAt) {
        relaxed.notes.push_back(stillMeetsTarget);
        UpdateClearanceStats(relaxed, c.minimum, c.target, c.effective);
        return ClearanceAlternative{std::max(solvedAt, Length{0}), c.effective, relaxed};
    };

    std::vector<ClearanceAlternative> alternatives;
    const bool searchRelaxed = c.target > c.floor;
    // The target and the minimum solve do not depend on each other: solve them together.
    std::vector<PageSolveCall> first{SolvePageCall(page, arm, page.quantities, c.effective)};
    if (searchRelaxed)
        first.push_back(SolvePageCall(page, arm, page.quantities, c.floor));
    first.insert(first.end(), speculativeProbes_.begin(), speculativeProbes_.end());
    std::vector<LayoutResult> solved = SolvePageCalls(first);
    const LayoutResult target = FinishSolvePage(page, solved[0], c.effective);
    alternatives.push_back({c.effective, c.effective, target});

    if (searchRelaxed) {
        LayoutResult best = FinishSolvePage(page, solved[1], c.floor);
        if (IsBetterSolve(best, target)) {
            Length hi = c.effective;
            Length lo = std::max(c.floor, std::min(std::max(SmallestGap(best), Length{0}), c.effective));
            bool done = false;
            if (lo >= c.effective) {
                alternatives[0] = keepsTarget(best, c.floor);
                done = true;
            } else if (c.effective - lo > kRelaxedSearchResolution) {
                int probes = 0;
                do {
                    const Length probeAt = (hi + lo + 1) / 2;
                    LayoutResult probe = SolvePage(page, arm, page.quantities, probeAt);
                    ++probes;
                    if (IsBetterSolve(probe, target)) {
                        best = std::move(probe);
                        lo = std::max(probeAt, std::min(std::max(SmallestGap(best), Length{0}), c.effective));
                        if (lo >= c.effective) {
                            alternatives[0] = keepsTarget(best, probeAt);
                            done = true;
                            break;
                        }
                    } else {
                        hi = probeAt;
                    }
                } while (hi - lo > kRelaxedSearchResolution && probes < kMaxProbes);
            }
            if (!done) {
                best.solveClearance = lo;
                best.minimumActualGap = std::max(SmallestGap(best), lo);
                best.worstTargetShortfall = std::max(c.effective - best.minimumActualGap, Length{0});
                best.meetsTarget = best.minimumActualGap >= c.effective;
                const Length offered = std::max(lo, Length{0});
                alternatives.push_back({offered, offered, std::move(best)});
            }
        }
    }

    page.alternatives = std::move(alternatives);
    page.result = page.alternatives.front().result;
    if (!page.result.feasible && !page.result.notes.isEmpty())
        page.statusText = page.result.notes.front();
}

PageSolveCall MainController::SolvePageCall(const LayoutPage& page, const ArmModel& arm,
                                            const std::vector<std::int32_t>& quantities,
                                            Length clearance) const
{
    SolveOptions options = CopySolveOptions(page.rules);
    options.clearanceMin = options.clearanceTarget = std::max(clearance, Length{0});
    return RequestCall(page, arm, quantities, options);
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

LayoutResult MainController::FinishSolvePage(const LayoutPage& page, LayoutResult result,
                                             Length clearance) const
{
    const ClearancePair c = PageClearances(page.rules);
    UpdateClearanceStats(result, c.minimum, c.target, clearance);
    return result;
}

LayoutResult MainController::SolvePage(const LayoutPage& page, const ArmModel& arm,
                                       const std::vector<std::int32_t>& quantities, Length clearance)
{
    return FinishSolvePage(page, memo_.Solve(seams_.solver, SolvePageCall(page, arm, quantities, clearance)),
                           clearance);
}

LayoutResult MainController::RunPageSolver(const LayoutPage& page, const ArmModel& arm,
                                           const std::vector<std::int32_t>& quantities,
                                           const SolveOptions& options)
{
    return memo_.Solve(seams_.solver, RequestCall(page, arm, quantities, options));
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
    const std::int32_t index = seams_.view.ReadItemIndex(sender);
    if (index < 0 || index >= static_cast<std::int32_t>(page->alternatives.size())
        || index == page->chosenAlternative)
        return;
    page->chosenAlternative = index;
    const ClearanceAlternative& chosen = page->alternatives[static_cast<std::size_t>(index)];
    page->result = chosen.result;
    MeasureLayoutResult(page->result, page->molds, SelectedArm(*page));
    const ClearancePair c = PageClearances(page->rules);
    UpdateClearanceStats(page->result, c.minimum, c.target, chosen.evaluationClearanceUm);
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
        for (const ClearanceAlternative& alternative : page.alternatives)
            view.clearanceItems.push_back(
                FormatClearanceAlternative(alternative, page.rules, DisplayUnit(), Language()));
    }
    if (page.alternatives.empty() || page.chosenAlternative < 0
        || page.chosenAlternative >= static_cast<std::int32_t>(page.alternatives.size()))
        page.chosenAlternative = 0;
    view.clearanceIndex = page.chosenAlternative;
    view.clearanceEnabled = !page.alternatives.empty();
}
