/*
 * Turns a request about catalog molds (a begin state plus adds and removes) into a layout search
 * on one machine arm, and translates the answer back into mold ids. The request is checked first,
 * then its target list is grouped into runs of alike copies, searched, and renamed in two steps:
 * run to position, then position to mold id. Begin and result are compared last to count what
 * moved. Other entry points skip the catalog and search given molds directly, ask only whether a
 * load fits an empty arm, or rule out one more copy without a search. The entry points that search
 * turn running out of memory into a result instead of letting the exception escape.
 */
#include "solver/LayoutRequest.h"

#include "model/Catalog.h"
#include "model/LayoutMetrics.h"
#include "model/ArmGeometry.h"
#include "solver/PendingMolds.h"
#include "solver/SearchDriver.h"
#include "solver/SolveAttempt.h"
#include "solver/SolverGeometry.h"
#include "solver/SpiderState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace {

// The issue carries index -1 because a refused request blames no single mold; later index checks
// skip negative values.
LayoutResult RequestFailure(const char* message)
{
    LayoutResult result;
    result.feasible = false;
    result.resultCode = SolveStatus::InvalidRequest;
    result.reason = QString::fromLatin1(message);
    result.issues.push_back({LayoutIssueCode::InvalidInput, -1, 1});
    return result;
}

Length SolveClearance(const SolveOptions& options)
{
    return EffectiveClearances(options).target;
}

// Takes the minimum and target as configured, but also the effective target, which
// EffectiveClearances derives from the same options. Pass the options the search ran with, or the
// figures describe other rules.
void ApplyClearanceStats(LayoutResult& result, const SolveOptions& options)
{
    UpdateClearanceStats(result, options.clearanceMin, options.clearanceTarget, SolveClearance(options));
}

// Gives back, for the result of a search over `runs`, what a search over one mold per position
// gives: a placement names a position of its run, an issue the first copy of its run left
// unplaced (its first copy when none is). The search numbers the copies over the whole request in
// run order, so an unplaced copy's number already is its position; a run's placements take the
// positions left, in order.
void NamePositions(LayoutResult& result, const CopyRuns& runs)
{
    std::int32_t total = 0;
    for (const std::int32_t q : runs.quantities)
        total += q;
    // Add drops counts of zero or less, so every run holds at least one copy and the sizes match
    // only when each run has exactly one.
    if (runs.molds.size() == static_cast<std::size_t>(total))
        return;  // one copy per run: the runs are the positions
    // One flag per position. Numbers outside 0 to total - 1 are ignored rather than used as an
    // index.
    std::vector<std::uint8_t> unplaced(static_cast<std::size_t>(total), 0);
    for (const std::int32_t copy : result.unplacedMolds)
        if (copy >= 0 && copy < total)
            unplaced[static_cast<std::size_t>(copy)] = 1;
    std::vector<std::int32_t> next(runs.first.begin(), runs.first.end());  // each run's next free position
    // Hands out the next position of a run that is not marked unplaced. With first {0, 3},
    // quantities {3, 1} and copy 1 unplaced, the placements of run 0 get 0 and then 2, and run 1
    // gets 3.
    const auto take = [&](std::int32_t run) {
        // An index that names no run is returned unchanged; the caller's own range check decides
        // about it.
        if (run < 0 || static_cast<std::size_t>(run) >= next.size())
            return run;
        const auto r = static_cast<std::size_t>(run);
        const std::int32_t end = runs.first[r] + runs.quantities[r];
        std::int32_t& at = next[r];
        while (at < end && unplaced[static_cast<std::size_t>(at)])
            ++at;
        // A run with no free position left falls back to its first one, so the index stays within
        // the run.
        return at < end ? at++ : runs.first[r];
    };
    // The single list repeats the spiders' lists (an offset arm's one spider, or upper then lower):
    // it names what they name. Only a result without them names its copies there.
    std::vector<PlacedMold> spiders = result.upperPlacements;
    // The comparison has to happen while all lists still hold run indices; once the upper and
    // lower lists are renamed they would no longer equal the single list.
    spiders.insert(spiders.end(), result.lowerPlacements.begin(), result.lowerPlacements.end());
    const bool repeats = !spiders.empty() && result.singlePlacements == spiders;
    for (PlacedMold& p : result.upperPlacements)
        p.moldIndex = take(p.moldIndex);
    for (PlacedMold& p : result.lowerPlacements)
        p.moldIndex = take(p.moldIndex);
    // Copying the renamed lists keeps the numbers equal. Calling take again would advance the
    // shared cursors a second time and give the same placements other positions.
    if (repeats) {
        result.singlePlacements = result.upperPlacements;
        result.singlePlacements.insert(result.singlePlacements.end(), result.lowerPlacements.begin(),
                                       result.lowerPlacements.end());
    } else {
        for (PlacedMold& p : result.singlePlacements)
            p.moldIndex = take(p.moldIndex);
    }
    // An issue names the first copy of its run left unplaced, as the unplaced copy met first names
    // its mold when every copy is a mold of its own.
    for (LayoutIssue& issue : result.issues) {
        if (issue.moldIndex < 0 || static_cast<std::size_t>(issue.moldIndex) >= runs.first.size())
            continue;
        const auto r = static_cast<std::size_t>(issue.moldIndex);
        const std::int32_t end = runs.first[r] + runs.quantities[r];
        // With a run covering positions 3 to 5 and copy 4 unplaced, the issue names 4; with none
        // unplaced it names 3.
        std::int32_t named = runs.first[r];
        while (named < end && !unplaced[static_cast<std::size_t>(named)])
            ++named;
        issue.moldIndex = named < end ? named : runs.first[r];
    }
}

