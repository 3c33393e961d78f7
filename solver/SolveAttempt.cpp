/*
 * Runs one placement attempt in one copy order and turns the outcome into a LayoutResult.
 * SolveLayoutAttempt opens its own work count, checks the request, expands it under a cap and sets
 * aside copies outside the envelope, then hands the others to the road for an offset arm (one
 * spider) or a straight arm (two). A road applies the manual moves first, then tries each copy
 * once, then compacts, fills and improves while time and budget allow. Copies without a place
 * gather in AttemptState::remaining, and the ending joins them with the runs that were not
 * expanded to give counts, reasons and notes.
 */
#include "solver/SolveAttempt.h"

#include "model/ArmGeometry.h"
#include "model/LayoutMetrics.h"
#include "model/StableSort.h"
#include "solver/Candidates.h"
#include "solver/Ejection.h"
#include "solver/FillPasses.h"
#include "solver/ManualMoves.h"
#include "solver/OrderingVariants.h"
#include "solver/PendingMolds.h"
#include "solver/PolarRings.h"
#include "solver/Refinement.h"
#include "solver/ResultTexts.h"
#include "solver/SolverGeometry.h"
#include "solver/SpiderState.h"
#include "solver/SwapPass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <new>
#include <numbers>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Counts are summed in 64 bits but reported in 32, so 3,000,000,000 becomes 2,147,483,647 instead
// of wrapping round to a negative number.
std::int32_t SaturateInt32(std::int64_t value)
{
    if (value > kInt32Max)
        return kInt32Max;
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Requested copies beyond what could ever stand on the arm: never expanded, counted as a run.
struct ExcessRun {
    std::int32_t moldIndex = 0;
    // Running number in the whole request of the first copy left out; the run covers firstCopy up
    // to firstCopy + count - 1.
    std::int64_t firstCopy = 0;
    std::int64_t count = 0;
    UnplacedReasonCode reason = UnplacedReasonCode::Space;
};

// The capped quantities and excessCount together make up requested, with negative quantities
// counted as zero.
struct Expansion {
    std::vector<PendingMold> pending;  // base order, running copy numbers over the whole request
    std::vector<ExcessRun> excess;
    std::int64_t requested = 0;
    std::int64_t excessCount = 0;
};

// The limit is a Length and the requirement is in millimetres. The small tolerance keeps a mold
// that exactly meets the limit from being blocked by rounding in the conversion. A limit of zero
// or less blocks every mold.
bool IsBlockedFor(Length limit, double requirement)
{
    return limit <= 0 || requirement > LengthToMillimetres(limit) + 1e-9;
}

// Expands the request, but never more copies of one footprint than the arm could hold: a huge
// quantity must not cost memory or time in proportion to itself. When no cap binds, the list is
// exactly BuildPendingMolds of the request.
Expansion ExpandRequest(std::span<const MoldRecord> molds, std::span<const std::int32_t> quantities,
                        const ArmModel& arm, Length spiderRadius, std::span<const ManualMove> manualMoves)
{
    Expansion out;
    const std::size_t count = std::min(molds.size(), quantities.size());
    // Every copy a manual move names is expanded, so a move fails for the same reason as without a cap.
    std::vector<std::int64_t> named(count, 0);
    for (const ManualMove& move : manualMoves) {
        if (move.moldIndex >= 0 && static_cast<std::size_t>(move.moldIndex) < count)
            ++named[static_cast<std::size_t>(move.moldIndex)];
    }
    const Length clearance = CurrentClearanceUm();
    const bool offset = IsOffsetArm(arm);

    // Two running sums, one over the real quantities and one over the capped ones, let a copy's
    // number be moved from the capped request to the whole one at the end.
    std::vector<std::int32_t> capped(count, 0);
    std::vector<std::int64_t> realOffset(count, 0);
    std::vector<std::int64_t> cappedOffset(count, 0);
    using ClassKey = std::tuple<Length, Length, bool, Length>;
    // Molds with the same footprint and limit draw on one shared allowance, so a request split
    // over many such molds is capped as tightly as one large quantity.
    std::map<ClassKey, std::int64_t> roomLeft;
    bool anyCap = false;
    std::int64_t cappedTotal = 0;

    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t q = quantities[i] > 0 ? quantities[i] : 0;
        // Noted before the skip of empty quantities, so the offsets hold for every index.
        realOffset[i] = out.requested;
        cappedOffset[i] = cappedTotal;
        if (q == 0)
            continue;
        out.requested += q;
        const MoldRecord& mold = molds[i];
        const Length limit = MoldRadiusLimitUm(mold, arm, spiderRadius);
        const bool validFootprint = mold.length > 0 && mold.width > 0;
        const bool validWeight = MoldWeightKg(mold) > 0.0;
        const bool blocked =
            validFootprint && IsBlockedFor(limit, RadiusRequirementMm(mold.length, mold.width, mold.round));

        std::int64_t take = q;
        UnplacedReasonCode reason = UnplacedReasonCode::Space;
        if (!validFootprint || !validWeight || blocked) {
            // One copy carries the mold's fault or its envelope reason; the rest share it.
            take = std::min(q, std::max<std::int64_t>(1, named[i]));
            // A blocked mold asked for 500 times, with no manual move on it, expands to one copy
            // and a run of 499 with the envelope reason. With a faulty footprint or weight the
            // run's reason is not read, since SolveLayoutAttempt ends at the expanded copy.
            reason = blocked ? UnplacedReasonCode::Envelope : UnplacedReasonCode::Space;
        } else {
            const ClassKey key{mold.length, mold.width, mold.round, limit};
            auto it = roomLeft.find(key);
            if (it == roomLeft.end())
                it = roomLeft.emplace(key, MaxCopiesOnArm(mold, limit, clearance, offset)).first;
            // With room for 100, a first mold asking for 70 takes 70 and leaves 30; a second of
            // the same footprint asking for 50 takes 30 and leaves a run of 20. Copies named by
            // manual moves may go past the room, which is why what is left is held at zero.
            take = std::min(q, std::max(it->second, named[i]));
            it->second = std::max<std::int64_t>(it->second - take, 0);
        }
        // The cast loses nothing, since take is at most the 32-bit quantity.
        capped[i] = static_cast<std::int32_t>(take);
        cappedTotal += take;
        if (take < q) {
            anyCap = true;
            out.excess.push_back({static_cast<std::int32_t>(i), realOffset[i] + take, q - take, reason});
            out.excessCount += q - take;
        }
    }

    if (!anyCap) {
        out.pending = BuildPendingMolds(molds.first(count), quantities.first(count));
        return out;
    }
    out.pending = BuildPendingMolds(molds.first(count), std::span<const std::int32_t>(capped));
    // Give the expanded copies the running numbers they have in the whole request; the mapping
    // keeps their order, so the base order stays as built.
    for (PendingMold& entry : out.pending) {
        // With quantities 1000 and 5 and the first capped at 40, the second mold has the real
        // offset 1000 and the capped offset 40, so its entry numbered 41 becomes 1001.
        const auto i = static_cast<std::size_t>(entry.moldIndex);
        if (i < count)
            entry.copySeq = SaturateInt32(realOffset[i] + (entry.copySeq - cappedOffset[i]));
    }
    return out;
}

