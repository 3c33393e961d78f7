/*
 * Translates issue codes and statuses to their texts and back through one table each, hands whole
 * results over, and picks the placement lists that make up a layout. The readers of placements all
 * rest on IsDualSpiderResult, so they agree on whether the single list counts.
 */
#include "model/LayoutResult.h"

#include "model/NameTable.h"

#include <utility>

namespace {

constexpr EnumNameTable<LayoutIssueCode, 5> kIssueCodeNames{{
    {LayoutIssueCode::RotationEnvelope, "rotation_envelope"},
    {LayoutIssueCode::NoRoom, "no_room"},
    {LayoutIssueCode::InvalidInput, "invalid_input"},
    {LayoutIssueCode::ManualMoveFailed, "manual_move_failed"},
    {LayoutIssueCode::ArmLoad, "arm_load"},
}};

// The texts differ from the enumerators (AllPlaced is "feasible"), and reading matches on them, so
// a reworded text no longer reads back from older data. None has its own row, which lets "unknown"
// be read again.
constexpr EnumNameTable<SolveStatus, 15> kSolveStatusNames{{
    {SolveStatus::None, "unknown"},
    {SolveStatus::AllPlaced, "feasible"},
    {SolveStatus::Partial, "partial"},
    {SolveStatus::InvalidRequest, "invalid_request"},
    {SolveStatus::Infeasible, "infeasible"},
    {SolveStatus::NothingRequested, "empty_request"},
    {SolveStatus::NoSpiderDiameter, "missing_arm_geometry"},
    {SolveStatus::InvalidFootprint, "invalid_mold_footprint"},
    {SolveStatus::InvalidWeight, "missing_mold_weight"},
    {SolveStatus::ListLengthsDiffer, "invalid_request_quantities"},
    {SolveStatus::Envelope, "exceeds_envelope"},
    {SolveStatus::NoRoom, "insufficient_spider_space"},
    {SolveStatus::EnvelopeAndNoRoom, "mixed_envelope_and_space"},
    {SolveStatus::ManualMoveFailed, "manual_constraints_unsatisfied"},
    {SolveStatus::ArmLoad, "exceeds_weight_capacity"},
}};

}  // namespace

QString LayoutIssueCodeName(LayoutIssueCode code)
{
    // Here "unknown" is only the fallback and has no row, so it does not read back as a code.
    return NameInTable(kIssueCodeNames, code, "unknown");
}

std::optional<LayoutIssueCode> LayoutIssueCodeFromName(const QString& name)
{
    return ValueInTable(kIssueCodeNames, name);
}

QString SolveStatusName(SolveStatus status)
{
    return NameInTable(kSolveStatusNames, status, "unknown");
}

std::optional<SolveStatus> SolveStatusFromName(const QString& name)
{
    return ValueInTable(kSolveStatusNames, name);
}

LayoutResult CloneLayoutResult(const LayoutResult& source)
{
    return source;
}

void CopyLayoutResult(LayoutResult& target, const LayoutResult& source)
{
    if (&target != &source)
        target = source;
}

void MoveAssignLayoutResult(LayoutResult& target, LayoutResult& source)
{
    // Without this return, a self-move would reach the clears below and empty the target.
    if (&target == &source)
        return;
    // Plain numbers are only copied by the move: source keeps its placedCount, for instance,
    // although its lists end empty.
    target = std::move(source);
    // A moved-from container is only "valid but unspecified": make the emptiness explicit.
    source.requestPlacements.clear();
    source.reason.clear();
    source.strategy.clear();
    source.searchModeName.clear();
    source.singlePlacements.clear();
    source.upperPlacements.clear();
    source.lowerPlacements.clear();
    source.unplacedMolds.clear();
    source.notes.clear();
    source.issues.clear();
}

void DestroyLayoutResult(LayoutResult& result)
{
    result = LayoutResult();
}

bool IsDualSpiderResult(const LayoutResult& result)
{
    return !result.upperPlacements.empty() || !result.lowerPlacements.empty();
}

const std::vector<PlacedMold>& UpperOrSinglePlacements(const LayoutResult& result)
{
    // With only lower copies this is the empty upper list, even if the single list is filled.
    return IsDualSpiderResult(result) ? result.upperPlacements : result.singlePlacements;
}

const std::vector<PlacedMold>& LowerPlacements(const LayoutResult& result)
{
    // Static because a reference to it is returned and must outlive the call.
    static const std::vector<PlacedMold> kEmpty;
    return IsDualSpiderResult(result) ? result.lowerPlacements : kEmpty;
}

const std::vector<PlacedMold>& SpiderPlacements(const LayoutResult& result, SpiderSide side)
{
    return side == SpiderSide::Upper ? UpperOrSinglePlacements(result) : LowerPlacements(result);
}

std::int32_t CountPlacements(const LayoutResult& result)
{
    // A dual result may also hold both sides joined in the single list: with 3 upper, 2 lower and
    // 5 single entries this gives 5, not 10.
    return static_cast<std::int32_t>(UpperOrSinglePlacements(result).size() + LowerPlacements(result).size());
}
