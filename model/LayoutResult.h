#pragma once
// The result of one solve (`LayoutResult`) with its status and issues, and the request
// interface's placements.

#include "model/Length.h"
#include "model/Records.h"
#include "model/SolverContext.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The request interface's placement, by catalog mold id.
struct RequestPlacement {
    std::int32_t moldId = 0;
    bool rotated = false;  // turned by 90 degrees
    SpiderSide side = SpiderSide::Lower;
    Length x = 0;
    Length y = 0;

    bool operator==(const RequestPlacement&) const = default;
};

// What a LayoutIssue is about. The integers are the ones the request interface hands out.
enum class LayoutIssueCode : std::int32_t {
    RotationEnvelope = 0,
    NoRoom = 1,
    InvalidInput = 2,
    ManualMoveFailed = 3,
    ArmLoad = 4,
};

// "rotation_envelope", "no_room", "invalid_input", "manual_move_failed", "arm_load"; "unknown" for a
// value outside the enum.
QString LayoutIssueCodeName(LayoutIssueCode code);
// The code of one of those names (exact case); none for any other text.
std::optional<LayoutIssueCode> LayoutIssueCodeFromName(const QString& name);

struct LayoutIssue {
    LayoutIssueCode code = LayoutIssueCode::RotationEnvelope;
    std::int32_t moldIndex = 0;  // -1 for none
    std::int32_t count = 0;

    bool operator==(const LayoutIssue&) const = default;
};

// Status of a solve (LayoutResult::resultCode). The integers are the ones the solver bench
// prints and compares; None is a result no solve has written yet.
enum class SolveStatus : std::int32_t {
    None = 0,
    AllPlaced = 1,
    Partial = 2,
    InvalidRequest = 3,
    Infeasible = 4,
    NothingRequested = 5,
    NoSpiderDiameter = 6,
    InvalidFootprint = 7,
    InvalidWeight = 8,
    ListLengthsDiffer = 9,
    Envelope = 10,
    NoRoom = 11,
    EnvelopeAndNoRoom = 12,
    ManualMoveFailed = 13,
    ArmLoad = 14,
};

// The name the state JSON writes: "feasible", "partial", "invalid_request", ...,
// "exceeds_weight_capacity"; "unknown" for None and for a value outside the enum.
QString SolveStatusName(SolveStatus status);
// The status of one of those names (exact case; "unknown" gives None); none for any other text.
std::optional<SolveStatus> SolveStatusFromName(const QString& name);

// The result of one solve, measured again whenever its layout changes.
struct LayoutResult {
    bool feasible = false;
    SolveStatus resultCode = SolveStatus::None;
    Length spiderRadius = 0;
    Length envelopeRadius = 0;
    Length centerDeadHeight = 0;
    std::int32_t requestedCount = 0;
    std::int32_t placedCount = 0;
    std::int32_t upperPlacedCount = 0;
    std::int32_t lowerPlacedCount = 0;
    Length offsetArmRiserHeight = 0;
    std::int32_t outsideEnvelopeCount = 0;
    double moldHalfDiagonal = 0.0;
    double usedArea = 0.0;
    double upperUsedArea = 0.0;
    double lowerUsedArea = 0.0;
    double spiderArea = 0.0;
    double spiderUtilization = 0.0;
    double secondMoment = 0.0;
    double centerOfGravityX = 0.0;
    double centerOfGravityY = 0.0;
    double planarOffset = 0.0;
    double axialOffset = 0.0;
    double centerOfGravity3dOffset = 0.0;
    double upperWeightKg = 0.0;
    double lowerWeightKg = 0.0;
    Length minAllowedClearance = 0;
    Length targetClearance = 0;
    Length solveClearance = 0;
    Length minimumActualGap = 0;
    Length worstTargetShortfall = 0;
    std::int32_t relaxedPairCount = 0;
    bool meetsMinimum = true;
    bool meetsTarget = true;
    std::vector<RequestPlacement> requestPlacements;
    std::int32_t beginMovedCount = 0;
    std::int32_t changedCount = 0;
    Length requestRiserHeight = 0;
    QString reason;
    QString strategy;
    QString searchModeName;
    std::vector<PlacedMold> singlePlacements;
    std::vector<PlacedMold> upperPlacements;
    std::vector<PlacedMold> lowerPlacements;
    std::vector<std::int32_t> unplacedMolds;
    QStringList notes;
    std::vector<LayoutIssue> issues;
    SearchStats searchStats;

    bool operator==(const LayoutResult&) const = default;
};

// Member-wise copy, assignment, move and reset of a result.
LayoutResult CloneLayoutResult(const LayoutResult& source);
void CopyLayoutResult(LayoutResult& target, const LayoutResult& source);
void MoveAssignLayoutResult(LayoutResult& target,
                            LayoutResult& source);  // source's lists and texts end empty
void DestroyLayoutResult(LayoutResult& result);  // back to the default state

// Placement-list rule: a result is dual-spider when its upper or lower list is not empty;
// then those two are the layout, otherwise the single list is.
bool IsDualSpiderResult(const LayoutResult& result);
const std::vector<PlacedMold>& UpperOrSinglePlacements(const LayoutResult& result);
const std::vector<PlacedMold>& LowerPlacements(
    const LayoutResult& result);  // a shared empty list when not dual
// UpperOrSinglePlacements for Upper, LowerPlacements for Lower.
const std::vector<PlacedMold>& SpiderPlacements(const LayoutResult& result, SpiderSide side);
std::int32_t CountPlacements(const LayoutResult& result);