// The texts of a road: the two-spider one or the offset arm's single spider.
struct RoadTexts {
    SolverText allPlaced;
    SolverText both;
    SolverText envelope;
    SolverText space;
    SolverText manualFailed;
    SolverText priority;
    SolverText manualNote;
};

// The texts are matched to the fields by position and all have one type, so a swapped pair would
// still compile. Keep the order of RoadTexts when changing either table.
constexpr RoadTexts kDualTexts{
    SolverText::DualAllPlaced,    SolverText::DualBoth,     SolverText::DualEnvelope,  SolverText::DualSpace,
    SolverText::DualManualFailed, SolverText::DualPriority, SolverText::DualManualNote};
constexpr RoadTexts kSingleTexts{SolverText::SingleAllPlaced,    SolverText::SingleBoth,
                                 SolverText::SingleEnvelope,     SolverText::SingleSpace,
                                 SolverText::SingleManualFailed, SolverText::SinglePriority,
                                 SolverText::SingleManualNote};

void SetStatus(LayoutResult& result, SolveStatus code, const SolveOptions& options, SolverText text)
{
    result.resultCode = code;
    result.reason = SolverTextFor(text, options);
}

// The unplaced summary when some copies were never expanded: the same lines and issues as
// SummarizeUnplaced, with each run counted as its whole number of copies.
void SummarizeUnplacedWithExcess(LayoutResult& result, std::span<const PendingMold> remaining,
                                 std::span<const ExcessRun> excess, std::span<const MoldRecord> molds,
                                 const SolveOptions& options)
{
    struct Group {
        std::int32_t moldIndex;
        UnplacedReasonCode reason;
        std::int64_t count;
    };
    std::vector<Group> groups;
    // Groups in the order first met; the map keeps a request of many distinct molds linear.
    std::unordered_map<std::int64_t, std::size_t> groupOf;
    std::int64_t e = 0, s = 0, l = 0;
    SameMoldIndex sameMold(molds);
    auto add = [&](std::int32_t copyIndex, UnplacedReasonCode reason, std::int64_t count) {
        // Copies are grouped under the index sameMold answers, which is also the one the issues
        // and detail lines carry.
        const std::int32_t moldIndex = sameMold(copyIndex);
        switch (reason) {
        case UnplacedReasonCode::Envelope: e += count; break;
        case UnplacedReasonCode::Load: l += count; break;
        case UnplacedReasonCode::Space: s += count; break;
        }
        // The reason takes the two lowest bits and the mold index the bits above: index 5 with
        // reason value 1 gives 21. A reason value above 3 would share a key with another reason.
        const std::int64_t key =
            (static_cast<std::int64_t>(moldIndex) << 2) | (static_cast<std::int64_t>(reason) & 3);
        // The size of groups is the position a new group is about to get; when the key is known,
        // emplace leaves the stored position alone and the count is added there.
        const auto [it, inserted] = groupOf.emplace(key, groups.size());
        if (inserted)
            groups.push_back({moldIndex, reason, count});
        else
            groups[it->second].count += count;
    };
    for (const PendingMold& entry : remaining)
        add(entry.moldIndex, UnplacedReason(entry), 1);
    for (const ExcessRun& run : excess)
        add(run.moldIndex, run.reason, run.count);
    const std::int64_t n = e + s + l;
    if (n == 0)
        return;

    AppendUnplacedOverview(result.notes, e, s, l, options);

    // Group order: larger count first, then the mold name by code unit.
    auto nameOf = [&](std::int32_t moldIndex) {
        // An index outside the list sorts under an empty name instead of reading past the molds.
        return moldIndex >= 0 && static_cast<std::size_t>(moldIndex) < molds.size() ? molds[moldIndex].name
                                                                                    : QString();
    };
    // The sort is stable, so groups equal in count and name stay in the order they were first met,
    // and the same request gives the same notes.
    StableMergeSort(groups, [&](const Group& a, const Group& b) {
        if (a.count != b.count)
            return a.count > b.count;
        return QString::compare(nameOf(a.moldIndex), nameOf(b.moldIndex), Qt::CaseSensitive) < 0;
    });
    // Every group gets an issue record, while the notes below spell out the first six and end with
    // dots when there are more.
    for (const Group& g : groups)
        result.issues.push_back({IssueCodeForReason(g.reason), g.moldIndex, SaturateInt32(g.count)});
    const std::size_t details = std::min<std::size_t>(groups.size(), 6);
    for (std::size_t i = 0; i < details; ++i) {
        const Group& g = groups[i];
        result.notes.append(UnplacedDetailLine(molds, g.moldIndex, g.count, g.reason, options));
    }
    if (groups.size() > 6)
        result.notes.append(QStringLiteral("..."));
}

