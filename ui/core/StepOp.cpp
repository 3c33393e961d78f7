/*
 * Maps step operations to the names in step records and back, with both lookups reading the same
 * table.
 */
#include "ui/core/StepOp.h"

#include "model/NameTable.h"

namespace {

// The 29 is the number of StepOp values, each with one row. A new operation needs its enumerator,
// a row here and a higher count. Renaming a string changes what is written and also stops older
// records with the former name from being recognised.
constexpr EnumNameTable<StepOp, 29> kStepOpNames{{
    {StepOp::NewLayout, "NewLayout"},
    {StepOp::OpenLayout, "OpenLayout"},
    {StepOp::SaveLayout, "SaveLayout"},
    {StepOp::CloseLayout, "CloseLayout"},
    {StepOp::SetQty, "SetQty"},
    {StepOp::SelectArm, "SelectArm"},
    {StepOp::SetMoldSpec, "SetMoldSpec"},
    {StepOp::SetMoldColor, "SetMoldColor"},
    {StepOp::SetClearanceChoice, "SetClearanceChoice"},
    {StepOp::AssertLayout, "AssertLayout"},
    {StepOp::MoveRect, "MoveRect"},
    {StepOp::MoveRectToUpper, "MoveRectToUpper"},
    {StepOp::MoveRectToLower, "MoveRectToLower"},
    {StepOp::RotateRect, "RotateRect"},
    {StepOp::UndoEdit, "UndoEdit"},
    {StepOp::RedoEdit, "RedoEdit"},
    {StepOp::Set3dView, "Set3dView"},
    {StepOp::Play3dSim, "Play3dSim"},
    {StepOp::Pause3dSim, "Pause3dSim"},
    {StepOp::Step3dSim, "Step3dSim"},
    {StepOp::Set3dSimSpeed, "Set3dSimSpeed"},
    {StepOp::Reset3dSim, "Reset3dSim"},
    {StepOp::Reset3dView, "Reset3dView"},
    {StepOp::SelectMasterdataMode, "SelectMasterdataMode"},
    {StepOp::SelectMasterdataRow, "SelectMasterdataRow"},
    {StepOp::SetMasterdataValue, "SetMasterdataValue"},
    {StepOp::SetMasterdataPreviewView, "SetMasterdataPreviewView"},
    {StepOp::SaveMasterdata, "SaveMasterdata"},
    {StepOp::SchedulerLayout, "SchedulerLayout"},
}};

}  // namespace

QString StepOpName(StepOp op)
{
    return NameInTable(kStepOpNames, op, "");
}

// The result is empty for an unknown name, so a caller must check it before using the operation.
std::optional<StepOp> StepOpFromName(const QString& name)
{
    return ValueInTable(kStepOpNames, name);
}
