// The page pipeline: the refresh every edit ends in, the target solve with the relaxed-clearance
// search, the row probes and marks, the page's texts and its button states.

#include "ui/core/PagePipeline.h"

#include "model/ArmGeometry.h"
#include "model/CoreBudget.h"
#include "model/LayoutMetrics.h"
#include "model/PlacementRules.h"
#include "model/ViewLimits.h"
#include "solver/LayoutRequest.h"
#include "solver/SolverGeometry.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/LengthBox.h"
#include "ui/core/MasterdataStore.h"
#include "ui/core/ColorPopupController.h"
#include "ui/core/ControllerCalls.h"
#include "ui/core/MainFormState.h"
#include "ui/core/PageStatus.h"
#include "ui/core/PageStore.h"
#include "ui/core/PageTexts.h"
#include "ui/core/RequestBoxes.h"
#include "ui/core/WhatIfEdits.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>
#include <tuple>

struct MoldShapes {
    std::vector<std::uint32_t> ids;  // per row; rows alike share one
    std::size_t count = 0;
};

namespace {

// The ids of what the solver reads of each mold (see ShareProbes).
MoldShapes ShapesOf(const std::vector<MoldRecord>& molds)
{
    using Shape = std::tuple<Length, Length, Length, double, bool>;
    std::map<Shape, std::uint32_t> idOfShape;
    MoldShapes shapes;
    shapes.ids.reserve(molds.size());
    for (const MoldRecord& m : molds) {
        const auto id = static_cast<std::uint32_t>(idOfShape.size());
        shapes.ids.push_back(
            idOfShape.try_emplace(Shape{m.length, m.width, m.height, MoldWeightKg(m), m.round}, id)
                .first->second);
    }
    shapes.count = idOfShape.size();
    return shapes;
}

// The row probes a page may ask for: its requested rows' probes times the square of the copies
// each solves (the page's and one more) at most this.
constexpr std::int64_t kProbeSolveBudget = 60000;

std::int64_t TotalRequested(const std::vector<std::int32_t>& quantities)
{
    std::int64_t total = 0;
    for (const std::int32_t q : quantities)
        total += std::max(q, 0);
    return total;
}

// The weight of every copy the page asks for, as the solver counts it against the arm's limit.
double RequestedWeightKg(const std::vector<MoldRecord>& molds, const std::vector<std::int32_t>& quantities)
{
    double total = 0.0;
    for (std::size_t i = 0; i < molds.size() && i < quantities.size(); ++i)
        if (quantities[i] > 0)
            total += quantities[i] * MoldWeightKg(molds[i]);
    return total;
}

double ShownSpeed(float rpm)
{
    const double value = static_cast<double>(rpm);
    return std::isfinite(value) ? std::clamp(value, 0.0, static_cast<double>(kMaxSimulationRpm)) : 0.0;
}

// The probes a page's rows need. The solver reads of a mold only its footprint, height, weight and
// round flag (its name only for texts), and the page solver lists the copies in row order, so two
// unrequested rows alike in those values with no requested row between them make the very same
// solve: they share one probe. A row alike a requested one keeps its own, since the search's
// earlier work is matched by whole records.
struct SharedProbes {
    std::vector<std::size_t> solvedRows;  // one row per probe
    std::vector<std::size_t> probeOfRow;  // per probed row, its probe
};

SharedProbes ShareProbes(const MoldShapes& shapes, const std::vector<std::int32_t>& quantities,
                         const std::vector<std::size_t>& probedRows)
{
    const auto requested = [&quantities](std::size_t row) {
        return row < quantities.size() && quantities[row] > 0;
    };
    std::vector<char> requestedShape(shapes.count, 0);
    for (std::size_t row = 0; row < shapes.ids.size(); ++row)
        if (requested(row))
            requestedShape[shapes.ids[row]] = 1;
    SharedProbes shared;
    shared.probeOfRow.reserve(probedRows.size());
    // A shape's probe within the current run of unrequested rows: valid while its run is the current.
    std::vector<std::size_t> probeOfShape(shapes.count, 0);
    std::vector<std::size_t> runOfShape(shapes.count, 0);
    std::size_t run = 1;
    std::size_t previous = 0;
    for (const std::size_t row : probedRows) {
        for (; previous < row; ++previous)
            if (requested(previous))
                ++run;
        const std::uint32_t shape = shapes.ids[row];
        const bool alone = requested(row) || requestedShape[shape];
        if (!alone && runOfShape[shape] == run) {
            shared.probeOfRow.push_back(probeOfShape[shape]);
            continue;
        }
        if (!alone) {
            runOfShape[shape] = run;
            probeOfShape[shape] = shared.solvedRows.size();
        }
        shared.probeOfRow.push_back(shared.solvedRows.size());
        shared.solvedRows.push_back(row);
    }
    return shared;
}

// The page's layout at the target clearance: its own, or its target alternative while a relaxed one
// is shown.
const LayoutResult& LayoutAtTarget(const PageDocument& page)
{
    return page.chosenAlternative > 0 && !page.alternatives.empty() ? page.alternatives.front().result
                                                                    : page.result;
}

// What a page placed, for the guard of every raise of one of its rows.
struct KeptLayout {
    std::vector<ManualMove> fixed;
    std::vector<std::int32_t> placedOfRow;
    std::int32_t placed = 0;
    Length clearance = 0;  // where it stands
    std::shared_ptr<const LayoutResult> layout;
    QString note;
    QString blockedNote;
    QString lostNote;
};

KeptLayout KeptLayoutOf(const LayoutResult& before, Length clearance, std::size_t rows, UiLanguage language)
{
    KeptLayout kept{BuildFixedMoves(before),
                    std::vector<std::int32_t>(rows, 0),
                    CountPlacements(before),
                    std::max(clearance, Length{0}),
                    std::make_shared<const LayoutResult>(before),
                    UiText(PageText::KeptLayoutForRaise, language),
                    UiText(PageText::KeptLayoutForBlockedMold, language),
                    UiText(PageText::ShownLayoutNotKept, language)};
    CollectPlacedMoldIndices(before, kept.placedOfRow);
    return kept;
}

// The guards of a raise of one of the page's rows: its target layout, and the relaxed layout it
// shows when one is chosen (none otherwise).
struct RaiseGuards {
    std::optional<KeptLayout> target;
    std::optional<KeptLayout> shown;
};

RaiseGuards RaiseGuardsOf(const PageDocument& page, UiLanguage language)
{
    RaiseGuards guards;
    const Length e = PageClearances(page.rules).effective;
    guards.target = KeptLayoutOf(LayoutAtTarget(page), e, page.molds.size(), language);
    const Length shownAt = PageEvaluationClearance(page);
    if (shownAt < e)
        guards.shown = KeptLayoutOf(page.result, shownAt, page.molds.size(), language);
    return guards;
}

// The guard of `raised`, a request with `row` raised; none when nothing was placed, which no
// request places fewer than.
std::optional<PlacedBefore> GuardOfRaise(const std::optional<KeptLayout>& kept, const PageSolveCall& raised,
                                         std::size_t row)
{
    if (!kept || kept->placed <= 0)
        return std::nullopt;
    PlacedBefore before;
    before.keep.kind = PageSolveKind::ManualMoves;
    before.keep.input.molds = raised.input.molds;
    before.keep.input.quantities = raised.input.quantities;
    before.keep.input.arm = raised.input.arm;
    before.keep.input.options = CopySolveOptions(raised.input.options);
    before.keep.input.options.clearanceMin = before.keep.input.options.clearanceTarget = kept->clearance;
    before.keep.input.manualMoves = kept->fixed;
    before.clearance = kept->clearance;
    before.placed = kept->placed;
    before.placedOfRow = row < kept->placedOfRow.size() ? kept->placedOfRow[row] : 0;
    before.row = static_cast<std::int32_t>(row);
    before.note = kept->note;
    before.layout = kept->layout;
    before.blockedNote = kept->blockedNote;
    before.lostNote = kept->lostNote;
    return before;
}

}  // namespace

