#include "ui/core/ClearanceSearch.h"

#include "model/LayoutMetrics.h"

#include <algorithm>
#include <utility>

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

std::int32_t PlacedOfRow(const LayoutResult& result, std::int32_t row)
{
    std::int32_t count = 0;
    for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower})
        for (const PlacedMold& p : SpiderPlacements(result, side))
            count += p.moldIndex == row ? 1 : 0;
    return count;
}

// Puts `note` first among the layout's notes and at the head of its reason.
void LeadWith(LayoutResult& result, const QString& note)
{
    result.notes.prepend(note);
    result.reason = result.reason.isEmpty() ? note : note + QLatin1Char(' ') + result.reason;
}

bool PlacesFewer(const LayoutResult& result, const PlacedBefore& before)
{
    return CountPlacements(result) < before.placed || PlacedOfRow(result, before.row) < before.placedOfRow;
}

// The alternative of the list that places the most (the earliest, at the highest clearance, of
// those alike), among those `counts` takes.
template <typename Counts>
std::optional<std::size_t> BestOf(const std::vector<ClearanceAlternative>& alternatives, Counts counts)
{
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < alternatives.size(); ++i)
        if (counts(alternatives[i])
            && (!best || IsBetterSolve(alternatives[i].result, alternatives[*best].result)))
            best = i;
    return best;
}

}  // namespace

bool IsRefusedRequest(SolveStatus status)
{
    switch (status) {
    case SolveStatus::InvalidRequest:
    case SolveStatus::NoSpiderDiameter:
    case SolveStatus::InvalidFootprint:
    case SolveStatus::InvalidWeight:
    case SolveStatus::ListLengthsDiffer: return true;
    default: return false;
    }
}

ClearanceSearch::ClearanceSearch(PageSolveCall request, QString stillMeetsTarget, SearchGoal goal,
                                 std::optional<PlacedBefore> before, FloorSolve floor,
                                 std::optional<PlacedBefore> shown)
    : request_(std::move(request)),
      stillMeetsTarget_(std::move(stillMeetsTarget)),
      clearances_(PageClearances(request_.input.options)),
      before_(std::move(before)),
      shown_(std::move(shown))
{
    pending_.push_back(CallAt(clearances_.effective));
    if (goal == SearchGoal::FirstAlternativeFits)
        pending_.front().input.end = SearchEnd::FirstPlacingAll;
    if (clearances_.target > clearances_.floor && floor != FloorSolve::Never) {
        // A target solve that places every copy cannot be beaten by a relaxed one, so the first
        // alternative of such a search is known after it alone. Otherwise the target and the minimum
        // solve do not depend on each other: they are asked together.
        if (goal != SearchGoal::Alternatives)
            phase_ = Phase::Target;
        else
            pending_.push_back(CallAt(clearances_.floor));
    }
    // A raise of a page saved as one layout starts from the layout it raises: kept with the new copies
    // in its free space, it costs a fraction of a solve from nothing, which it spares wherever it
    // places every copy. (A window page solves first, so its layout may change as a whole.)
    if (floor == FloorSolve::Never && before_ && before_->placed > 0) {
        start_ = std::exchange(pending_, {before_->keep});
        startPhase_ = phase_;
        phase_ = Phase::KeepFirst;
    }
}

ClearanceSearch ClearanceSearch::Known(LayoutResult answer)
{
    ClearanceSearch search;
    search.phase_ = Phase::Done;
    search.alternatives_.push_back({0, 0, std::move(answer)});
    return search;
}

PageSolveCall ClearanceSearch::CallAt(Length clearance) const
{
    PageSolveCall call = request_;
    call.input.options.clearanceMin = call.input.options.clearanceTarget = std::max(clearance, Length{0});
    return call;
}

LayoutResult ClearanceSearch::Finish(LayoutResult result, Length clearance) const
{
    UpdateClearanceStats(result, clearances_.minimum, clearances_.target, clearance);
    return result;
}

