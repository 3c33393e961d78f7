#pragma once

#include "model/Length.h"
#include "model/Records.h"
#include "solver/SpiderState.h"

#include <cstdint>
#include <span>
#include <vector>

// Polishing passes over one spider's placement list: only x and y of entries change, never the
// number of copies. They work on the whole list, pinned copies included.
void RefineAngularSpread(std::vector<PlacedMold>& placements, std::span<const MoldRecord> molds,
                         const ArmModel& arm, Length spiderRadius);
void RefineBalance(std::vector<PlacedMold>& placements, std::span<const MoldRecord> molds,
                   const ArmModel& arm, Length spiderRadius);
void RefineSpacing(std::vector<PlacedMold>& placements, std::span<const MoldRecord> molds,
                   const ArmModel& arm, Length spiderRadius);

// IsCandidateValid in its placement form (the copy at skippedIndex tried at a new position). When
// the running search collects statistics it is that test, counted. Otherwise it takes shortcuts
// with the same answer: pairs clearly apart or clearly overlapping are settled in whole
// micrometres, the placement named by conflictHint (the one that blocked the caller's previous
// trial, updated here) is tested first, and with withinRayReach the radius test is skipped: the
// trial lies on a ray at a distance above 0 and no farther than MaxRadialDistance found for the
// same direction, footprint and limit, and the fit only grows tighter outwards along a ray.
bool IsMovedPlacementValid(const PlacedMold& trial, std::span<const PlacedMold> placements,
                           Length radiusLimit, std::int32_t skippedIndex,
                           std::int32_t* conflictHint = nullptr, bool withinRayReach = false);

// Placement lists compacted during one search on one arm copy, with what compacting made of
// them. Compacting reads nothing but the list, the molds, the arm and the clearance, so a list
// met again (another attempt often reaches the same state) takes the remembered outcome.
class CompactMemo {
public:
    // The outcome for this list, or null when it was not compacted yet.
    const std::vector<PlacedMold>* Find(const std::vector<PlacedMold>& placements) const;
    void Add(const std::vector<PlacedMold>& placements, const std::vector<PlacedMold>& outcome);

private:
    struct Entry {
        std::uint64_t hash;
        std::vector<PlacedMold> placements;
        std::vector<PlacedMold> outcome;
    };
    std::vector<Entry> entries_;
};

// Makes memo the memo of CompactSpider on this thread until the scope ends (null: none). Only
// for a search on one set of molds, one arm copy and one clearance, and only when nothing is counted.
class CompactMemoScope {
public:
    explicit CompactMemoScope(CompactMemo* memo);
    ~CompactMemoScope();
    CompactMemoScope(const CompactMemoScope&) = delete;
    CompactMemoScope& operator=(const CompactMemoScope&) = delete;

private:
    CompactMemo* previous_;
};

// Spread, balance, spacing, balance on the single spider of an offset arm.
void CompactSpider(SpiderState& spider, std::span<const MoldRecord> molds, const ArmModel& arm,
                   Length spiderRadius);
// The same on both spiders of a straight arm, then up to 16 rebalance nudges of the pair.
void CompactSpiderPair(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                       const ArmModel& arm, Length spiderRadius);