struct AttemptState {
    std::vector<PendingMold> toPlace;
    std::vector<PendingMold> remaining;
    std::int64_t excessCount = 0;
    // All the copies that were not expanded count as one, so 3 remaining copies and a million in
    // excess give 4. The passes that read this learn that something is left without the figure
    // growing with the quantity.
    std::size_t RemainingCount() const { return remaining.size() + (excessCount > 0 ? 1 : 0); }
};

// The attempt's own work count and budget while it runs; the caller's come back after it.
class AttemptWorkScope {
public:
    // Every field set here is saved first and put back by the destructor, so the counters start at
    // zero for the attempt on every way in, and an early return or an exception still restores the
    // caller's.
    AttemptWorkScope(std::int64_t budget, std::int64_t gridBudget, std::int64_t stepBudget)
    {
        SolverThreadContext& context = CurrentSolverContext();
        savedWork_ = context.work;
        savedBudget_ = context.workBudget;
        savedGrid_ = context.gridPositions;
        savedGridBudget_ = context.gridBudget;
        savedSteps_ = context.steps;
        savedStepBudget_ = context.stepBudget;
        savedPassTried_ = context.passTried;
        savedPassCopies_ = context.passCopies;
        savedPassBegun_ = context.passBegun;
        context.work = 0;
        context.workBudget = budget;
        context.gridPositions = 0;
        context.gridBudget = gridBudget;
        context.steps = 0;
        context.stepBudget = stepBudget;
        context.passTried = 0;
        context.passCopies = 0;
        context.passBegun = false;
    }
    // The caller's count goes on with the attempt's work added: a search reads from it what each
    // of its attempts did.
    ~AttemptWorkScope()
    {
        // Work and steps are added to the caller's count, but the grid positions and the progress
        // of the first pass go back to what they were.
        SolverThreadContext& context = CurrentSolverContext();
        context.work = savedWork_ + context.work;
        context.workBudget = savedBudget_;
        context.gridPositions = savedGrid_;
        context.gridBudget = savedGridBudget_;
        context.steps = savedSteps_ + context.steps;
        context.stepBudget = savedStepBudget_;
        context.passTried = savedPassTried_;
        context.passCopies = savedPassCopies_;
        context.passBegun = savedPassBegun_;
    }
    // A copy would run the destructor a second time and add the attempt's work again.
    AttemptWorkScope(const AttemptWorkScope&) = delete;
    AttemptWorkScope& operator=(const AttemptWorkScope&) = delete;

private:
    std::int64_t savedWork_ = 0;
    std::int64_t savedBudget_ = 0;
    std::int64_t savedGrid_ = 0;
    std::int64_t savedGridBudget_ = 0;
    std::int64_t savedSteps_ = 0;
    std::int64_t savedStepBudget_ = 0;
    std::int64_t savedPassTried_ = 0;
    std::int64_t savedPassCopies_ = 0;
    bool savedPassBegun_ = false;
};

