#pragma once
// The rules a placement must keep (spider rim, rotation envelope, centre dead zone) and the
// manual moves an edit hands to the solver.

#include "model/ArmGeometry.h"
#include "model/FootprintPair.h"
#include "model/LayoutResult.h"
#include "model/Length.h"
#include "model/Records.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What a manual move fixes. The solver pins only FixedPosition; the other two leave the position
// to it. KeepOnSpiderByDefault is what a move holds when its builder names no kind.
enum class ManualMoveKind : std::int32_t {
    KeepOnSpiderByDefault = 0,
    KeepOnSpider = 1,
    FixedPosition = 2,
};

// One constraint of a manual edit, handed to the solver.
struct ManualMove {
    std::int32_t moldIndex = 0;
    std::int32_t reserved = -1;
    bool rotated = false;  // turned by 90 degrees
    SpiderSide side = SpiderSide::Lower;
    Length x = 0;
    Length y = 0;
    ManualMoveKind kind = ManualMoveKind::KeepOnSpiderByDefault;  // (x, y) binds only when FixedPosition

    bool operator==(const ManualMove&) const = default;
};

// What CheckPlacement found, the first failing test in this order.
enum class PlacementCheck : std::int32_t {
    Allowed = 0,
    OutsideSpider = 1,
    OutsideEnvelope = 2,
    InDeadZone = 3,
    TooClose = 4,
};

// "allowed", "outside_spider", "outside_envelope", "in_dead_zone", "too_close"; "unknown" for a
// value outside the enum.
QString PlacementCheckName(PlacementCheck check);
// The check of one of those names (exact case); none for any other text.
std::optional<PlacementCheck> PlacementCheckFromName(const QString& name);

PlacedMold MakeRotatedPlacement(const PlacedMold& placement);

// A radius of 0 or less admits no footprint.
bool FootprintWithinRadius(const PlacedMold& placement, Length radius);
bool FitsRotationEnvelope(const PlacedMold& placement, SpiderSide side, double zLowMm, double zHighMm,
                          const ArmModel& arm, double envelopeRadiusMm);
bool IntrudesCentreDeadZone(const PlacedMold& placement, SpiderSide side, double spacingMm,
                            std::span<const MoldRecord> molds);

PlacementCheck CheckPlacement(const LayoutResult& result, std::span<const MoldRecord> molds,
                              const ArmModel& arm, SpiderSide side, std::int32_t skipIndex,
                              const PlacedMold& candidate, Length clearance);
bool IsPlacementAllowed(const LayoutResult& result, std::span<const MoldRecord> molds, const ArmModel& arm,
                        SpiderSide side, std::int32_t skipIndex, const PlacedMold& candidate,
                        Length clearance);

// The copy at index moved as far toward (targetX, targetY) as the rules allow. An index
// outside the chosen list gives a copy of no mold (moldIndex -1) and all sizes 0.
PlacedMold CheckMovedPlacement(const LayoutResult& result, std::span<const MoldRecord> molds,
                               const ArmModel& arm, SpiderSide side, std::int32_t index, Length targetX,
                               Length targetY, Length clearance);

// Both clear moves first; an index outside the chosen list builds no moves and returns false.
bool BuildSideChangeMoves(const LayoutResult& result, SpiderSide from, std::int32_t index, SpiderSide to,
                          std::vector<ManualMove>& moves);
bool BuildTargetPositionMoves(const LayoutResult& result, SpiderSide side, std::int32_t index,
                              const PlacedMold& target, std::vector<ManualMove>& moves);
// Every copy of the result fixed where it stands, the upper (or single) list first.
std::vector<ManualMove> BuildFixedMoves(const LayoutResult& result);
