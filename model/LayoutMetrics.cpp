#include "model/LayoutMetrics.h"

// Placeholder bodies; the metrics follow.

void RebuildAllPlacementList(LayoutResult&) {}
void CollectPlacedMoldIndices(const LayoutResult&, std::span<std::int32_t>) {}
void CountPlacedCopiesPerMold(const LayoutResult& result, std::span<std::int32_t> counts)
{
    CollectPlacedMoldIndices(result, counts);
}
Length SmallestPlacementGap(const LayoutResult&, Length defaultGap) { return defaultGap; }
void UpdateClearanceStats(LayoutResult&, Length, Length, Length) {}
void MeasureLayoutResult(LayoutResult&, std::span<const MoldRecord>, const ArmModel*) {}
double SuggestedBalanceWeight(const LayoutResult&, bool& upperSide)
{
    upperSide = false;
    return 0.0;
}