// The first pass tries each copy to place in turn; the context says how far it has come.
void BeginFirstPass(std::size_t copies)
{
    SolverThreadContext& context = CurrentSolverContext();
    context.passTried = 0;
    context.passCopies = static_cast<std::int64_t>(copies);
    context.passBegun = true;
}

void TryInFirstPass()
{
    // Called before the stop, load and memo checks, so copies that are set aside without a search
    // count as tried too.
    ++CurrentSolverContext().passTried;
}

// The counted work of a compaction of n copies, reckoned before it runs: a remembered compaction
// counts as much as one worked out, so the count does not depend on what other attempts did.
void CountCompaction(std::size_t n)
{
    // A spider with 100 copies counts as 3200 units, whatever the compaction then does.
    constexpr std::int64_t kWorkPerCopy = 32;
    CountSearchWork(static_cast<std::int64_t>(n) * kWorkPerCopy);
}

void CountedCompactSpider(SpiderState& spider, std::span<const MoldRecord> molds, const ArmModel& arm,
                          Length spiderRadius)
{
    CountCompaction(spider.placements.size());
    CompactSpider(spider, molds, arm, spiderRadius);
}

// Searches from the back and gives nothing when no entry has the index. The order of the others is
// kept.
std::optional<PendingMold> TakeLastCopy(std::vector<PendingMold>& pending, std::int32_t moldIndex)
{
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        if (it->moldIndex == moldIndex) {
            PendingMold entry = std::move(*it);
            // A reverse iterator's base lies one element further on, so the base of the next one
            // is the element found.
            pending.erase(std::next(it).base());
            return entry;
        }
    }
    return std::nullopt;
}

// Offset arm: one spider. Returns false when a manual move failed (result already complete).
bool RunSingleRoad(LayoutResult& result, AttemptState& st, SpiderState& spider,
                   std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                   std::span<const ManualMove> moves, SequenceVariant variant, const SolveOptions& options,
                   const SearchDeadline* deadline)
{
    QString message;
    std::int32_t failedMold = -1;
    // Manual moves come first, while the spider is still empty, so no copy placed by the search
    // can stand in their way. They take their copies out of toPlace or fail the whole attempt.
    if (!ApplyManualMovesOffsetArm(spider, st.toPlace, moves, arm, message, failedMold, options)) {
        result.resultCode = SolveStatus::ManualMoveFailed;
        result.issues.push_back({LayoutIssueCode::ManualMoveFailed, failedMold, 1});
        // The text set by the failed move is preferred; the general one covers the case where it
        // left none.
        result.reason = message.isEmpty() ? SolverTextFor(kSingleTexts.manualFailed, options) : message;
        return false;
    }
    if (options.qUsePolarRings)
        PlacePolarRingsOffsetArm(spider, st.toPlace, arm);

    FailedSearchMemo failed;  // since the last placement
    BeginFirstPass(st.toPlace.size());
    for (PendingMold& entry : st.toPlace) {
        TryInFirstPass();
        // Once a stop is asked for, the loop still runs to its end, so that each copy left over
        // reaches remaining and is reported.
        if (SearchStopRequested()) {
            st.remaining.push_back(entry);
            continue;
        }
        // Going on instead of stopping matters here, since a lighter copy later in the order may
        // still fit the load. The flag records that weight, and not room, turned this one away.
        if (!FitsArmLoad(arm, spider.totalWeightKg, entry.weightKg)) {
            entry.loadBlocked = true;
            st.remaining.push_back(entry);
            continue;
        }
        PlacementCandidate candidate;
        // A copy the memo knows to have failed on the same placements is not searched for again,
        // which saves most when many equal copies follow one another on a full arm.
        if (!failed.Known(entry)
            && FindBestPlacement(candidate, entry, spider.placements, entry.radiusLimit, variant)) {
            AddPlacement(spider, entry, candidate);
            // A new placement changes the list the failures were found on and brings new positions
            // beside itself, so they no longer hold.
            failed.Clear();
        } else {
            failed.Add(entry);
            st.remaining.push_back(entry);
        }
    }
    // Each entry has by now been placed or copied to remaining, so keeping the list would count
    // copies twice.
    st.toPlace.clear();
    if (ShouldRunPostPasses(options, st.RemainingCount()))
        CountedCompactSpider(spider, molds, arm, spiderRadius);

    // Every pass that places something may make room for another, so passes repeat until one
    // reports no gain or the deadline passes.
    auto greedyRepeats = [&] {
        while (!IsDeadlinePassed(deadline)) {
            if (!GreedyPassOffsetArm(spider, st.remaining, molds, arm, spiderRadius, variant, options))
                break;
        }
    };
    greedyRepeats();
    // Running out of time is no failure: the road returns true, and the layout reached so far is
    // reported like any other.
    if (IsDeadlinePassed(deadline) || !IsImprovementEnabled(options))
        return true;
    const std::int32_t tries = ImprovementIterationCount(options);
    const std::int32_t rounds = ImprovementRoundCount(options);
    for (std::int32_t r = 0; r < rounds; ++r) {
        if (st.remaining.empty() || IsDeadlinePassed(deadline))
            break;
        // A round without a gain ends the improvement, and the remaining rounds are given up.
        if (!EjectionImprove(spider, st.remaining, molds, arm, spiderRadius, 0.0, variant, tries, deadline))
            break;
        // Compaction follows a successful ejection, and the greedy passes then try the copies left
        // over on the tightened layout.
        if (ShouldRunPostPasses(options, st.RemainingCount()))
            CountedCompactSpider(spider, molds, arm, spiderRadius);
        greedyRepeats();
    }
    return true;
}

