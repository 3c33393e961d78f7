#pragma once
// The header toolbar's texts in both languages, side by side: the captions and tooltips of its
// commands and the masterdata status it shows beside them.

#include "model/UiLanguage.h"

#include <cstdint>

enum class ToolbarText : std::uint8_t {
    New,
    Close,
    Save,
    Open,
    Undo,
    Redo,
    Rotate,
    ToUpper,
    ToLower,
    View3d,
    AngleH,
    AngleV,
    Reset,
    MajorRpm,
    MinorRpm,
    Sim,
    Stop,
    Step,
    Products,
    EditSpecs,
    Reload,
    SaveMaster,
    NewTip,
    CloseTip,
    SaveTip,
    OpenTip,
    UndoTip,
    RedoTip,
    RotateTip,
    ToUpperTip,
    ToLowerTip,
    AngleHTip,
    AngleVTip,
    ResetTip,
    MajorRpmTip,
    MinorRpmTip,
    SimTip,
    StopTip,
    StepTip,
    EditSpecsTip,
    ReloadTip,
    SaveMasterTip,
    MasterdataNotFound,
    // The masterdata line's counts, each as one and as many: %1 the count.
    MasterdataMold,
    MasterdataMolds,
    MasterdataMachine,
    MasterdataMachines,
    MasterdataArmRecord,
    MasterdataArmRecords,
    MasterdataWarning,
    MasterdataWarnings,
    ReadWarningsHeading,  // %1 the workbook's file name
};

template <>
std::span<const UiTextRow<ToolbarText>> UiTextTable<ToolbarText>();
