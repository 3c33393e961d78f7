#pragma once

#include "model/Length.h"
#include "model/Records.h"
#include "solver/SpiderState.h"

#include <cstdint>
#include <span>
#include <vector>

// Polishing passes over one spider's placement list: only x and y of entries change, never the
// number of copies. They work on the whole list, pinned copies included.
void RefineAngularSpread(std::vector<PlacedMold>& placements, std::span<const MoldRecord> molds, const ArmModel& arm,
                         Length spiderRadius);
void RefineBalance(std::vector<PlacedMold>& placements, std::span<const MoldRecord> molds, const ArmModel& arm,
                   Length spiderRadius);
void RefineSpacing(std::vector<PlacedMold>& placements, std::span<const MoldRecord> molds, const ArmModel& arm,
                   Length spiderRadius);

// IsCandidateValid in its placement form (the copy at skippedIndex tried at a new position). When
// the running search collects statistics it is that test, counted; otherwise pairs clearly apart are
// settled by an exact integer test first, and the placement named by conflictHint (the one that
// blocked the caller's previous trial, updated here) is tested first. The answer is the same.
bool IsMovedPlacementValid(const PlacedMold& trial, std::span<const PlacedMold> placements, Length radiusLimit,
                           std::int32_t skippedIndex, std::int32_t* conflictHint = nullptr);

// Spread, balance, spacing, balance on the single spider of an offset arm.
void CompactSpider(SpiderState& spider, std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius);
// The same on both spiders of a straight arm, then up to 16 rebalance nudges of the pair.
void CompactSpiderPair(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds, const ArmModel& arm,
                       Length spiderRadius);