// Exact comparison of side, rotation and coordinates, with no tolerance. The mold id is not
// compared, so callers must already have paired the two entries by id.
bool SamePlace(const RequestPlacement& a, const RequestPlacement& b)
{
    return a.rotated == b.rotated && a.side == b.side && a.x == b.x && a.y == b.y;
}

// The catalog, and with it the arm and the molds, comes from options even when searchOptions is
// given; the latter replaces the rules of the search and of the clearance figures. Allocation
// failures escape from here and are handled by SolveLayoutRequest.
LayoutResult SolveRequestUnguarded(const SolveOptions& options, const LayoutRequest& request,
                                   std::span<const ManualMove> manualMoves, const SolveOptions* searchOptions,
                                   const SearchSharing& sharing, SearchEnd end)
{
    const MasterdataCatalog* catalog = options.catalog;
    if (!catalog)
        return RequestFailure("layout request references an unknown machine arm");
    const CatalogMachine* machine = GetMachine(*catalog, request.machineId);
    if (!machine || request.armIndex < 0
        || static_cast<std::size_t>(request.armIndex) >= machine->armSlots.size())
        return RequestFailure("layout request references an unknown machine arm");
    // The request's arm index selects a slot of the machine; the slot then holds the index of the
    // arm in the catalog.
    const ArmModel* arm =
        GetArm(*catalog, machine->armSlots[static_cast<std::size_t>(request.armIndex)].armIndex);
    if (!arm)
        return RequestFailure("layout request references an unknown machine arm");

    // Membership flags by mold id keep the checks linear in the request's size.
    const std::size_t moldCount = catalog->molds.molds.size();
    std::vector<std::uint8_t> inBegin(moldCount, 0);
    for (const RequestPlacement& entry : request.begin) {
        // The lookup must come before the flag access, since the id is used directly as an index
        // into the flags.
        if (!GetMold(*catalog, entry.moldId))
            return RequestFailure("begin state references an unknown iHvMold");
        if (inBegin[static_cast<std::size_t>(entry.moldId)])
            return RequestFailure("begin state contains duplicate iHvMold placements");
        inBegin[static_cast<std::size_t>(entry.moldId)] = 1;
    }
    std::vector<std::uint8_t> inAdd(moldCount, 0);
    for (const std::int32_t id : request.add) {
        if (!GetMold(*catalog, id))
            return RequestFailure("load change add references an unknown iHvMold");
        if (inAdd[static_cast<std::size_t>(id)])
            return RequestFailure("load change contains duplicate add iHvMold");
        // Begin and add must not overlap, so a mold cannot be removed and added again within one
        // request.
        if (inBegin[static_cast<std::size_t>(id)])
            return RequestFailure("load change adds an iHvMold already present in begin");
        inAdd[static_cast<std::size_t>(id)] = 1;
    }
    std::vector<std::uint8_t> inRemove(moldCount, 0);
    for (const std::int32_t id : request.remove) {
        if (!GetMold(*catalog, id))
            return RequestFailure("load change remove references an unknown iHvMold");
        if (inRemove[static_cast<std::size_t>(id)])
            return RequestFailure("load change contains duplicate remove iHvMold");
        // Tested before the begin check: an id in both lists is never in begin, so the other order
        // would report the less precise reason.
        if (inAdd[static_cast<std::size_t>(id)])
            return RequestFailure("load change contains the same iHvMold in add and remove");
        if (!inBegin[static_cast<std::size_t>(id)])
            return RequestFailure("load change removes an iHvMold not present in begin");
        inRemove[static_cast<std::size_t>(id)] = 1;
    }

    // Position i of the search is target[i]: the kept begin molds in their order, then the adds.
    // Begin {4, 7}, remove {4} and add {9} give {7, 9}. The checks above leave no id in it twice.
    std::vector<std::int32_t> target;
    target.reserve(request.begin.size() + request.add.size());
    for (const RequestPlacement& entry : request.begin) {
        if (!inRemove[static_cast<std::size_t>(entry.moldId)])
            target.push_back(entry.moldId);
    }
    target.insert(target.end(), request.add.begin(), request.add.end());

    // Nothing is left to place, so no search runs. Every begin mold was removed and counts as
    // moved, just as the comparison at the end counts a begin mold missing from the result.
    if (target.empty()) {
        LayoutResult result;
        result.feasible = true;
        result.resultCode = SolveStatus::AllPlaced;
        result.beginMovedCount = static_cast<std::int32_t>(request.begin.size());
        result.changedCount = 0;
        return result;
    }

    // A page adds its rows copy by copy: their alike copies go to the search as runs. Manual moves
    // name positions, so a request with moves keeps one mold per position.
    CopyRuns runs;
    for (const std::int32_t id : target)
        runs.Add(*GetMold(*catalog, id), 1, manualMoves.empty());
    const SolveOptions copied = CopySolveOptions(searchOptions ? *searchOptions : options);

    // The search sees runs, so the mold indices in its result are run indices until NamePositions
    // has rewritten them.
    LayoutResult result =
        RunLayoutSearch(runs.molds, runs.quantities, *arm, manualMoves, copied, sharing, end);
    ApplyClearanceStats(result, copied);
    result.requestedCount = static_cast<std::int32_t>(target.size());
    // Must run before any lookup in target, which is indexed by position and not by run.
    NamePositions(result, runs);

    const auto validPosition = [&](std::int32_t position) {
        return position >= 0 && static_cast<std::size_t>(position) < target.size();
    };
    for (LayoutIssue& issue : result.issues) {
        // From here on the issue's index is a catalog mold id. An issue without a mold keeps its
        // negative index.
        if (validPosition(issue.moldIndex))
            issue.moldIndex = target[static_cast<std::size_t>(issue.moldIndex)];
    }

    result.requestPlacements.clear();
    // The placement lists keep their positions; only requestPlacements carries mold ids. A
    // placement with an invalid position is dropped and therefore not counted as placed.
    auto append = [&](const std::vector<PlacedMold>& list, SpiderSide side) {
        for (const PlacedMold& p : list) {
            if (!validPosition(p.moldIndex))
                continue;
            result.requestPlacements.push_back(
                {target[static_cast<std::size_t>(p.moldIndex)], p.rotated, side, p.x, p.y});
        }
    };
    // The single list is used only when both spider lists are empty, as it may repeat them and
    // would then enter each mold twice. Its placements are reported on the upper side.
    if (!result.upperPlacements.empty() || !result.lowerPlacements.empty()) {
        append(result.upperPlacements, SpiderSide::Upper);
        append(result.lowerPlacements, SpiderSide::Lower);
    } else {
        append(result.singlePlacements, SpiderSide::Upper);
    }
    result.placedCount = static_cast<std::int32_t>(result.requestPlacements.size());

    // Holds pointers into requestPlacements, so that vector must not grow or be reordered while
    // the map is in use.
    std::unordered_map<std::int32_t, const RequestPlacement*> placedById;
    placedById.reserve(result.requestPlacements.size());
    for (const RequestPlacement& p : result.requestPlacements)
        placedById.emplace(p.moldId, &p);
    // Moved counts begin molds that are gone or lie elsewhere; changed counts placed molds that
    // are new or lie elsewhere. With begin {4, 7}, 4 removed, 9 added and placed, and 7 shifted,
    // both are 2.
    std::int32_t moved = 0;
    std::int32_t changed = 0;
    for (const RequestPlacement& entry : request.begin) {
        const auto it = placedById.find(entry.moldId);
        // Covers removed molds and those the search could not place alike. They have no new place,
        // so changed is left alone.
        if (it == placedById.end()) {
            ++moved;
        } else if (!SamePlace(*it->second, entry)) {
            ++moved;
            ++changed;
        }
    }
    for (const RequestPlacement& p : result.requestPlacements) {
        if (!inBegin[static_cast<std::size_t>(p.moldId)])
            ++changed;
    }
    result.beginMovedCount = moved;
    result.changedCount = changed;
    result.requestRiserHeight = result.offsetArmRiserHeight;
    return result;
}

}  // namespace

