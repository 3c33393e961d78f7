#include "ui/core/RowProbes.h"

#include "solver/LayoutRequest.h"
#include "ui/core/ControllerCalls.h"
#include "ui/core/PageStore.h"
#include "ui/core/PageTexts.h"
#include "ui/core/RaiseGuards.h"

#include <algorithm>
#include <map>
#include <tuple>

struct MoldShapes {
    std::vector<std::uint32_t> ids;  // per row; rows alike share one
    std::size_t count = 0;
};

// The probes a page's rows need. The solver reads of a mold only its footprint, height, weight and
// round flag (its name only for texts), and the page solver lists the copies in row order, so two
// unrequested rows alike in those values with no requested row between them make the very same
// solve: they share one probe. A row alike a requested one keeps its own, since the search's
// earlier work is matched by whole records.
struct SharedProbes {
    std::vector<std::size_t> solvedRows;  // one row per probe
    std::vector<std::size_t> probeOfRow;  // per probed row, its probe
};

namespace {

// The ids of what the solver reads of each mold (see SharedProbes).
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

}  // namespace

RowProbes::RowProbes(IControllerCalls& calls, PageStore& pages, IViewHost& view, SolveMemo& memo,
                     const IPageSolver& solver)
    : calls_(calls), pages_(pages), view_(view), memo_(memo), runner_(memo, solver)
{}

std::shared_ptr<PageSolveWork> RowProbes::LeaveSolveWork(std::int32_t layoutId)
{
    solvedWorkLayoutId_ = layoutId;
    solvedWork_ = std::make_shared<PageSolveWork>();
    return solvedWork_;
}

void RowProbes::MarkRows(LayoutPage& page)
{
    const std::size_t rows = std::min(page.molds.size(), page.loadedCounts.size());
    const ArmModel* arm = SelectedArm(page);
    const bool probing = page.result.feasible;  // else every row with a footprint stays red
    // A request the solver refuses says nothing of the room left: the rows stay neutral and say why.
    const std::optional<QString> refused = arm ? RefusedRequestTip(page) : std::nullopt;
    MarkLoadsAndKnownFits(page, page.view.rowMarks, rows, probing, refused);
    SizeMemoForPages();
    // Only the probes of this refresh hold the work its own solves left.
    std::shared_ptr<const PageSolveWork> solvedWork =
        solvedWorkLayoutId_ == page.layoutId ? std::move(solvedWork_) : nullptr;
    solvedWork_.reset();
    if (!probing) {
        runner_.Drop(page.layoutId);
        return;
    }
    // One probe per row with a footprint, all independent of each other. Each differs from the
    // page's own request in one quantity only, so the request (molds, arm, rules) is taken once and
    // every probe is made from it on the worker that solves it.
    auto probedRows = std::make_shared<const std::vector<std::size_t>>(ProbedRows(page, rows));
    auto request = std::make_shared<const PageSolveCall>(
        probedRows->empty() ? PageSolveCall{} : PageRequestCall(page, *arm, page.quantities));
    auto shared = std::make_shared<const SharedProbes>(
        ShareProbes(ShapesFor(request->input.molds), page.quantities, *probedRows));
    if (OverProbeBudget(page, page.view.rowMarks, *shared, *probedRows)) {
        runner_.Drop(page.layoutId);
        return;
    }
    RowProbeRunner::MakeProbe make = ProbeMaker(page, std::move(request), shared, std::move(solvedWork));
    ScopedFlag marking(markingRows_);
    SetShownPage(calls_.ActiveLayoutId());  // also when the page became shown with handlers quiet
    runner_.Start(page.layoutId, shared->solvedRows.size(), std::move(make),
                  [this, layoutId = page.layoutId, probedRows, shared](const std::vector<char>& fits) {
                      std::vector<char> rowFits(probedRows->size(), 0);
                      for (std::size_t k = 0; k < rowFits.size(); ++k)
                          if (shared->probeOfRow[k] < fits.size())
                              rowFits[k] = fits[shared->probeOfRow[k]];
                      TakeRowProbes(layoutId, *probedRows, rowFits);
                  });
}