PagePipeline::PagePipeline(IControllerCalls& calls, HandlerFlags& flags, PageStore& pages,
                           const MasterdataStore& masterdata, ColorPopupController& colors, IViewHost& view,
                           const IPageSolver& solver)
    : calls_(calls),
      state_(flags),
      pages_(pages),
      masterdata_(masterdata),
      colors_(colors),
      view_(view),
      solver_(solver)
{}

void PagePipeline::RefreshLayout(std::int32_t layoutId, SolveStep solve, HistoryStep history,
                                 std::optional<std::size_t> raisedRow)
{
    LayoutPage* found = pages_.FindMutable(layoutId);
    if (!found)
        return;
    LayoutPage& page = *found;  // no page is added or closed inside this call
    colors_.HideColorPopup();

    RecountRequests(page);
    if (solve == SolveStep::SolveTargetOnly)
        page.targetOnly = true;
    if (solve != SolveStep::Skip)
        SolveLayout(page, raisedRow, page.targetOnly ? FloorSolve::Never : FloorSolve::WithTarget);
    const ArmModel* arm = SelectedArm(page);
    MeasureLayoutResult(page.result, page.molds, arm);
    const ClearancePair clearances = PageClearances(page.rules);
    UpdateClearanceStats(page.result, clearances.minimum, clearances.target, PageEvaluationClearance(page));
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

    page.loadedCounts.assign(page.molds.size(), 0);
    CollectPlacedMoldIndices(page.result, page.loadedCounts);
    RefillRequestTable(page);
    MarkRows(page);
    RefreshPageTexts(page, history);
    if (calls_.RefreshWaitsForRowMarks())
        SettleRowMarks(layoutId);
}

