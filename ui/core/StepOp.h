#pragma once
// The operations of the step log. One name table serves the records the controller writes and the
// replay that reads them back, so a name can never be written one way and read another.

#include <QString>

#include <cstdint>
#include <optional>

enum class StepOp : std::int32_t {
    NewLayout,
    OpenLayout,
    SaveLayout,
    CloseLayout,
    SetQty,
    SelectArm,
    SetMoldSpec,
    SetMoldColor,
    SetClearanceChoice,
    AssertLayout,  // replay only: checks a page's result
    MoveRect,
    MoveRectToUpper,
    MoveRectToLower,
    RotateRect,
    UndoEdit,
    RedoEdit,
    Set3dView,
    Play3dSim,
    Pause3dSim,
    Step3dSim,
    Set3dSimSpeed,
    Reset3dSim,  // replay only: stops the simulation and puts the angles back
    Reset3dView,
    SelectMasterdataMode,
    SelectMasterdataRow,
    SetMasterdataValue,
    SetMasterdataPreviewView,
    SaveMasterdata,  // the masterdata tabs' Save
    SchedulerLayout,  // the page a scheduler handoff built or opened at start-up
};

// The name a step record carries in its "op" key.
QString StepOpName(StepOp op);

// The operation of a recorded name, matched exactly (case included); none for an unknown name.
std::optional<StepOp> StepOpFromName(const QString& name);
