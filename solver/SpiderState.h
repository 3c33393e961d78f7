#pragma once
// The working state of the spiders during an attempt, and the balance figures of a pair.

#include "model/Length.h"
#include "model/Records.h"
#include "solver/PendingMolds.h"
#include "solver/SolverGeometry.h"

#include <cstdint>
#include <span>
#include <vector>

// The working state of one spider during a solve attempt.
struct SpiderState {
    std::vector<PlacedMold> placements;  // pinned ones first
    double totalWeightKg = 0.0;
    std::int32_t pinnedCount = 0;
    // Indices of the pinned placements that a manual move fixed at an exact position: no pass
    // moves them, or a turned or dragged copy would not stay where the user put it.
    std::vector<std::int32_t> fixedIndices;

    bool operator==(const SpiderState&) const = default;
};

// Balance figures of an upper/lower pair.
struct BalanceMetrics {
    double centerOfGravityX = 0.0;
    double centerOfGravityY = 0.0;
    double planarOffset = 0.0;
    double axialOffset = 0.0;
    double centerOfGravity3dOffset = 0.0;
    double crowding = 0.0;
    double balanceWeightKg = 0.0;
    double weightDifferenceKg = 0.0;
    std::int32_t countDifference = 0;

    bool operator==(const BalanceMetrics&) const = default;
};

// weightKg x heightReach (kg mm).
double WeightMoment(const PendingMold& entry);
// radiusLimit / 1000 - radiusRequirement (mm).
double RadialSlack(const PendingMold& entry);

// Pending entry of a copy that is already placed (copySeq 0).
PendingMold MakePendingMold(std::int32_t moldIndex, std::span<const MoldRecord> molds, const ArmModel& arm,
                            Length spiderRadius);

void AddPlacement(SpiderState& state, const PendingMold& entry, const PlacementCandidate& candidate);
void AddPinnedPlacement(SpiderState& state, const PendingMold& entry, const PlacementCandidate& candidate);
// A pinned placement that also stays exactly where it is.
void AddFixedPlacement(SpiderState& state, const PendingMold& entry, const PlacementCandidate& candidate);
// An index outside the list changes nothing.
void RemovePlacement(SpiderState& state, std::int32_t index, const PendingMold& entry);

BalanceMetrics ComputeBalanceMetrics(const SpiderState& upper, const SpiderState& lower,
                                     std::span<const MoldRecord> molds, const ArmModel& arm,
                                     Length spiderRadius);
// CrowdingSum of each spider's list.
struct SpiderCrowding {
    double upper = 0.0;
    double lower = 0.0;
};
// The same with the crowding sums of the two lists already worked out.
BalanceMetrics ComputeBalanceMetrics(const SpiderState& upper, const SpiderState& lower,
                                     std::span<const MoldRecord> molds, const ArmModel& arm,
                                     Length spiderRadius, const SpiderCrowding& crowding);
// The weighted sum of the metrics that the passes minimise (also used on metrics computed elsewhere).
double BalanceScoreOfMetrics(const BalanceMetrics& metrics);
double BalanceScore(const SpiderState& upper, const SpiderState& lower, std::span<const MoldRecord> molds,
                    const ArmModel& arm, Length spiderRadius);
// Higher is better; ties go to the upper spider at the caller.
double SideChoiceScore(const SpiderState& upper, const SpiderState& lower, SpiderSide to,
                       const PendingMold& entry, const PlacementCandidate& candidate,
                       std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius);