void ClearanceSearch::Answer(const std::vector<LayoutResult>& answers)
{
    if (answers.size() < pending_.size())
        return;
    if (phase_ == Phase::KeepFirst) {
        TakeKeptFirst(answers.front());
        return;
    }
    if (phase_ == Phase::Target)
        TakeTarget(answers.front());
    else if (phase_ == Phase::Floor)
        TakeFirst({unfinishedTarget_, answers.front()});
    else if (phase_ == Phase::First)
        TakeFirst(answers);
    else if (phase_ == Phase::Bisect)
        TakeProbe(answers.front());
    else if (phase_ == Phase::Keep) {
        TakeKept(answers.front());
        AskShown();
        return;
    } else if (phase_ == Phase::KeepShown) {
        TakeShownKept(answers.front());
        return;
    }
    if (phase_ == Phase::Done)
        AskKept();
}

void ClearanceSearch::AskKept()
{
    if (!before_ || alternatives_.empty() || alternatives_.front().result.feasible) {
        AskShown();
        return;
    }
    const LayoutResult& first = alternatives_.front().result;
    if (IsRefusedRequest(first.resultCode)) {
        // The kept layout's solve would be refused as well: the layout is kept as it stands.
        if (before_->layout) {
            const Length e = clearances_.effective;
            alternatives_.front() = ClearanceAlternative{e, e, KeptAsItStands(*before_, first)};
        }
        AskShown();
        return;
    }
    if (keptFirst_) {
        TakeKept(*keptFirst_);
        AskShown();
        return;
    }
    pending_ = {before_->keep};
    phase_ = Phase::Keep;
}

void ClearanceSearch::TakeKeptFirst(const LayoutResult& answer)
{
    const Length e = clearances_.effective;
    LayoutResult kept = Finish(answer, e);
    const bool leftOverBefore = before_->layout && !before_->layout->feasible;
    if ((kept.feasible || leftOverBefore) && !PlacesFewer(kept, *before_)) {
        if (kept.feasible) {
            // Every copy placed: the manual search's strategy note says nothing the page needs.
            kept.notes.clear();
        } else {
            LeadWith(kept, before_->partialNote);
        }
        alternatives_.push_back({e, e, std::move(kept)});
        AskShown();
        return;
    }
    keptFirst_ = answer;
    pending_ = std::move(start_);
    phase_ = startPhase_;
}

void ClearanceSearch::AskShown()
{
    pending_.clear();
    phase_ = Phase::Done;
    chosen_ = 0;
    if (!shown_ || alternatives_.empty())
        return;
    const PlacedBefore& shown = *shown_;
    const LayoutResult& first = alternatives_.front().result;
    if (IsRefusedRequest(first.resultCode)) {
        if (shown.layout) {
            alternatives_.push_back({shown.clearance, shown.clearance, KeptAsItStands(shown, first)});
            chosen_ = alternatives_.size() - 1;
        }
        return;
    }
    // An alternative at the clearance shown or above that places no fewer than the layout shown.
    const std::optional<std::size_t> keeps =
        BestOf(alternatives_, [&shown](const ClearanceAlternative& alternative) {
            return alternative.evaluationClearanceUm >= shown.clearance
                   && !PlacesFewer(alternative.result, shown);
        });
    if (keeps) {
        chosen_ = *keeps;
        return;
    }
    pending_ = {shown.keep};
    phase_ = Phase::KeepShown;
}

