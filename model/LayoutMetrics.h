#pragma once
// The figures of a layout: placed counts, gaps, clearance statistics, areas, weights and balance.

#include "model/LayoutResult.h"
#include "model/Length.h"
#include "model/Records.h"

#include <cstdint>
#include <span>

// Upper gets the single list when both are empty; single becomes upper followed by lower.
void RebuildAllPlacementList(LayoutResult& result);

// counts[moldIndex] += 1 per placed copy; indexes outside counts are skipped.
void CollectPlacedMoldIndices(const LayoutResult& result, std::span<std::int32_t> counts);
void CountPlacedCopiesPerMold(const LayoutResult& result, std::span<std::int32_t> counts);

// Smallest FootprintGap between two copies of the same spider; defaultGap when no pair exists.
Length SmallestPlacementGap(const LayoutResult& result, Length defaultGap);

void UpdateClearanceStats(LayoutResult& result, Length clearanceMin, Length clearanceTarget,
                          Length solveClearance);

// Radii, counts, areas, weights, centre of gravity and outsideEnvelopeCount; arm may be null.
void MeasureLayoutResult(LayoutResult& result, std::span<const MoldRecord> molds, const ArmModel* arm);

// Balance weight in kg; side tells the spider it goes on.
double SuggestedBalanceWeight(const LayoutResult& result, SpiderSide& side);
