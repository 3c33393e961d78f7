#pragma once
// The swap pass: moves and exchanges of copies between a straight arm's spiders for balance.

#include "model/Length.h"
#include "model/Records.h"
#include "solver/SpiderState.h"

#include <span>

// Applies the one move of a copy to the other spider, or exchange of an upper and a lower
// copy, that lowers the pair's balance score the most (each retained trial by more than 0.5).
// Pinned copies never move. True when a change was applied.
bool SwapImproveDual(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                     const ArmModel& arm, Length spiderRadius);