void ClearanceSearch::TakeShownKept(const LayoutResult& answer)
{
    pending_.clear();
    phase_ = Phase::Done;
    const PlacedBefore& shown = *shown_;
    LayoutResult kept = Finish(answer, shown.clearance);
    if (PlacesFewer(kept, shown)) {
        // The shown layout no longer stands at its clearance: the page shows the alternative that
        // places the most and says why none places as many.
        chosen_ = BestOf(alternatives_, [](const ClearanceAlternative&) { return true; }).value_or(0);
        LayoutResult& result = alternatives_[chosen_].result;
        LeadWith(result, shown.lostNote);
        return;
    }
    LeadWith(kept, shown.note);
    // In clearance order behind the target; a relaxed alternative at no higher clearance that places
    // no more than the kept layout is no choice beside it.
    const Length c = shown.clearance;
    alternatives_.erase(std::remove_if(alternatives_.begin() + 1, alternatives_.end(),
                                       [c, &kept](const ClearanceAlternative& relaxed) {
                                           return relaxed.evaluationClearanceUm <= c
                                                  && !IsBetterSolve(relaxed.result, kept);
                                       }),
                        alternatives_.end());
    const auto at =
        std::find_if(alternatives_.begin() + 1, alternatives_.end(),
                     [c](const ClearanceAlternative& relaxed) { return relaxed.evaluationClearanceUm < c; });
    chosen_ = static_cast<std::size_t>(at - alternatives_.begin());
    alternatives_.insert(at, ClearanceAlternative{c, c, std::move(kept)});
}

LayoutResult ClearanceSearch::KeptAsItStands(const PlacedBefore& before, const LayoutResult& refused) const
{
    LayoutResult kept = *before.layout;
    const std::vector<std::int32_t>& quantities = request_.input.quantities;
    std::vector<std::int32_t> placedOfRow(quantities.size(), 0);
    CollectPlacedMoldIndices(kept, placedOfRow);
    kept.feasible = false;
    kept.resultCode = refused.resultCode;
    kept.requestedCount = 0;
    kept.unplacedMolds.clear();
    for (std::size_t row = 0; row < quantities.size(); ++row) {
        const std::int32_t requested = std::max(quantities[row], 0);
        kept.requestedCount += requested;
        for (std::int32_t k = placedOfRow[row]; k < requested; ++k)
            kept.unplacedMolds.push_back(static_cast<std::int32_t>(row));
    }
    kept.issues = refused.issues;
    QString blocked;
    const std::vector<MoldRecord>& molds = request_.input.molds;
    for (const LayoutIssue& issue : refused.issues)
        if (issue.code == LayoutIssueCode::InvalidInput && issue.moldIndex >= 0
            && static_cast<std::size_t>(issue.moldIndex) < molds.size()) {
            blocked = molds[static_cast<std::size_t>(issue.moldIndex)].name;
            break;
        }
    const QString note = blocked.isEmpty() ? refused.reason : before.blockedNote.arg(blocked);
    kept.notes = QStringList{note};
    kept.reason = note;
    return Finish(std::move(kept), before.clearance);
}

void ClearanceSearch::TakeKept(const LayoutResult& answer)
{
    pending_.clear();
    phase_ = Phase::Done;
    const PlacedBefore& before = *before_;
    const Length e = clearances_.effective;
    LayoutResult kept = Finish(answer, e);
    const LayoutResult& first = alternatives_.front().result;
    // A kept layout that lost a copy placed before (its copies no longer stand under the rules) is
    // no answer; else it stands in for a first alternative that places fewer.
    if (PlacesFewer(kept, before)
        || (!PlacesFewer(first, before) && CountPlacements(kept) <= CountPlacements(first)))
        return;
    LeadWith(kept, before.note);
    alternatives_.front() = ClearanceAlternative{e, e, std::move(kept)};
    // A relaxed alternative is offered only while it places more than the first.
    const LayoutResult& shown = alternatives_.front().result;
    alternatives_.erase(std::remove_if(alternatives_.begin() + 1, alternatives_.end(),
                                       [&shown](const ClearanceAlternative& relaxed) {
                                           return !IsBetterSolve(relaxed.result, shown);
                                       }),
                        alternatives_.end());
}

void ClearanceSearch::TakeTarget(const LayoutResult& answer)
{
    if (answer.feasible) {
        TakeFirst({answer});
        return;
    }
    unfinishedTarget_ = answer;
    pending_ = {CallAt(clearances_.floor)};
    phase_ = Phase::Floor;
}