// Straight arm: upper and lower spider.
bool RunDualRoad(LayoutResult& result, AttemptState& st, SpiderState& upper, SpiderState& lower,
                 std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                 std::span<const ManualMove> moves, SequenceVariant variant, const SolveOptions& options,
                 const SearchDeadline* deadline)
{
    QString message;
    std::int32_t failedMold = -1;
    // As on the offset arm, the moves act on empty spiders before any search, and a failed move
    // returns false with the result already filled in.
    if (!ApplyManualMovesDual(upper, lower, st.toPlace, moves, arm, message, failedMold, options)) {
        result.resultCode = SolveStatus::ManualMoveFailed;
        result.issues.push_back({LayoutIssueCode::ManualMoveFailed, failedMold, 1});
        result.reason = message.isEmpty() ? SolverTextFor(kDualTexts.manualFailed, options) : message;
        return false;
    }
    if (options.qUsePolarRings)
        PlacePolarRingsDual(upper, lower, st.toPlace, arm);

    FailedSearchMemo failed;  // since the last placement
    BeginFirstPass(st.toPlace.size());
    for (PendingMold& entry : st.toPlace) {
        TryInFirstPass();
        if (SearchStopRequested()) {
            st.remaining.push_back(entry);
            continue;
        }
        // The load limit is for the arm as a whole, so both spiders' weights are added up: a copy
        // can be turned away although its own spider is nearly empty.
        if (!FitsArmLoad(arm, upper.totalWeightKg + lower.totalWeightKg, entry.weightKg)) {
            entry.loadBlocked = true;
            st.remaining.push_back(entry);
            continue;
        }
        if (failed.Known(entry)) {
            st.remaining.push_back(entry);
            continue;
        }
        // The choice between the spiders is made inside this call, so a failure is remembered for
        // the pair and not for one of them.
        if (!PlaceOnPreferredSpider(upper, lower, entry, molds, arm, spiderRadius, variant)) {
            failed.Add(entry);
            st.remaining.push_back(entry);
            continue;
        }
        // Either spider may have changed, so failures found before this placement are forgotten.
        failed.Clear();
    }
    st.toPlace.clear();
    auto postPasses = [&] {
        // Compaction is skipped once the attempt's work is spent, which the offset arm's road does
        // not check here. The check comes before the count, so a skipped compaction adds no work.
        if (ShouldRunPostPasses(options, st.RemainingCount()) && !AttemptWorkSpent()) {
            CountCompaction(upper.placements.size() + lower.placements.size());
            CompactSpiderPair(upper, lower, molds, arm, spiderRadius);
        }
    };
    postPasses();

    auto fillRepeats = [&] {
        // Each gain is followed by compaction before the next fill, so the next pass works on the
        // tightened pair. A pass without a gain ends the loop and leaves the layout as it is.
        while (!IsDeadlinePassed(deadline)) {
            if (!FillPassDual(upper, lower, st.remaining, molds, arm, spiderRadius, variant))
                break;
            postPasses();
        }
    };
    fillRepeats();

    // At most ten rounds of swapping and filling. A round in which neither changed anything would
    // only repeat itself, so it ends the loop early.
    for (std::int32_t j = 0; j < 10; ++j) {
        if (IsDeadlinePassed(deadline))
            return true;
        if (!ShouldRunPostPasses(options, st.RemainingCount()))
            break;
        // Swapping comes before filling, so that room opened by a swap can be used in the same
        // round.
        const bool swapped = SwapImproveDual(upper, lower, molds, arm, spiderRadius);
        if (swapped)
            postPasses();
        const bool filled = FillPassDual(upper, lower, st.remaining, molds, arm, spiderRadius, variant);
        if (filled)
            postPasses();
        // The test on j ends the loop after the tenth round even when that round still gained
        // something.
        if (!((filled || swapped) && j < 9))
            break;
    }

    if (IsDeadlinePassed(deadline) || !IsImprovementEnabled(options))
        return true;
    const std::int32_t tries = ImprovementIterationCount(options);
    const std::int32_t rounds = ImprovementRoundCount(options);
    for (std::int32_t r = 0; r < rounds; ++r) {
        if (st.remaining.empty() || IsDeadlinePassed(deadline))
            break;
        // Reached only with copies left over and time to spare. Compaction and filling follow each
        // gain, so the next round starts from a settled layout.
        if (!EjectionImproveDual(upper, lower, st.remaining, molds, arm, spiderRadius, variant, tries,
                                 deadline))
            break;
        postPasses();
        fillRepeats();
    }
    return true;
}

}  // namespace