// Appends copies to the last run if joining is allowed and the molds match for the search, else
// opens a new run. Only the last run is compared, which keeps positions in the order of adding: A,
// B, A stays three runs. Adding 2 of A, 1 of A and 4 of B gives quantities {3, 4} and first {0,
// 3}.
void CopyRuns::Add(MoldRecord mold, std::int32_t copies, bool join)
{
    if (copies <= 0)
        return;
    // Done before the comparison, so round molds entered as 28 x 30 and 30 x 30 are compared with
    // the same footprint.
    NormalizeRoundFootprint(mold);
    if (join && !molds.empty() && SameMoldForSearch(molds.back(), mold)) {
        quantities.back() += copies;
        return;
    }
    // Needs the previous run's quantity, so it must be computed before the new quantity is pushed.
    first.push_back(first.empty() ? 0 : first.back() + quantities.back());
    molds.push_back(std::move(mold));
    quantities.push_back(copies);
}

// A length_error, thrown when a container is asked for more than it can hold, is treated like a
// failed allocation. Other exceptions pass through to the caller.
LayoutResult SolveLayoutRequest(const SolveOptions& options, const LayoutRequest& request,
                                std::span<const ManualMove> manualMoves, const SolveOptions* searchOptions,
                                const SearchSharing& sharing, SearchEnd end)
{
    try {
        return SolveRequestUnguarded(options, request, manualMoves, searchOptions, sharing, end);
    } catch (const std::bad_alloc&) {
        return MakeOutOfMemoryResult(searchOptions ? *searchOptions : options);
    } catch (const std::length_error&) {
        return MakeOutOfMemoryResult(searchOptions ? *searchOptions : options);
    }
}