void PagePipeline::RefillRequestTable(const PageDocument& page)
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
    const auto shown = [unit](Length v) { return LengthInUnit(std::max(v, Length{0}), unit); };

    // A row's boxes and labels follow from its quantity, sizes and weight and the unit alone, so a
    // row given the same values last time still shows them: an edit writes the few rows it changed.
    WrittenTable& written = writtenTables_[page.layoutId];
    if (written.unit != unit || written.rows.size() != page.molds.size()) {
        written.unit = unit;
        written.rows.assign(page.molds.size(), std::nullopt);
    }
    // Written from this very list, a row's sizes and weight are still what it shows.
    const bool sameMolds = written.molds.SameList(page.molds);
    written.molds = page.molds;
    for (std::size_t i = 0; i < page.molds.size(); ++i) {
        const std::int32_t quantity = i < page.quantities.size() ? page.quantities[i] : 0;
        if (sameMolds && written.rows[i] && written.rows[i]->quantity == quantity)
            continue;
        const MoldRecord& mold = page.molds[i];
        const WrittenRow values{.quantity = quantity, .sizes = MoldSpecView(mold), .weightKg = mold.weightKg};
        if (written.rows[i] == values)
            continue;
        written.rows[i] = values;
        const auto index = static_cast<std::int32_t>(i);
        const auto ref = [&](ControlKind kind) { return ControlRef{kind, page.layoutId, index, 0}; };
        const MoldSpecSizes& sizes = values.sizes;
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

void PagePipeline::RebuildPageLists(const LayoutPage& page)
{
    writtenTables_.erase(page.layoutId);
    ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
    view_.RebuildPageLists(page);
}

void PagePipeline::ForgetWrittenRow(std::int32_t layoutId, std::int32_t row)
{
    const auto table = writtenTables_.find(layoutId);
    if (table != writtenTables_.end() && row >= 0
        && static_cast<std::size_t>(row) < table->second.rows.size())
        table->second.rows[static_cast<std::size_t>(row)].reset();
}

void PagePipeline::ForgetPage(std::int32_t layoutId)
{
    rowProbes_.Drop(layoutId);
    writtenTables_.erase(layoutId);
    specsCompared_.erase(layoutId);
}

bool PagePipeline::SpecsDiffer(const PageDocument& page)
{
    // Compared once per mold list and masterdata state: a plant's list is walked again only when
    // one of them changed, not on every refresh and toolbar update.
    const std::vector<MoldRecord>& master = masterdata_.Data().molds;
    const SpecsComparison now{page.molds, masterdata_.Revision(), master.data(), master.size(), false};
    SpecsComparison& kept = specsCompared_[page.layoutId];
    if (!kept.molds.SameList(now.molds) || kept.masterdataRevision != now.masterdataRevision
        || kept.masterdataList != now.masterdataList || kept.masterdataSize != now.masterdataSize) {
        kept = now;
        kept.differ = PageSpecsDiffer(page, masterdata_.Data());
    }
    return kept.differ;
}

void PagePipeline::SolveLayout(LayoutPage& page, std::optional<std::size_t> raisedRow, FloorSolve floor)
{
    // A raise never shows fewer than the page showed, whichever of its alternatives that was.
    const RaiseGuards guards = raisedRow ? RaiseGuardsOf(page, calls_.Language()) : RaiseGuards{};
    page.result = LayoutResult{};
    page.alternatives.clear();
    page.chosenAlternative = 0;
    page.relaxedSearched = true;
    page.openedItem = {};
    page.statusText.clear();
    page.blockedReason.clear();
    const ArmModel* armPtr = SelectedArm(page);
    if (!armPtr) {
        page.result.reason = UiText(PageText::SelectArmModel, calls_.Language());
        return;
    }
    solvedWorkLayoutId_ = page.layoutId;
    solvedWork_ = std::make_shared<PageSolveWork>();
    const PageSolveCall request = RequestCall(page, *armPtr, page.quantities);
    std::optional<PlacedBefore> before;
    std::optional<PlacedBefore> shown;
    if (raisedRow) {
        before = GuardOfRaise(guards.target, request, *raisedRow);
        shown = GuardOfRaise(guards.shown, request, *raisedRow);
    }
    std::vector<ClearanceSearch> search{PageSearch(page, *armPtr, page.quantities, SearchGoal::Alternatives,
                                                   {.leaveIn = solvedWork_, .startFrom = {}}, before, floor,
                                                   shown)};
    RunClearanceSearches(search, {}, memo_, solver_, probeMode_);
    page.alternatives = search.front().Alternatives();
    page.chosenAlternative = static_cast<std::int32_t>(search.front().Chosen());
    // Copies left over where a lower clearance was allowed: the note says where to look for more.
    const ClearancePair clearances = PageClearances(page.rules);
    LayoutResult& first = page.alternatives.front().result;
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
    PageSolveCall call = RequestCall(page, arm, quantities);
    call.input.work = work;
    return ClearanceSearch(std::move(call), UiText(PageText::RelaxedStillMeetsTarget, calls_.Language()),
                           goal, std::move(before), floor, std::move(shown));
}

PageSolveCall PagePipeline::RequestCall(const PageDocument& page, const ArmModel& arm,
                                        const std::vector<std::int32_t>& quantities) const
{
    PageSolveCall call;
    call.kind = PageSolveKind::Request;
    call.input.molds = page.molds;
    call.input.quantities = quantities;
    call.input.arm = arm;
    call.input.options = CopySolveOptions(page.rules);
    return call;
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
    if (page.chosenAlternative >= 0 && chosen < page.alternatives.size()) {
        const Length clearance = std::max(page.alternatives[chosen].evaluationClearanceUm, Length{0});
        call.input.options.clearanceMin = call.input.options.clearanceTarget = clearance;
    }
    call.input.manualMoves.assign(moves.begin(), moves.end());
    return memo_.Solve(solver_, call);
}

bool PagePipeline::ChooseClearanceAlternative(PageDocument& page, std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(page.alternatives.size())
        || index == page.chosenAlternative)
        return false;
    page.chosenAlternative = index;
    const ClearanceAlternative& chosen = page.alternatives[static_cast<std::size_t>(index)];
    page.result = chosen.result;
    // The status note speaks of the layout shown: another item's would name other unplaced copies.
    page.statusText = ShownStatusNote(page.result);
    MeasureLayoutResult(page.result, page.molds, SelectedArm(page));
    const ClearancePair c = PageClearances(page.rules);
    UpdateClearanceStats(page.result, c.minimum, c.target, chosen.evaluationClearanceUm);
    RefreshLayout(page.layoutId, SolveStep::Skip, HistoryStep::Record);
    return true;
}

