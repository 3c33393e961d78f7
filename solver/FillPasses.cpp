/*
 * Places pending copies one after another, each at the position the candidate search rates best on
 * the current layout. One sweep serves two spiders and lets a score pick the side, the other
 * serves a single spider and compacts it afterwards. Both test the arm load before the costly
 * search and remember failed footprints, a memory that holds only until the next placement changes
 * a layout. Placed copies leave the pending list; the rest stay in order with their load flag
 * refreshed.
 */
#include "solver/FillPasses.h"

#include "solver/Candidates.h"
#include "solver/OrderingVariants.h"
#include "solver/Refinement.h"
#include "solver/SolverGeometry.h"

#include <cstddef>
#include <iterator>
#include <utility>

bool PlaceOnPreferredSpider(SpiderState& upper, SpiderState& lower, const PendingMold& entry,
                            std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                            SequenceVariant variant)
{
    PlacementCandidate onUpper;
    PlacementCandidate onLower;
    // Both spiders are searched before either is changed, because the side scores compare the two
    // layouts as they stand.
    const bool foundUpper = FindBestPlacement(onUpper, entry, upper.placements, entry.radiusLimit, variant);
    const bool foundLower = FindBestPlacement(onLower, entry, lower.placements, entry.radiusLimit, variant);
    if (!foundUpper && !foundLower)
        return false;
    SpiderSide to = foundUpper ? SpiderSide::Upper : SpiderSide::Lower;
    if (foundUpper && foundLower) {
        const double upperScore =
            SideChoiceScore(upper, lower, SpiderSide::Upper, entry, onUpper, molds, arm, spiderRadius);
        const double lowerScore =
            SideChoiceScore(upper, lower, SpiderSide::Lower, entry, onLower, molds, arm, spiderRadius);
        // A tie goes to the upper spider, so equal scores give the same choice on each run.
        to = upperScore >= lowerScore ? SpiderSide::Upper : SpiderSide::Lower;
    }
    if (to == SpiderSide::Upper)
        AddPlacement(upper, entry, onUpper);
    else
        AddPlacement(lower, entry, onLower);
    return true;
}

bool FillPassDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                  std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                  SequenceVariant variant)
{
    if (pending.empty())
        return false;
    ApplySequenceVariant(pending, variant);

    bool placed = false;
    FailedSearchMemo failed;  // since the last placement
    std::size_t i = 0;
    while (i < pending.size()) {
        PendingMold& entry = pending[i];
        if (IsEnvelopeBlocked(entry)) {
            ++i;
            continue;
        }
        // One arm carries both spiders, so their weights count together: with 40 kg above and 30
        // kg below, the entry is tested on top of 70 kg.
        if (!FitsArmLoad(arm, upper.totalWeightKg + lower.totalWeightKg, entry.weightKg)) {
            entry.loadBlocked = true;
            ++i;
            continue;
        }
        entry.loadBlocked = false;
        if (failed.Known(entry)) {
            ++i;
            continue;
        }

        if (!PlaceOnPreferredSpider(upper, lower, entry, molds, arm, spiderRadius, variant)) {
            failed.Add(entry);
            ++i;
            continue;
        }
        // Erasing moves the next entry to index i, so i stays put here; advancing it would skip
        // that entry. The reference `entry` no longer names the placed copy after this.
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        placed = true;
        // A new copy brings new positions beside it, so a footprint that failed before may now
        // find a place.
        failed.Clear();
    }
    return placed;
}

bool GreedyPassOffsetArm(SpiderState& spider, std::vector<PendingMold>& pending,
                         std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                         SequenceVariant variant, const SolveOptions& options)
{
    // Kept entries are compacted to the front in their order; the list is then cut to them.
    bool placed = false;
    FailedSearchMemo failed;  // since the last placement
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        PendingMold& entry = pending[i];
        bool keep = true;
        if (FitsArmLoad(arm, spider.totalWeightKg, entry.weightKg)) {
            entry.loadBlocked = false;
            PlacementCandidate candidate;
            if (!failed.Known(entry)
                && FindBestPlacement(candidate, entry, spider.placements, entry.radiusLimit, variant)) {
                AddPlacement(spider, entry, candidate);
                placed = true;
                keep = false;
                failed.Clear();
            } else {
                failed.Add(entry);
            }
        } else {
            entry.loadBlocked = true;
        }
        if (keep) {
            // Skips a move onto itself. With A, B, C pending and B placed, A stays at 0, C moves
            // from 2 to 1, and kept ends at 2.
            if (kept != i)
                pending[kept] = std::move(entry);
            ++kept;
        }
    }

    if (placed && (!options.feasibilityOnly || kept > 0))
        CompactSpider(spider, molds, arm, spiderRadius);
    pending.resize(kept);
    return placed;
}
