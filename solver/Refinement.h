#pragma once

#include "model/Length.h"
#include "model/Records.h"
#include "solver/SpiderState.h"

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

// Spread, balance, spacing, balance on the single spider of an offset arm.
void CompactSpider(SpiderState& spider, std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius);
// The same on both spiders of a straight arm, then up to 16 rebalance nudges of the pair.
void CompactSpiderPair(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds, const ArmModel& arm,
                       Length spiderRadius);
