#pragma once

#include "model/Length.h"
#include "model/Records.h"
#include "solver/SpiderState.h"

#include <array>
#include <span>
#include <vector>

// Moves the one unpinned copy of a straight arm's pair whose small shift (a few degrees off
// four base directions, a shifted distance, optionally turned a quarter; a round footprint is
// never turned) lowers the pair's balance score by more than 0.2 the most. True when a copy was
// moved; totals and pinned counts never change.
bool RebalanceNudge(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                    const ArmModel& arm, Length spiderRadius);

// What consecutive nudges of one pair can reuse: the ray distances of the copies that did not
// move since the previous call. Purely a saving; results are the same without it.
class NudgeMemory {
public:
    struct Rays {
        bool known = false;
        PlacedMold placement;
        Length limit = 0;
        std::array<double, 22> cosSin{};  // cosine and sine of each of the 11 directions
        std::array<Length, 22> distances{};  // each direction, plain and turned footprint
    };
    std::vector<Rays> upper;
    std::vector<Rays> lower;
};

bool RebalanceNudge(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                    const ArmModel& arm, Length spiderRadius, NudgeMemory& memory);