void PagePipeline::RefreshShownLayout(LayoutPage& page)
{
    page.loadedCounts.assign(page.molds.size(), 0);
    CollectPlacedMoldIndices(page.result, page.loadedCounts);
    MarkRows(page);
    UpdateClearanceFrontier(page);
    if (calls_.RefreshWaitsForRowMarks())
        SettleRowMarks(page.layoutId);
}

void PagePipeline::UpdateClearanceFrontier(LayoutPage& page)
{
    ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
    PageViewState& view = page.view;
    view.clearanceItems.clear();
    if (page.alternatives.empty()) {
        view.clearanceItems.push_back(UiText(PageText::SelectArmToEvaluate, calls_.Language()));
    } else if (page.alternatives.size() == 1 && page.openedItem.count <= 1
               && page.alternatives.front().evaluationClearanceUm >= PageClearances(page.rules).effective) {
        view.clearanceItems.push_back(FormatClearanceTargetItem(page.alternatives.front(), page.rules,
                                                                calls_.DisplayUnit(), calls_.Language(),
                                                                page.relaxedSearched));
    } else {
        for (const ClearanceAlternative& alternative : page.alternatives)
            view.clearanceItems.push_back(
                FormatClearanceAlternative(alternative, page.rules, calls_.DisplayUnit(), calls_.Language()));
    }
    if (page.alternatives.empty() || page.chosenAlternative < 0
        || page.chosenAlternative >= static_cast<std::int32_t>(page.alternatives.size()))
        page.chosenAlternative = 0;
    view.clearanceIndex = page.chosenAlternative;
    view.clearanceEnabled = !page.alternatives.empty();
}

