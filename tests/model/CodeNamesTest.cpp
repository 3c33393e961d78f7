/*
 * Fixes the number and the text of each code listed for solve status, layout issue and placement
 * check. Each table goes through a shared helper together with the function that names a code and
 * the one that reads a name back. The checks after it cover values outside the table, which are
 * named "unknown" instead of failing.
 */
#include "model/LayoutResult.h"
#include "model/PlacementRules.h"
#include "tests/common/EnumNames.h"
#include "tests/model/QtPrint.h"

#include <gtest/gtest.h>

using hvtest::EnumNameRow;

TEST(CodeNames, SolveStatus)
{
    // The texts do not follow the enumerator names, as AllPlaced is "feasible" and None is
    // "unknown", so renaming an enumerator must leave its text alone.
    const EnumNameRow<SolveStatus> rows[] = {
        {SolveStatus::None, 0, "unknown"},
        {SolveStatus::AllPlaced, 1, "feasible"},
        {SolveStatus::Partial, 2, "partial"},
        {SolveStatus::InvalidRequest, 3, "invalid_request"},
        {SolveStatus::Infeasible, 4, "infeasible"},
        {SolveStatus::NothingRequested, 5, "empty_request"},
        {SolveStatus::NoSpiderDiameter, 6, "missing_arm_geometry"},
        {SolveStatus::InvalidFootprint, 7, "invalid_mold_footprint"},
        {SolveStatus::InvalidWeight, 8, "missing_mold_weight"},
        {SolveStatus::ListLengthsDiffer, 9, "invalid_request_quantities"},
        {SolveStatus::Envelope, 10, "exceeds_envelope"},
        {SolveStatus::NoRoom, 11, "insufficient_spider_space"},
        {SolveStatus::EnvelopeAndNoRoom, 12, "mixed_envelope_and_space"},
        {SolveStatus::ManualMoveFailed, 13, "manual_constraints_unsatisfied"},
        {SolveStatus::ArmLoad, 14, "exceeds_weight_capacity"},
    };
    hvtest::ExpectNameTable<SolveStatus>(rows, SolveStatusName, SolveStatusFromName);
    // 15 is one past the last code. It shares its text with None, so "unknown" alone does not tell
    // the two apart.
    EXPECT_EQ(SolveStatusName(static_cast<SolveStatus>(15)), QStringLiteral("unknown"));
    // Reading is case-sensitive, and a text that matches no code gives an empty optional rather
    // than None.
    EXPECT_EQ(SolveStatusFromName(QStringLiteral("Feasible")), std::nullopt);
}

TEST(CodeNames, LayoutIssueCode)
{
    const EnumNameRow<LayoutIssueCode> rows[] = {
        {LayoutIssueCode::RotationEnvelope, 0, "rotation_envelope"},
        {LayoutIssueCode::NoRoom, 1, "no_room"},
        {LayoutIssueCode::InvalidInput, 2, "invalid_input"},
        {LayoutIssueCode::ManualMoveFailed, 3, "manual_move_failed"},
        {LayoutIssueCode::ArmLoad, 4, "arm_load"},
    };
    hvtest::ExpectNameTable<LayoutIssueCode>(rows, LayoutIssueCodeName, LayoutIssueCodeFromName);
    EXPECT_EQ(LayoutIssueCodeName(static_cast<LayoutIssueCode>(5)), QStringLiteral("unknown"));
}

TEST(CodeNames, PlacementCheck)
{
    const EnumNameRow<PlacementCheck> rows[] = {
        {PlacementCheck::Allowed, 0, "allowed"},
        {PlacementCheck::OutsideSpider, 1, "outside_spider"},
        {PlacementCheck::OutsideEnvelope, 2, "outside_envelope"},
        {PlacementCheck::InDeadZone, 3, "in_dead_zone"},
        {PlacementCheck::TooClose, 4, "too_close"},
    };
    hvtest::ExpectNameTable<PlacementCheck>(rows, PlacementCheckName, PlacementCheckFromName);
    // A negative value must be caught too, not only one past the end.
    EXPECT_EQ(PlacementCheckName(static_cast<PlacementCheck>(-1)), QStringLiteral("unknown"));
}