void RowProbes::MarkLoadsAndKnownFits(const PageDocument& page, std::vector<RowMark>& marks, std::size_t rows,
                                      bool probing, const std::optional<QString>& refused) const
{
    marks.assign(rows, RowMark{});
    const ArmModel* arm = SelectedArm(page);
    for (std::size_t j = 0; j < rows; ++j) {
        RowMark& mark = marks[j];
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
}

void RowProbes::SizeMemoForPages()
{
    std::size_t largest = 0;
    for (const LayoutPage& other : pages_)
        largest = std::max(largest, other.molds.size());
    memo_.SetCapacity(SolveMemoCapacityForRows(largest));
}

std::vector<std::size_t> RowProbes::ProbedRows(const PageDocument& page, std::size_t rows) const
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

const MoldShapes& RowProbes::ShapesFor(const SharedMolds& molds)
{
    // The rows' shapes follow the mold list alone: found once per list, not on every edit.
    if (!moldShapes_ || !(moldShapesOf_ == molds)) {
        moldShapes_ = std::make_shared<const MoldShapes>(ShapesOf(molds));
        moldShapesOf_ = molds;
    }
    return *moldShapes_;
}

bool RowProbes::OverProbeBudget(const PageDocument& page, std::vector<RowMark>& marks,
                                const SharedProbes& shared, const std::vector<std::size_t>& probedRows) const
{
    // A requested row's probe solves the page's request and one copy more whole, at about the cost
    // of the page's own solve, which grows as the square of the copies. A scheduler's page of
    // hundreds of copies, each of its rows requested, would keep the cores for minutes: beyond the
    // bound its rows stay neutral and say why. (An unrequested row's probe ends at the first attempt
    // that places every copy; the window's pages of many such rows are probed as before.)
    const std::int64_t requested = TotalRequested(page.quantities);
    std::int64_t requestedProbes = 0;
    for (const std::size_t row : shared.solvedRows)
        if (row < page.quantities.size() && page.quantities[row] > 0)
            ++requestedProbes;
    if (requestedProbes * (requested + 1) * (requested + 1) <= kProbeSolveBudget)
        return false;
    const QString tip =
        UiText(PageText::TooLargeToProbe, calls_.Language()).arg(requested).arg(requestedProbes);
    for (const std::size_t row : probedRows)
        marks[row].needTip = tip;
    return true;
}

RowProbeRunner::MakeProbe RowProbes::ProbeMaker(const PageDocument& page,
                                                std::shared_ptr<const PageSolveCall> request,
                                                std::shared_ptr<const SharedProbes> shared,
                                                std::shared_ptr<const PageSolveWork> solvedWork) const
{
    // A copy the solver surely leaves unplaced (over the load limit, outside the envelope) gets its
    // "no" without the up to ten solves of its clearance search.
    const double requestedKg = RequestedWeightKg(page.molds, page.quantities);
    // Each probe asks what typing one more asks, the guards of the raise included.
    auto guards = std::make_shared<const RaiseGuards>(RaiseGuardsOf(page, calls_.Language()));
    // A page solved at its target alone is raised so: its probes ask the same.
    const FloorSolve floor = page.targetOnly ? FloorSolve::Never : FloorSolve::WithTarget;
    return [request = std::move(request), shared = std::move(shared), solvedWork = std::move(solvedWork),
            requestedKg, guards, floor,
            note = UiText(PageText::RelaxedStillMeetsTarget, calls_.Language())](std::size_t probe) {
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
}

QString RowProbes::RowMarkTip(const PageDocument& page, RowFit fit) const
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

std::optional<QString> RowProbes::RefusedRequestTip(const PageDocument& page) const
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

void RowProbes::TakeRowProbes(std::int32_t layoutId, const std::vector<std::size_t>& rows,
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

void RowProbes::SettleRowMarks(std::int32_t layoutId)
{
    if (layoutId < 0)
        runner_.SettleAll();
    else
        runner_.Settle(layoutId);
}