// With no manual moves, alike neighbouring copies may be joined into runs.
LayoutResult SolveLayoutRequestUnconstrained(const SolveOptions& options, const LayoutRequest& request,
                                             const SolveOptions* searchOptions, const SearchSharing& sharing,
                                             SearchEnd end)
{
    return SolveLayoutRequest(options, request, {}, searchOptions, sharing, end);
}

namespace {

// Writes resultOut on both normal paths, if the caller passed one, and returns whether everything
// fits.
bool CheckEmptyArmLoadFeasibilityUnguarded(const SolveOptions& options, const LayoutRequest& request,
                                           LayoutResult* resultOut, const SolveOptions* searchOptions)
{
    if (!request.begin.empty() || !request.remove.empty()) {
        LayoutResult result;
        result.feasible = false;
        result.resultCode = SolveStatus::InvalidRequest;
        result.reason = QStringLiteral(
            "empty-arm load feasibility requires an empty begin state and add-only load change");
        result.issues.push_back({LayoutIssueCode::InvalidInput, -1, 1});
        if (resultOut)
            *resultOut = std::move(result);
        return false;
    }
    // The flag is set on a copy, so the caller's options stay as they are.
    SolveOptions feasibilityOptions = CopySolveOptions(searchOptions ? *searchOptions : options);
    feasibilityOptions.feasibilityOnly = true;
    LayoutResult result = SolveLayoutRequest(options, request, {}, &feasibilityOptions);
    // Must be read before the result is moved out. A feasible layout that leaves some molds out
    // does not count as fitting.
    const bool fits = result.feasible && result.placedCount == result.requestedCount;
    if (resultOut)
        *resultOut = std::move(result);
    return fits;
}

}  // namespace

