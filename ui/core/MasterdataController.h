#pragma once
// The masterdata editor tabs: the grid, the parameter panel, value edits, Save and the preview's
// rotation.

#include "ui/core/MasterdataEdits.h"
#include "ui/core/Seams.h"
#include "ui/core/StepLog.h"

#include <cstdint>

class MainController;
struct ControllerSeams;

// What a masterdata tab rebuilds when it becomes active.
enum class MasterdataRefresh : std::int32_t {
    PanelAndStatus,
    GridPanelAndStatus,  // the grid mode changed
};

class MasterdataController {
public:
    MasterdataController(MainController& owner, const ControllerSeams& seams, StepLog& steps);
    MasterdataController(const MasterdataController&) = delete;
    MasterdataController& operator=(const MasterdataController&) = delete;

    // The editor's start: mold mode, the first record selected, grid, panel and status built.
    void BuildMasterdataTabs();
    void RefreshMasterdataTab(const TabRef& tab, MasterdataRefresh refresh);
    void BuildMasterdataGrid();
    void BuildArmParameterPanel();
    void UpdateMasterdataStatus();
    void UpdateMasterdataToolbarStatus();
    void MasterdataRowClick(std::int32_t recordIndex);
    void MasterdataGridEditChange(const ControlRef& sender);
    void SaveMasterClick();
    // A click on the toolbar's status label: shows the messages behind it, when it has any.
    void StatusLabelClick();
    void PreviewMouseDown(MouseButton button, float x, float y);
    void PreviewMouseMove(float x, float y);
    void PreviewMouseUp();

private:
    MasterdataMode GridModeValue() const;
    void RewriteMasterdataBoxes(ControlKind kind, MasterdataMode mode, std::int32_t record);

    MainController& owner_;
    const ControllerSeams& seams_;
    StepLog& steps_;
};
