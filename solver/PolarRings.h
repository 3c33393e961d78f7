#pragma once
// Polar rings: groups of identical copies placed evenly around the spider centre.

#include "model/Records.h"
#include "solver/PendingMolds.h"
#include "solver/SpiderState.h"

#include <cstdint>
#include <vector>

// Places groups of at least three identical pending copies as evenly spaced rings around the
// spider centre; copies in no ring stay pending. True when at least one ring was placed.
bool PlacePolarRingsDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                         const ArmModel& arm);
bool PlacePolarRingsOffsetArm(SpiderState& spider, std::vector<PendingMold>& pending, const ArmModel& arm);

// One ring of at most maxCount (and at least 3) copies identical to templateEntry on the spider;
// currentLoadKg is the arm load the ring's weight adds to.
bool BuildPolarRing(SpiderState& spider, std::vector<PendingMold>& pending, const PendingMold& templateEntry,
                    std::int32_t maxCount, const ArmModel& arm, double currentLoadKg);

// Equal length, width, height, radius limit and round flag, weights within scoring::kWeightToleranceKg.
bool ArePolarRingIdentical(const PendingMold& a, const PendingMold& b);