std::vector<std::size_t> PagePipeline::ProbedRows(const PageDocument& page, std::size_t rows) const
{
    std::vector<std::size_t> probed;
    if (!SelectedArm(page))
        return probed;
    probed.reserve(rows);
    for (std::size_t j = 0; j < rows && j < page.molds.size(); ++j)
        if (page.molds[j].length > 0 && page.molds[j].width > 0)
            probed.push_back(j);
    return probed;
}

void PagePipeline::MarkRows(LayoutPage& page)
{
    const std::size_t rows = std::min(page.molds.size(), page.loadedCounts.size());
    page.view.rowMarks.assign(rows, RowMark{});
    const ArmModel* arm = SelectedArm(page);
    const bool probing = page.result.feasible;  // else every row with a footprint stays red
    // A request the solver refuses says nothing of the room left: the rows stay neutral and say why.
    const std::optional<QString> refused = arm ? RefusedRequestTip(page) : std::nullopt;

    for (std::size_t j = 0; j < rows; ++j) {
        RowMark& mark = page.view.rowMarks[j];
        const std::int32_t quantity = j < page.quantities.size() ? page.quantities[j] : 0;
        const std::int32_t loaded = page.loadedCounts[j];
        static const QString kNoneLoaded = QStringLiteral("0");  // most rows: shared, not made anew
        mark.loadText = loaded == 0 ? kNoneLoaded : QString::number(loaded);
        mark.loadColour = quantity > 0 && loaded < quantity ? kLoadShortColour : kLoadNormalColour;
        mark.quantityColour = kQuantityTextColour;
        if (refused) {
            mark.needTip = *refused;
            continue;
        }
        const MoldRecord& mold = page.molds[j];
        if (!arm || mold.length <= 0 || mold.width <= 0 || probing)
            continue;  // a probed row looks neutral until its probe answers
        mark.fit = RowFit::Full;
        mark.needTip = RowMarkTip(page, RowFit::Full);
    }
    std::size_t largest = 0;
    for (const LayoutPage& other : pages_)
        largest = std::max(largest, other.molds.size());
    memo_.SetCapacity(SolveMemoCapacityForRows(largest));
    // Only the probes of this refresh hold the work its own solves left.
    std::shared_ptr<const PageSolveWork> solvedWork =
        solvedWorkLayoutId_ == page.layoutId ? std::move(solvedWork_) : nullptr;
    solvedWork_.reset();
    if (!probing) {
        rowProbes_.Drop(page.layoutId);
        return;
    }
    // One probe per row with a footprint, all independent of each other. Each differs from the
    // page's own request in one quantity only, so the request (molds, arm, rules) is taken once and
    // every probe is made from it on the worker that solves it.
    auto probedRows = std::make_shared<const std::vector<std::size_t>>(ProbedRows(page, rows));
    auto request = std::make_shared<const PageSolveCall>(
        probedRows->empty() ? PageSolveCall{} : RequestCall(page, *arm, page.quantities));
    // The rows' shapes follow the mold list alone: found once per list, not on every edit.
    const SharedMolds& molds = request->input.molds;
    if (!moldShapes_ || !(moldShapesOf_ == molds)) {
        moldShapes_ = std::make_shared<const MoldShapes>(ShapesOf(molds));
        moldShapesOf_ = molds;
    }
    auto shared =
        std::make_shared<const SharedProbes>(ShareProbes(*moldShapes_, page.quantities, *probedRows));
    // A requested row's probe solves the page's request and one copy more whole, at about the cost
    // of the page's own solve, which grows as the square of the copies. A scheduler's page of
    // hundreds of copies, each of its rows requested, would keep the cores for minutes: beyond the
    // bound its rows stay neutral and say why. (An unrequested row's probe ends at the first attempt
    // that places every copy; the window's pages of many such rows are probed as before.)
    const std::int64_t requested = TotalRequested(page.quantities);
    std::int64_t requestedProbes = 0;
    for (const std::size_t row : shared->solvedRows)
        if (row < page.quantities.size() && page.quantities[row] > 0)
            ++requestedProbes;
    if (requestedProbes * (requested + 1) * (requested + 1) > kProbeSolveBudget) {
        const QString tip =
            UiText(PageText::TooLargeToProbe, calls_.Language()).arg(requested).arg(requestedProbes);
        for (const std::size_t row : *probedRows)
            page.view.rowMarks[row].needTip = tip;
        rowProbes_.Drop(page.layoutId);
        return;
    }
    // A copy the solver surely leaves unplaced (over the load limit, outside the envelope) gets its
    // "no" without the up to ten solves of its clearance search.
    const double requestedKg = RequestedWeightKg(page.molds, page.quantities);
    // Each probe asks what typing one more asks, the guards of the raise included.
    auto guards = std::make_shared<const RaiseGuards>(RaiseGuardsOf(page, calls_.Language()));
    // A page solved at its target alone is raised so: its probes ask the same.
    const FloorSolve floor = page.targetOnly ? FloorSolve::Never : FloorSolve::WithTarget;
    RowProbeRunner::MakeProbe make = [request, shared, solvedWork, requestedKg, guards, floor,
                                      note = UiText(PageText::RelaxedStillMeetsTarget, calls_.Language())](
                                         std::size_t probe) {
        const std::size_t row = shared->solvedRows[probe];
        if (OneMoreNeverPlaced(request->input.molds[row], request->input.arm, requestedKg))
            return ClearanceSearch::Known(LayoutResult{});
        PageSolveCall oneMore = *request;
        oneMore.input.work.startFrom = solvedWork;
        std::vector<std::int32_t>& quantities = oneMore.input.quantities;
        if (quantities.size() <= row)
            quantities.resize(row + 1, 0);
        // A requested row's probe solves whole: raising that row by one, the likeliest next edit,
        // then finds its target solve remembered. Another row's needs only the mark.
        const SearchGoal goal =
            quantities[row] > 0 ? SearchGoal::FirstAlternative : SearchGoal::FirstAlternativeFits;
        quantities[row] = std::max(quantities[row], 0) + 1;
        std::optional<PlacedBefore> before = GuardOfRaise(guards->target, oneMore, row);
        std::optional<PlacedBefore> shown = GuardOfRaise(guards->shown, oneMore, row);
        return ClearanceSearch(std::move(oneMore), note, goal, std::move(before), floor, std::move(shown));
    };
    ScopedFlag marking(markingRows_);
    SetShownPage(calls_.ActiveLayoutId());  // also when the page became shown with handlers quiet
    rowProbes_.Start(page.layoutId, shared->solvedRows.size(), std::move(make),
                     [this, layoutId = page.layoutId, probedRows, shared](const std::vector<char>& fits) {
                         std::vector<char> rowFits(probedRows->size(), 0);
                         for (std::size_t k = 0; k < rowFits.size(); ++k)
                             if (shared->probeOfRow[k] < fits.size())
                                 rowFits[k] = fits[shared->probeOfRow[k]];
                         TakeRowProbes(layoutId, *probedRows, rowFits);
                     });
}