// Anything without an envelope reason gives NoRoom, even when load alone was the cause;
// SolveLayoutAttempt replaces the code in that case.
SolveStatus UnplacedStatusCode(bool anyEnvelope, bool anySpace)
{
    if (anyEnvelope && anySpace)
        return SolveStatus::EnvelopeAndNoRoom;
    if (anyEnvelope)
        return SolveStatus::Envelope;
    return SolveStatus::NoRoom;
}

void ComputeResultMetrics(LayoutResult& result, std::span<const MoldRecord> molds, const ArmModel& arm)
{
    MeasureLayoutResult(result, molds, &arm);
}

// An upper bound by area, not a count that can really be laid out. With a limit of 500 mm, a
// clearance of 10 mm and a 90 by 90 mm mold, the circle of radius 510 mm has about 817,128 square
// mm and each grown copy 10,000. That gives 81 + 1 = 82 per spider, and 164 on a straight arm.
std::int64_t MaxCopiesOnArm(const MoldRecord& mold, Length radiusLimit, Length clearance, bool offsetArm)
{
    if (radiusLimit <= 0 || mold.length <= 0 || mold.width <= 0)
        return 0;
    const double c = LengthToMillimetres(clearance > 0 ? clearance : 0);
    // Copies at least the clearance apart have disjoint footprints grown by half the clearance,
    // and those lie within the limit grown by the clearance.
    const double container = std::numbers::pi * std::pow(LengthToMillimetres(radiusLimit) + c, 2.0);
    double grown = 0.0;
    if (mold.round) {
        // The smaller side is taken as the diameter, which keeps the area per copy low and the
        // bound on the generous side.
        const double d = LengthToMillimetres(std::min(mold.length, mold.width)) + c;
        grown = std::numbers::pi * d * d / 4.0;
    } else {
        grown = (LengthToMillimetres(mold.length) + c) * (LengthToMillimetres(mold.width) + c);
    }
    constexpr double kHuge = 1e15;
    // The extra copy keeps rounding in the division from cutting the bound one too low.
    double perSpider = grown > 0.0 ? std::floor(container / grown) + 1.0 : kHuge;
    // Written as a negation so that NaN is caught along with infinity; neither may reach the cast
    // to an integer. Twice the ceiling still fits 64 bits.
    if (!(perSpider < kHuge))
        perSpider = kHuge;
    return static_cast<std::int64_t>(perSpider) * (offsetArm ? 1 : 2);
}

void NoteSearchWorkSpent(LayoutResult& result, const SolveOptions& options)
{
    const QString note = SolverTextFor(SolverText::WorkBudgetSpent, options);
    // The attempt may have added the same note itself, so the check keeps it from appearing twice.
    if (!result.notes.contains(note))
        result.notes.append(note);
}

LayoutResult MakeOutOfMemoryResult(const SolveOptions& options)
{
    LayoutResult result;
    result.feasible = false;
    result.resultCode = SolveStatus::InvalidRequest;
    // Literal texts need no allocation; the issue record does, and may be left out when even that fails.
    result.reason = SolverTextFor(SolverText::OutOfMemory, options);
    // The result has its code and reason by now, so it can be returned even when the issue record
    // cannot be stored.
    try {
        result.issues.push_back({LayoutIssueCode::InvalidInput, -1, 1});
    } catch (const std::bad_alloc&) {}
    return result;
}

// The parts are joined by slashes: road, search mode and variant, with PolarRing at the end when
// the rings are in use. A request with manual moves has Constrained in the first part.
QString AttemptStrategy(const ArmModel& arm, bool constrained, SequenceVariant variant,
                        const SolveOptions& options)
{
    QString strategy = IsOffsetArm(arm) ? (constrained ? QStringLiteral("SingleOffsetArmGreedyV1Constrained/")
                                                       : QStringLiteral("SingleOffsetArmGreedyV1/"))
                                        : (constrained ? QStringLiteral("DualSphereGreedyV4Constrained/")
                                                       : QStringLiteral("DualSphereGreedyV4/"));
    strategy += SearchModeName(options) + QLatin1Char('/') + SequenceVariantName(variant);
    if (options.qUsePolarRings)
        strategy += QStringLiteral("/PolarRing");
    return strategy;
}

