#pragma once

#include "model/Length.h"
#include "model/Records.h"
#include "solver/SpiderState.h"

#include <span>

// Moves the one unpinned copy of a straight arm's pair whose small shift (a few degrees off
// four base directions, a shifted distance, optionally turned) lowers the pair's balance score
// by more than 0.2 the most. True when a copy was moved; totals and pinned counts never change.
bool RebalanceNudge(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds, const ArmModel& arm,
                    Length spiderRadius);