QString PagePipeline::RowMarkTip(const PageDocument& page, RowFit fit) const
{
    const UiLanguage language = calls_.Language();
    if (fit == RowFit::OneMoreFits)
        return UiText(PageText::OneMoreFits, language);
    // A red frame says one more copy leaves a copy unplaced; on a page that leaves copies unplaced
    // already every frame says so, though one more may still place more of its mold.
    const std::int64_t unplaced = TotalRequested(page.quantities) - page.result.placedCount;
    if (unplaced > 0)
        return UiText(PageText::NoMoreFitsPartial, language).arg(unplaced);
    return UiText(PageText::NoMoreFits, language);
}

std::optional<QString> PagePipeline::RefusedRequestTip(const PageDocument& page) const
{
    if (!IsRefusedRequest(page.result.resultCode))
        return std::nullopt;
    const UiLanguage language = calls_.Language();
    for (const LayoutIssue& issue : page.result.issues)
        if (issue.code == LayoutIssueCode::InvalidInput && issue.moldIndex >= 0
            && static_cast<std::size_t>(issue.moldIndex) < page.molds.size())
            return UiText(PageText::MoldBlocksRequest, language)
                .arg(page.molds[static_cast<std::size_t>(issue.moldIndex)].name);
    return UiText(PageText::RequestRefused, language).arg(page.result.reason);
}