// One entry for each mold asked for, not for each copy, so the cost does not grow with the
// quantities. Molds with a quantity of zero or less are left out.
std::vector<PendingMold> AttemptMoldEntries(std::span<const MoldRecord> molds,
                                            std::span<const std::int32_t> quantities, const ArmModel& arm)
{
    std::vector<PendingMold> entries;
    const Length spiderRadius = ArmSpiderDiameter(arm) / 2;
    const std::size_t count = std::min(molds.size(), quantities.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (quantities[i] > 0)
            entries.push_back(MakePendingMold(static_cast<std::int32_t>(i), molds, arm, spiderRadius));
    }
    return entries;
}

LayoutResult SolveLayoutAttempt(std::span<const MoldRecord> molds, std::span<const std::int32_t> quantities,
                                const ArmModel& arm, std::span<const ManualMove> manualMoves,
                                SequenceVariant variant, const SolveOptions& options,
                                const SearchDeadline* deadline, std::int32_t heldBackMold)
{
    const SolveBudgets budgets = CurrentSolveBudgets();
    // Opened before any other step and closed on return, so every way out restores the caller's
    // counters. The note about spent work at the end still reads the attempt's own figures.
    const AttemptWorkScope work(budgets.attemptWork, budgets.attemptGridPositions, budgets.attemptSteps);
    LayoutResult result;
    const bool offset = IsOffsetArm(arm);
    const Length spiderRadius = SetResultArmFigures(result, arm);

    const bool constrained = !manualMoves.empty();
    result.searchModeName = SearchModeName(options);
    result.strategy = AttemptStrategy(arm, constrained, variant, options);

    if (ArmSpiderDiameter(arm) <= 0) {
        SetStatus(result, SolveStatus::NoSpiderDiameter, options, SolverText::NoSpiderDiameter);
        result.issues.push_back({LayoutIssueCode::InvalidInput, -1, 1});
        return result;
    }
    // The lists are read side by side by index from here on, so unequal lengths end the attempt
    // before the expansion.
    if (molds.size() != quantities.size()) {
        SetStatus(result, SolveStatus::ListLengthsDiffer, options, SolverText::ListLengthsDiffer);
        result.issues.push_back({LayoutIssueCode::InvalidInput, -1, 1});
        return result;
    }

    Expansion expansion = ExpandRequest(molds, quantities, arm, spiderRadius, manualMoves);
    result.requestedCount = SaturateInt32(expansion.requested);
    // An empty request counts as solved: it is feasible, and its metrics are still worked out.
    if (expansion.requested == 0) {
        result.feasible = true;
        SetStatus(result, SolveStatus::NothingRequested, options, SolverText::NothingRequested);
        ComputeResultMetrics(result, molds, arm);
        return result;
    }

    AttemptState st;
    st.excessCount = expansion.excessCount;
    st.toPlace.reserve(expansion.pending.size());
    for (PendingMold& entry : expansion.pending) {
        // The first faulty entry ends the attempt for the whole request. ExpandRequest keeps at
        // least one copy of each requested mold with a faulty footprint or weight, so a cap cannot
        // hide the fault.
        if (entry.length <= 0 || entry.width <= 0) {
            SetStatus(result, SolveStatus::InvalidFootprint, options, SolverText::InvalidFootprint);
            result.issues.push_back({LayoutIssueCode::InvalidInput, entry.moldIndex, 1});
            return result;
        }
        const MoldRecord& mold = molds[static_cast<std::size_t>(entry.moldIndex)];
        if (!(MoldWeightKg(mold) > 0.0)) {
            SetStatus(result, SolveStatus::InvalidWeight, options, SolverText::InvalidWeight);
            result.issues.push_back({LayoutIssueCode::InvalidInput, entry.moldIndex, 1});
            return result;
        }
        // Both figures are set before the entries are divided up, since the roads search with the
        // limit stored in the entry.
        entry.radiusLimit = MoldRadiusLimitUm(mold, arm, spiderRadius);
        entry.heightReach = HeightReachMm(mold, arm, spiderRadius);
        // Takes the first positive requirement in base order, before the variant reorders the
        // copies, so the reported figure is the same for every variant.
        if (result.moldHalfDiagonal <= 0.0)
            result.moldHalfDiagonal = entry.radiusRequirement;
        // Copies that cannot fit the envelope go straight to remaining, so the manual moves and
        // the first pass do not see them.
        if (IsEnvelopeBlocked(entry))
            st.remaining.push_back(entry);
        else
            st.toPlace.push_back(entry);
    }
    // The entries have been copied, so their memory is given back before the long search begins.
    expansion.pending.clear();
    expansion.pending.shrink_to_fit();
    // Taken out before the ordering, so it is the last such copy in base order whatever the
    // variant. An index that no entry has holds nothing back.
    std::optional<PendingMold> heldBack = TakeLastCopy(st.toPlace, heldBackMold);
    ApplySequenceVariant(st.toPlace, variant);

    const RoadTexts& texts = offset ? kSingleTexts : kDualTexts;
    SpiderState upper;
    SpiderState lower;
    // On an offset arm the single spider is kept in upper, and lower stays empty.
    const bool completed = offset ? RunSingleRoad(result, st, upper, molds, arm, spiderRadius, manualMoves,
                                                  variant, options, deadline)
                                  : RunDualRoad(result, st, upper, lower, molds, arm, spiderRadius,
                                                manualMoves, variant, options, deadline);
    // The road has already written the status and reason of the failed move; placements and
    // metrics are left unset.
    if (!completed)
        return result;
    // The others have been laid out as if this copy did not exist. It now gets one pass together
    // with the copies left over, so that pass may also place one of those, and a copy without a
    // place is reported as usual.
    if (heldBack) {
        st.remaining.push_back(std::move(*heldBack));
        if (offset)
            GreedyPassOffsetArm(upper, st.remaining, molds, arm, spiderRadius, variant, options);
        else
            FillPassDual(upper, lower, st.remaining, molds, arm, spiderRadius, variant);
    }

    // Ending.
    const std::size_t listed = std::min<std::int64_t>(
        static_cast<std::int64_t>(st.remaining.size()) + expansion.excessCount,
        std::max<std::int64_t>(kMaxListedUnplacedCopies, static_cast<std::int64_t>(st.remaining.size())));
    // Every remaining copy is listed, and the excess runs fill the list only up to
    // kMaxListedUnplacedCopies. With 30 remaining and a million in excess, the list stops at the
    // larger of 30 and that limit.
    result.unplacedMolds.reserve(listed);
    for (const PendingMold& entry : st.remaining)
        result.unplacedMolds.push_back(entry.copySeq);
    for (const ExcessRun& run : expansion.excess) {
        for (std::int64_t k = 0; k < run.count && result.unplacedMolds.size() < listed; ++k)
            result.unplacedMolds.push_back(SaturateInt32(run.firstCopy + k));
    }

    if (offset) {
        // Copied before the move on the next line, since the placements are wanted in both lists.
        result.upperPlacements = upper.placements;
        result.singlePlacements = std::move(upper.placements);
    } else {
        result.upperPlacements = upper.placements;
        result.lowerPlacements = lower.placements;
        // The joined list holds the upper spider's copies first and the lower spider's after them.
        result.singlePlacements = std::move(upper.placements);
        result.singlePlacements.insert(result.singlePlacements.end(), lower.placements.begin(),
                                       lower.placements.end());
    }
    // Runs once the placement lists are in the result, since the result is what gets measured.
    ComputeResultMetrics(result, molds, arm);
    result.upperPlacedCount = static_cast<std::int32_t>(result.upperPlacements.size());
    result.lowerPlacedCount = static_cast<std::int32_t>(result.lowerPlacements.size());
    // Copies that were not expanded count as unplaced too, so a capped request is not feasible
    // even when every expanded copy found a place.
    result.feasible = st.remaining.empty() && expansion.excessCount == 0;

    if (result.feasible) {
        SetStatus(result, SolveStatus::AllPlaced, options, texts.allPlaced);
    } else {
        bool anyEnvelope = false;
        bool anySpace = false;
        bool anyLoad = false;
        auto note = [&](UnplacedReasonCode reason) {
            switch (reason) {
            case UnplacedReasonCode::Envelope: anyEnvelope = true; break;
            case UnplacedReasonCode::Load: anyLoad = true; break;
            case UnplacedReasonCode::Space: anySpace = true; break;
            }
        };
        for (const PendingMold& entry : st.remaining)
            note(UnplacedReason(entry));
        // The runs add their reasons to those of the remaining copies, so the status covers the
        // whole request.
        for (const ExcessRun& run : expansion.excess)
            note(run.reason);
        result.resultCode = UnplacedStatusCode(anyEnvelope, anySpace);
        if (anyEnvelope && anySpace) {
            result.reason = SolverTextFor(texts.both, options);
        } else if (anyEnvelope) {
            result.reason = SolverTextFor(texts.envelope, options);
        } else {
            result.reason = SolverTextFor(texts.space, options);
            // Load becomes the status only when it is the sole reason. Together with lack of room
            // the code stays NoRoom, and together with the envelope it stays Envelope.
            if (anyLoad && !anySpace)
                SetStatus(result, SolveStatus::ArmLoad, options, SolverText::ArmLoadPartial);
        }
        // The separate summary is needed only for a capped request, where a run stands for many
        // copies and has to be counted by its length.
        if (expansion.excess.empty())
            SummarizeUnplaced(result, st.remaining, molds, options);
        else
            SummarizeUnplacedWithExcess(result, st.remaining, expansion.excess, molds, options);
        result.notes.append(SolverTextFor(texts.priority, options));
    }
    if (constrained)
        result.notes.append(SolverTextFor(texts.manualNote, options));
    // Either spent budget gives the note, also for a feasible layout, since the passes may then
    // have stopped before they were done.
    if (AttemptWorkSpent() || AttemptGridSpent())
        result.notes.append(SolverTextFor(SolverText::WorkBudgetSpent, options));
    return result;
}
