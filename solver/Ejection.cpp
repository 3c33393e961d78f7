#include "solver/Ejection.h"

#include "model/StableSort.h"
#include "solver/Candidates.h"
#include "solver/OrderingVariants.h"
#include "solver/SearchWithoutOne.h"
#include "solver/SolverGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

namespace {

struct EjectionSlot {
    std::int32_t index = 0;
    double distance = 0.0;  // mm from the spider centre
    PendingMold entry;  // the placed copy's own pending entry
};

bool IsLeftOut(const PendingMold& entry)
{
    return entry.radiusLimit <= 0 || entry.length <= 0 || entry.width <= 0;
}

// Nearest to the centre first, then larger area, then list position; the first two keys are
// equal within 1e-4, which is no strict weak order, hence the stable merge sort.
bool EjectsBefore(const EjectionSlot& a, const EjectionSlot& b)
{
    if (std::fabs(a.distance - b.distance) > 1e-4)
        return a.distance < b.distance;
    if (std::fabs(a.entry.area - b.entry.area) > 1e-4)
        return a.entry.area > b.entry.area;
    return false;
}

}  // namespace

bool EjectionImprove(SpiderState& spider, std::vector<PendingMold>& pending,
                     std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                     double otherLoadKg, SequenceVariant variant, std::int32_t maxTries,
                     const SearchDeadline* deadline)
{
    const std::size_t first = static_cast<std::size_t>(std::max<std::int32_t>(spider.pinnedCount, 0));
    if (pending.empty() || spider.placements.size() <= first)
        return false;

    ApplySequenceVariant(pending, variant);

    std::vector<EjectionSlot> ejectionOrder;
    ejectionOrder.reserve(spider.placements.size() - first);
    for (std::size_t i = first; i < spider.placements.size(); ++i) {
        const PlacedMold& p = spider.placements[i];
        ejectionOrder.push_back({static_cast<std::int32_t>(i), CentreDistanceMm(p),
                                 MakePendingMold(p.moldIndex, molds, arm, spiderRadius)});
    }
    StableMergeSort(ejectionOrder, EjectsBefore);

    SpiderState trial;
    trial.placements.reserve(spider.placements.size() + 1);
    std::int32_t tries = 0;
    // Entries that failed at every slot: the spider is unchanged until a success ends the call,
    // so an entry of the same footprint fails at every slot again and only counts its tries.
    FailedSearchMemo failed;
    for (std::size_t k = 0; k < pending.size(); ++k) {
        PendingMold& entry = pending[k];
        if (IsEnvelopeBlocked(entry))
            continue;
        if (!FitsArmLoad(arm, spider.totalWeightKg + otherLoadKg, entry.weightKg)) {
            entry.loadBlocked = true;
            continue;
        }
        entry.loadBlocked = false;
        const bool knownToFail = failed.Known(entry);
        SearchesWithoutOne withoutSlot(entry, spider.placements, entry.radiusLimit, variant);

        for (const EjectionSlot& slot : ejectionOrder) {
            if (IsDeadlinePassed(deadline) || tries >= maxTries)
                return false;
            const PendingMold& ejected = slot.entry;
            if (knownToFail || IsLeftOut(ejected)) {
                ++tries;
                continue;
            }
            trial = spider;
            RemovePlacement(trial, slot.index, ejected);
            PlacementCandidate position;
            if (!withoutSlot.Find(position, slot.index, trial.placements)) {
                ++tries;
                continue;
            }
            AddPlacement(trial, entry, position);
            PlacementCandidate replacement;
            if (!FindBestPlacement(replacement, ejected, trial.placements, ejected.radiusLimit, variant)) {
                ++tries;
                continue;
            }
            AddPlacement(trial, ejected, replacement);
            spider = std::move(trial);
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(k));
            return true;
        }
        failed.Add(entry);
    }
    return false;
}

bool EjectionImproveDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                         std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                         SequenceVariant variant, std::int32_t maxTries, const SearchDeadline* deadline)
{
    // A failed call leaves its spider unchanged, so only the pending list needs a working copy.
    std::vector<PendingMold> work = pending;
    if (EjectionImprove(upper, work, molds, arm, spiderRadius, lower.totalWeightKg, variant, maxTries,
                        deadline)) {
        pending = std::move(work);
        return true;
    }
    work = pending;
    if (EjectionImprove(lower, work, molds, arm, spiderRadius, upper.totalWeightKg, variant, maxTries,
                        deadline)) {
        pending = std::move(work);
        return true;
    }
    return false;
}