void PagePipeline::TakeRowProbes(std::int32_t layoutId, const std::vector<std::size_t>& rows,
                                 const std::vector<char>& fits)
{
    LayoutPage* page = pages_.FindMutable(layoutId);
    if (!page)
        return;
    for (std::size_t k = 0; k < rows.size() && k < fits.size(); ++k) {
        if (rows[k] >= page->view.rowMarks.size())
            continue;
        // What the page would show after typing one more: its first alternative.
        RowMark& mark = page->view.rowMarks[rows[k]];
        mark.fit = fits[k] ? RowFit::OneMoreFits : RowFit::Full;
        mark.needTip = RowMarkTip(*page, mark.fit);
    }
    if (!markingRows_)
        view_.ShowPage(*page);
}

void PagePipeline::SettleRowMarks(std::int32_t layoutId)
{
    if (layoutId < 0)
        rowProbes_.SettleAll();
    else
        rowProbes_.Settle(layoutId);
}

void PagePipeline::SetProbeRunMode(ProbeRunMode mode)
{
    probeMode_ = mode;
    SetProbeWorkers(probeWorkers_);
}

void PagePipeline::SetProbeWorkers(unsigned count)
{
    probeWorkers_ = count;
    const unsigned workers = count > 0 ? count : RowProbeThreads();
    rowProbes_.SetWorkerCount(probeMode_ == ProbeRunMode::Sequential ? 0 : workers);
}

void PagePipeline::ApplyEditSpecsToggle()
{
    ApplyEditSpecsToggle(editSpecs_);
}

void PagePipeline::UpdateSpecOverrideNote(LayoutPage& page)
{
    // A page with molds of its own never took them from the masterdata, so they are no older copy.
    const SpecNote kept = page.moldsOwn ? SpecNote::OwnMolds : SpecNote::OlderCopy;
    const SpecNote note = !SpecsDiffer(page) ? SpecNote::None
                          : PlanWhatIfWrite(page, masterdata_.Saved(), WhatIfScope::Both).changes.empty()
                              ? kept
                              : SpecNote::WhatIfEdits;
    page.view.status = ComputePageStatus(page, note, calls_.Language(), calls_.DisplayUnit());
}

