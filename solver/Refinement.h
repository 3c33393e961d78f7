#pragma once
// Polishing passes that move placed copies without changing their number (spread, balance,
// spacing, compaction). The validity test of a moved copy they share is in MovedPlacement.h.

#include "model/Length.h"
#include "model/Records.h"
#include "solver/MovedPlacement.h"
#include "solver/SpiderState.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Polishing passes over one spider's placement list: only x and y of entries change, never the
// number of copies. They work on the whole list, pinned copies included, except the entries named
// in held (copies fixed at an exact position), which stay where they are.
void RefineAngularSpread(std::vector<PlacedMold>& placements, std::span<const MoldRecord> molds,
                         const ArmModel& arm, Length spiderRadius, std::span<const std::int32_t> held = {});
void RefineBalance(std::vector<PlacedMold>& placements, std::span<const MoldRecord> molds,
                   const ArmModel& arm, Length spiderRadius, std::span<const std::int32_t> held = {});
void RefineSpacing(std::vector<PlacedMold>& placements, std::span<const MoldRecord> molds,
                   const ArmModel& arm, Length spiderRadius, std::span<const std::int32_t> held = {});

// Spread, balance, spacing, balance on the single spider of an offset arm. Inside a search memo
// (SearchMemo.h), a list compacted before takes the remembered outcome.
void CompactSpider(SpiderState& spider, std::span<const MoldRecord> molds, const ArmModel& arm,
                   Length spiderRadius);
// The same on both spiders of a straight arm, then up to 16 rebalance nudges of the pair; inside
// a search memo, a pair compacted before takes the remembered outcome.
void CompactSpiderPair(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                       const ArmModel& arm, Length spiderRadius);
