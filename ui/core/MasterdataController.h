#pragma once
// The masterdata editor tabs: the grid, the parameter panel, value edits, Save and the preview's
// rotation.

#include "ui/core/CameraDrag.h"
#include "ui/core/ControllerSeams.h"
#include "ui/core/MasterdataEdits.h"
#include "ui/core/Seams.h"
#include "ui/core/StepLog.h"

#include <QStringList>

#include <cstdint>
#include <vector>

class ColorPopupController;
class IControllerCalls;
class MasterdataStore;
class PagePipeline;
struct HandlerFlags;

// The editor's own view state: the grid's mode and row, the preview's camera and why the last
// typed value was refused (whether edits wait for Save and what the workbook holds are the
// masterdata store's).
struct MasterdataEditorState {
    MasterdataMode GridMode = MasterdataMode::Molds;
    std::int32_t SelectedGridRow = 0;
    float PreviewAngleH = 45;
    float PreviewAngleV = 25;
    bool PreviewDragActive = false;
    CameraDrag PreviewDrag;
    QString Refusal;  // shown on the status line until the next value is taken
};

// What a masterdata tab rebuilds when it becomes active.
enum class MasterdataRefresh : std::int32_t {
    PanelAndStatus,
    GridPanelAndStatus,  // the grid mode changed
};

class MasterdataController {
public:
    MasterdataController(IControllerCalls& calls, HandlerFlags& flags, MasterdataStore& masterdata,
                         PagePipeline& pipeline, ColorPopupController& colors, WindowSeams seams,
                         StepLog& steps);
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
    // The toolbar's Save on a masterdata tab: Save when there is something to save, else the
    // status line says there is nothing.
    void SaveFromToolbar();
    // Whether the edits may be thrown away: none wait, or the user saved or discarded them at the
    // question; false (Cancel, a failed save) keeps everything.
    bool ConfirmDiscardEdits();
    // The values the edits changed from what the workbook holds (saved -> new), one a line, in
    // the run's language or the one given.
    QStringList PendingChangeLines() const;
    QStringList PendingChangeLines(UiLanguage language) const;
    // Save Master wrote these molds (and read the workbook again, when `readAgain`): the editor
    // shows what the workbook holds now, rewriting only the rows written unless it was read again.
    void MoldsWrittenBack(const std::vector<std::size_t>& indices, bool readAgain);
    // The tab of the editor's present mode.
    TabRef EditorTab() const;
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
    // Writes the edited values to the workbook; false when nothing or only part was written.
    bool WriteEdits();
    void KeepAsSaved();
    void RewriteMasterdataBoxes(ControlKind kind, MasterdataMode mode, std::int32_t record);
    StepArgs ValueStep(const MasterdataBoxTag& tag, const MasterdataFieldSpec& spec,
                       const NumberBoxModel& box) const;

    IControllerCalls& calls_;
    HandlerFlags& state_;
    MasterdataStore& masterdata_;
    PagePipeline& pipeline_;
    ColorPopupController& colors_;
    WindowSeams seams_;
    StepLog& steps_;
    MasterdataEditorState editor_;
};