void PagePipeline::RefreshPageTexts(LayoutPage& page, HistoryStep history)
{
    (void)history;
    UpdateClearanceFrontier(page);
    page.view.specsEditable = editSpecs_;
    RefreshLayoutViews(page);
}

void PagePipeline::ApplyEditSpecsToggle(bool editable)
{
    editSpecs_ = editable;
    for (LayoutPage& page : pages_.MutableAll()) {
        page.view.specsEditable = editable;
        UpdateSpecOverrideNote(page);
        view_.ShowPage(page);
    }
}

void PagePipeline::UpdateToolBarState()
{
    ToolbarView view;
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
        view.simRole = page->simPlaying ? ButtonRole::Secondary : ButtonRole::Primary;
        view.stopRole = page->simPlaying ? ButtonRole::Primary : ButtonRole::Secondary;
        view.boxValues = {page->viewAngleH, page->viewAngleV, ShownSpeed(page->simMajorRpm),
                          ShownSpeed(page->simMinorRpm)};
        view.boxesEnabled = true;
    }
    ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
    view_.ShowToolBar(view);
}

void PagePipeline::UpdateViewLabel(LayoutPage& page)
{
    UpdateEditButtons(page);
    UpdateToolBarState();
}

CommandGate PagePipeline::Gate(const LayoutPage& page, ToolbarTag command, GateFor use)
{
    const std::optional<PageCommand> tagged = CommandOfTag(command);
    return tagged ? Gate(page, *tagged, use) : CommandGate{};
}

CommandGate PagePipeline::Gate(const LayoutPage& page, PageCommand command, GateFor use)
{
    const PageCommandSpec& spec = CommandSpec(command);
    const bool pane2d = SpiderOfPane(page.activeViewPane).has_value();
    const auto history = static_cast<std::int64_t>(page.editHistory.size());
    const auto allowedIf = [](bool allowed) { return CommandGate{allowed, {}}; };
    switch (spec.gate) {
    case GateRule::Always: return allowedIf(true);
    // Undo and redo step through the hand edits of the 2D panes only.
    case GateRule::HistoryBack: return allowedIf(pane2d && page.editHistoryIndex > 0);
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

CommandGate PagePipeline::EditGate(const LayoutPage& page, ToolbarTag command, GateFor use)
{
    const ArmModel* arm = SelectedArm(page);
    const EditCommandFacts facts{page.activeViewPane, arm != nullptr, arm && IsOffsetArm(*arm),
                                 checks_->HasEditableSelection(page)};
    if (std::optional<QString> why = EditCommandPrecondition(facts, command, calls_.Language()))
        return CommandGate{false, std::move(*why)};
    // The buttons follow a drag under way by the pane and the arm kind, without a trial solve on
    // every move. The held copy stands where its release would leave it, so a command asks the
    // trial the release would lead to before it ends the drag.
    if (page.dragActive && use == GateFor::Buttons)
        return CommandGate{true, {}};
    if (command == ToolbarTag::Rotate)
        return checks_->TrialRotate(page);
    return checks_->TrialMove(page, command == ToolbarTag::ToUpper ? ViewPane::Upper2d : ViewPane::Lower2d);
}

void PagePipeline::UpdateEditButtons(LayoutPage& page)
{
    PageButtonStates& b = page.view.buttons;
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

void PagePipeline::UpdateSimLabel(LayoutPage& page)
{
    UpdateSimButtons(page);
    UpdateToolBarState();
}

void PagePipeline::UpdateSimButtons(LayoutPage& page)
{
    PageButtonStates& b = page.view.buttons;
    b.reset3d = Gate(page, ToolbarTag::Reset3d).allowed;
    b.play = Gate(page, ToolbarTag::Sim).allowed;
    b.step = Gate(page, ToolbarTag::Step).allowed;
    b.stop = Gate(page, ToolbarTag::Stop).allowed;
}

void PagePipeline::RefreshLayoutViews(LayoutPage& page)
{
    UpdateSpecOverrideNote(page);  // the status line follows the blocked reason
    UpdateEditButtons(page);
    UpdateSimButtons(page);
    UpdateToolBarState();  // once: it compares every row with the masterdata
    view_.ShowPage(page);
    view_.RepaintPage(page.layoutId);
}
