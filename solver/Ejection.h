#pragma once
// The ejection pass: make room for a pending copy by moving one placed copy elsewhere.

#include "model/Length.h"
#include "model/Records.h"
#include "model/SolverContext.h"
#include "solver/OrderingVariants.h"
#include "solver/PendingMolds.h"
#include "solver/SpiderState.h"

#include <cstdint>
#include <span>
#include <vector>

// Takes one unpinned copy off the spider, places a pending copy in the freed layout and puts the
// ejected copy back elsewhere on the same spider. True when that succeeded once (the spider then
// holds one copy more and the pending copy left the list). On failure the spider is unchanged;
// the pending list may be reordered and its loadBlocked flags updated. deadline may be null.
bool EjectionImprove(SpiderState& spider, std::vector<PendingMold>& pending,
                     std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                     double otherLoadKg, SequenceVariant variant, std::int32_t maxTries,
                     const SearchDeadline* deadline);

// The upper spider first, then the lower one, each with the full budget. On failure nothing
// changes, not even the pending list's order or flags.
bool EjectionImproveDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                         std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                         SequenceVariant variant, std::int32_t maxTries, const SearchDeadline* deadline);

inline bool EjectionImprove(SpiderState& spider, std::vector<PendingMold>& pending,
                            std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                            double otherLoadKg, SequenceVariant variant, std::int32_t maxTries,
                            const SearchDeadline& deadline)
{
    return EjectionImprove(spider, pending, molds, arm, spiderRadius, otherLoadKg, variant, maxTries,
                           &deadline);
}

inline bool EjectionImproveDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                                std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                                SequenceVariant variant, std::int32_t maxTries,
                                const SearchDeadline& deadline)
{
    return EjectionImproveDual(upper, lower, pending, molds, arm, spiderRadius, variant, maxTries, &deadline);
}
