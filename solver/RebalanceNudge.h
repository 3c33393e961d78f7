#pragma once
// The balance nudge: small shifts of one copy of a straight arm that balance its two spiders.

#include "model/Length.h"
#include "model/Records.h"
#include "solver/SpiderState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Moves the one unpinned copy of a straight arm's pair whose small shift (a few degrees off
// four base directions, a shifted distance, optionally turned a quarter; a round footprint is
// never turned) lowers the pair's balance score by more than 0.2 the most. True when a copy was
// moved; totals and pinned counts never change.
bool RebalanceNudge(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                    const ArmModel& arm, Length spiderRadius);

// What consecutive nudges of one pair (the same molds, arm and clearance) can reuse: the ray
// distances of the copies that did not move since the previous call, and which trials along them
// were valid or blocked by which copy. Purely a saving; results are the same without it.
class NudgeMemory {
public:
    static constexpr std::size_t kTrials = 22 * 12;  // each ray, footprint and radial shift

    struct Rays {
        bool known = false;
        PlacedMold placement;
        Length limit = 0;
        std::array<double, 22> cosSin{};  // cosine and sine of each of the 11 directions
        std::array<Length, 22>
            distances{};  // each direction, plain and turned footprint; kNotYet until asked
        // Per trial: kUnknown, kValid or the index of the copy blocking it; and the spider's
        // version when that was found.
        std::array<std::int32_t, kTrials> outcome{};
        std::array<std::int32_t, kTrials> foundAt{};
    };
    static constexpr Length kNotYet = -1;  // never a distance
    static constexpr std::int32_t kUnknown = -2;
    static constexpr std::int32_t kValid = -1;

    struct Spider {
        std::vector<Rays> rays;
        std::vector<PlacedMold> seen;  // the list as of the last call
        std::vector<std::int32_t> movedAt;  // per copy, the version in which it last moved
        std::int32_t version = 0;  // counts the calls that found a copy moved
        std::int32_t lastMove = 0;  // the version of the latest move of any copy
        // The spider's crowding sum and its pair terms (row-major, upper triangle), while no copy
        // has moved since they were worked out.
        bool crowdingKnown = false;
        double crowding = 0.0;
        bool termsKnown = false;
        std::vector<double> terms;
    };
    Spider upper;
    Spider lower;
};

bool RebalanceNudge(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                    const ArmModel& arm, Length spiderRadius, NudgeMemory& memory);
