#include "model/PlacementRules.h"

// Placeholder bodies; the rules follow.

PlacedMold MakeRotatedPlacement(const PlacedMold& placement)
{
    PlacedMold rotated = placement;
    rotated.width = placement.depth;
    rotated.depth = placement.width;
    rotated.rotated = !placement.rotated;
    return rotated;
}

bool FootprintWithinRadius(const PlacedMold&, Length) { return false; }
std::int64_t FootprintGap(const PlacedMold&, const PlacedMold&) { return 0; }
bool FitsRotationEnvelope(const PlacedMold&, bool, double, double, const ArmModel&, double) { return true; }
bool IntrudesCentreDeadZone(const PlacedMold&, bool, double, std::span<const MoldRecord>) { return false; }
std::int32_t CheckPlacement(const LayoutResult&, std::span<const MoldRecord>, const ArmModel&, bool, std::int32_t,
                            const PlacedMold&, Length)
{
    return 0;
}
bool IsPlacementAllowed(const LayoutResult& result, std::span<const MoldRecord> molds, const ArmModel& arm, bool upper,
                        std::int32_t skipIndex, const PlacedMold& candidate, Length clearance)
{
    return CheckPlacement(result, molds, arm, upper, skipIndex, candidate, clearance) == kPlacementAllowed;
}
PlacedMold CheckMovedPlacement(const LayoutResult&, std::span<const MoldRecord>, const ArmModel&, bool, std::int32_t,
                               Length, Length, Length)
{
    return PlacedMold{};
}
bool BuildSideChangeMoves(const LayoutResult&, bool, std::int32_t, bool, std::vector<ManualMove>& moves)
{
    moves.clear();
    return false;
}
bool BuildTargetPositionMoves(const LayoutResult&, bool, std::int32_t, const PlacedMold&, std::vector<ManualMove>& moves)
{
    moves.clear();
    return false;
}
