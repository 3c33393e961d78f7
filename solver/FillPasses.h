#pragma once
// The fill and greedy passes that place pending copies one after another on the spiders.

#include "model/Length.h"
#include "model/Records.h"
#include "model/SolveOptions.h"
#include "solver/OrderingVariants.h"
#include "solver/PendingMolds.h"
#include "solver/SpiderState.h"

#include <cstdint>
#include <span>
#include <vector>

// Places `entry` on whichever spider has room for it, the side choice deciding when both have;
// false, nothing placed, when neither has.
bool PlaceOnPreferredSpider(SpiderState& upper, SpiderState& lower, const PendingMold& entry,
                            std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                            SequenceVariant variant);

// One sweep over the pending list of a straight arm: each copy goes to the spider the side
// choice prefers. Placed copies leave the list; true when anything was placed.
bool FillPassDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                  std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                  SequenceVariant variant);

// One sweep over the pending list of an offset arm's single spider, in the list's order,
// followed by a compaction when it placed something (and, for a feasibility-only solve,
// copies are still pending).
bool GreedyPassOffsetArm(SpiderState& spider, std::vector<PendingMold>& pending,
                         std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius,
                         SequenceVariant variant, const SolveOptions& options);