void ClearanceSearch::TakeFirst(const std::vector<LayoutResult>& answers)
{
    const ClearancePair& c = clearances_;
    pending_.clear();
    phase_ = Phase::Done;
    target_ = Finish(answers[0], c.effective);
    alternatives_.push_back({c.effective, c.effective, target_});
    if (answers.size() < 2)
        return;
    best_ = Finish(answers[1], c.floor);
    if (!IsBetterSolve(best_, target_))
        return;
    hi_ = c.effective;
    lo_ = std::max(c.floor, std::min(std::max(SmallestGap(best_), Length{0}), c.effective));
    if (lo_ >= c.effective)
        KeepTarget(best_, c.floor);
    else if (c.effective - lo_ > kRelaxedSearchResolution)
        AskProbe();
    else
        OfferRelaxed();
}

void ClearanceSearch::AskProbe()
{
    probeAt_ = (hi_ + lo_ + 1) / 2;
    pending_ = {CallAt(probeAt_)};
    // Only the target's and the floor's work is read again: the row probes bisect between their
    // own bounds. A bisection's work would only hold memory while the page's probes run.
    pending_.front().input.work.leaveIn.reset();
    phase_ = Phase::Bisect;
}

void ClearanceSearch::TakeProbe(const LayoutResult& answer)
{
    pending_.clear();
    phase_ = Phase::Done;
    ++probes_;
    LayoutResult probe = Finish(answer, probeAt_);
    if (IsBetterSolve(probe, target_)) {
        best_ = std::move(probe);
        lo_ = std::max(probeAt_, std::min(std::max(SmallestGap(best_), Length{0}), clearances_.effective));
        if (lo_ >= clearances_.effective) {
            KeepTarget(best_, probeAt_);
            return;
        }
    } else {
        hi_ = probeAt_;
    }
    if (hi_ - lo_ > kRelaxedSearchResolution && probes_ < kMaxProbes)
        AskProbe();
    else
        OfferRelaxed();
}

void ClearanceSearch::KeepTarget(LayoutResult relaxed, Length solvedAt)
{
    const ClearancePair& c = clearances_;
    relaxed.notes.push_back(stillMeetsTarget_);
    UpdateClearanceStats(relaxed, c.minimum, c.target, c.effective);
    alternatives_[0] = ClearanceAlternative{std::max(solvedAt, Length{0}), c.effective, std::move(relaxed)};
}

void ClearanceSearch::OfferRelaxed()
{
    const ClearancePair& c = clearances_;
    best_.solveClearance = lo_;
    best_.minimumActualGap = std::max(SmallestGap(best_), lo_);
    best_.worstTargetShortfall = std::max(c.effective - best_.minimumActualGap, Length{0});
    best_.meetsTarget = best_.minimumActualGap >= c.effective;
    const Length offered = std::max(lo_, Length{0});
    alternatives_.push_back({offered, offered, std::move(best_)});
}

void RunClearanceSearches(std::vector<ClearanceSearch>& searches, const std::vector<PageSolveCall>& extra,
                          SolveMemo& memo, const IPageSolver& solver, ProbeRunMode mode)
{
    std::vector<PageSolveCall> batch = extra;
    while (true) {
        std::vector<std::size_t> asked;
        std::vector<PageSolveCall> calls;
        for (std::size_t i = 0; i < searches.size(); ++i) {
            const std::vector<PageSolveCall>& pending = searches[i].Pending();
            if (pending.empty())
                continue;
            asked.push_back(i);
            calls.insert(calls.end(), pending.begin(), pending.end());
        }
        if (calls.empty())
            return;
        calls.insert(calls.end(), batch.begin(), batch.end());
        batch.clear();
        const std::vector<LayoutResult> answers = memo.SolveAll(solver, calls, mode);
        auto next = answers.begin();
        for (const std::size_t i : asked) {
            const auto count = static_cast<std::ptrdiff_t>(searches[i].Pending().size());
            searches[i].Answer(std::vector<LayoutResult>(next, next + count));
            next += count;
        }
    }
}