// SolveLayoutRequest already handles its own memory failures; these handlers cover the work around
// it, such as copying the options or building the refusal. Both fall through to the shared failure
// path below.
bool CheckEmptyArmLoadFeasibility(const SolveOptions& options, const LayoutRequest& request,
                                  LayoutResult* resultOut, const SolveOptions* searchOptions)
{
    try {
        return CheckEmptyArmLoadFeasibilityUnguarded(options, request, resultOut, searchOptions);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {}
    if (resultOut)
        *resultOut = MakeOutOfMemoryResult(searchOptions ? *searchOptions : options);
    return false;
}

LayoutResult SolveLayoutRequestDefault(const LayoutRequest& request)
{
    return SolveLayoutRequest(MakeDefaultSolveOptions(&ProcessMasterdataCatalog()), request, {}, nullptr);
}

bool CheckEmptyArmLoadFeasibilityDefault(const LayoutRequest& request, LayoutResult* resultOut,
                                         const SolveOptions* searchOptions)
{
    return CheckEmptyArmLoadFeasibility(MakeDefaultSolveOptions(&ProcessMasterdataCatalog()), request,
                                        resultOut, searchOptions);
}

// A round mold takes the larger of its two sides for both, so 28 x 30 becomes 30 x 30. Other molds
// are left alone.
void NormalizeRoundFootprint(MoldRecord& mold)
{
    if (mold.round)
        mold.length = mold.width = std::max(mold.length, mold.width);
}

// True means a further copy is ruled out; false only means undecided, and the search must answer.
// With a limit of 100 kg and 95 kg of other load, a copy of 5.01 kg is ruled out, while 5.0005 kg
// stays within the tolerance and is left open. A limit of zero or less, or a load that is not
// finite, skips the weight test.
bool OneMoreNeverPlaced(const MoldRecord& mold, const ArmModel& arm, double otherLoadKg)
{
    const double weight = MoldWeightKg(mold);
    // Written as a negation so that a weight that is not a number is caught as well.
    if (!(weight > 0.0))
        return true;
    // The passes add copies one at a time, each within the limit and its tolerance (scoring::kWeightToleranceKg); a sum
    // only just above that may come out inside it in another order, so it is left to the solve.
    if (arm.maxLoadKg > 0 && std::isfinite(otherLoadKg) && otherLoadKg + weight > arm.maxLoadKg + 1e-3)
        return true;
    // An offset arm's envelope moves with the riser heights the search tries: left to the solve.
    const Length spiderRadius = ArmSpiderDiameter(arm) / 2;
    if (IsOffsetArm(arm) || spiderRadius <= 0)
        return false;
    // The footprint is normalized on a copy, matching what the searches in this code receive for
    // round molds.
    MoldRecord solved = mold;
    NormalizeRoundFootprint(solved);
    const MoldRecord only[1] = {solved};
    return IsEnvelopeBlocked(MakePendingMold(0, only, arm, spiderRadius));
}

// Searches the given molds and quantities without a catalog request. Indices in the result are not
// renamed here, unlike in SolveLayoutRequest.
LayoutResult RunLayoutSearchWithClearance(std::span<const MoldRecord> molds,
                                          std::span<const std::int32_t> quantities, const ArmModel& arm,
                                          std::span<const ManualMove> manualMoves,
                                          const SolveOptions& options, const SearchSharing& sharing)
{
    try {
        // Copied only when a round mold needs it.
        std::vector<MoldRecord> normalized;
        if (std::any_of(molds.begin(), molds.end(),
                        [](const MoldRecord& m) { return m.round && m.length != m.width; })) {
            normalized.assign(molds.begin(), molds.end());
            for (MoldRecord& mold : normalized)
                NormalizeRoundFootprint(mold);
            // The span now points into the local vector, which is why that vector is declared
            // outside this block: it has to outlive the search.
            molds = normalized;
        }
        LayoutResult result = RunLayoutSearch(molds, quantities, arm, manualMoves, options, sharing);
        ApplyClearanceStats(result, options);
        return result;
    } catch (const std::bad_alloc&) {
        return MakeOutOfMemoryResult(options);
    } catch (const std::length_error&) {
        return MakeOutOfMemoryResult(options);
    }
}

LayoutResult RunLayoutSearchUnconstrainedWithClearance(std::span<const MoldRecord> molds,
                                                       std::span<const std::int32_t> quantities,
                                                       const ArmModel& arm, const SolveOptions& options,
                                                       const SearchSharing& sharing)
{
    return RunLayoutSearchWithClearance(molds, quantities, arm, {}, options, sharing);
}
