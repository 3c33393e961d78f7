#pragma once
// The masterdata editor tabs: the grid, the parameter panel, value edits, Save and the preview's
// rotation.

#include "ui/core/CameraDrag.h"
#include "ui/core/MasterdataEdits.h"
#include "ui/core/Seams.h"
#include "ui/core/StepLog.h"

#include <cstdint>

class ColorPopupController;
class IControllerCalls;
class MasterdataStore;
class PagePipeline;
class PageStore;
struct ControllerSeams;
struct MainFormState;

// The editor's own view state: the grid's mode and row and the preview's camera (whether edits
// wait for Save is the masterdata store's).
struct MasterdataEditorState {
    std::int32_t GridMode = 0;  // 0 molds, 1 arms
    std::int32_t SelectedGridRow = 0;
    float PreviewAngleH = 45;
    float PreviewAngleV = 25;
    bool PreviewDragActive = false;
    CameraDrag PreviewDrag;
};

// What a masterdata tab rebuilds when it becomes active.
enum class MasterdataRefresh : std::int32_t {
    PanelAndStatus,
    GridPanelAndStatus,  // the grid mode changed
};

class MasterdataController {
public:
    MasterdataController(IControllerCalls& calls, MainFormState& state, PageStore& pages,
                         MasterdataStore& masterdata, PagePipeline& pipeline, ColorPopupController& colors,
                         const ControllerSeams& seams, StepLog& steps);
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
    // A masterdata tab the user chose: a new mode starts at its first row and is logged.
    void ShowChosenTab(const TabRef& tab);

    const MasterdataEditorState& Editor() const { return editor_; }
    // For tests that arrange a state no handler reaches.
    MasterdataEditorState& MutableEditor() { return editor_; }

private:
    MasterdataMode GridModeValue() const;
    void RewriteMasterdataBoxes(ControlKind kind, MasterdataMode mode, std::int32_t record);

    IControllerCalls& calls_;
    MainFormState& state_;
    PageStore& pages_;
    MasterdataStore& masterdata_;
    PagePipeline& pipeline_;
    ColorPopupController& colors_;
    const ControllerSeams& seams_;
    StepLog& steps_;
    MasterdataEditorState editor_;
};
