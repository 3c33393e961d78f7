#pragma once
// The window's logic without widgets: it owns the form state and its pages and implements each
// handler of the window under its own name. It reaches the window, dialogs, session bundle, clock,
// solver, the workbooks it saves and opens and the settings file only through the seams of Seams.h
// and LayoutFiles.h, so tests and the replay drive the same handlers as the user. Handlers are
// spread over Controller*.cpp files by area.

#include "app/AppProfile.h"
#include "app/Settings.h"
#include "ui/core/AnsweredDialogs.h"
#include "model/DisplayText.h"
#include "model/Length.h"
#include "ui/core/ColorPopupController.h"
#include "ui/core/ControllerCalls.h"
#include "ui/core/ControllerSeams.h"
#include "ui/core/FileCommands.h"
#include "ui/core/HeaderToolbar.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/MainFormState.h"
#include "ui/core/PageTexts.h"
#include "ui/core/MasterdataController.h"
#include "ui/core/MasterdataEdits.h"
#include "ui/core/MasterdataStore.h"
#include "ui/core/PageEdits.h"
#include "ui/core/PagePipeline.h"
#include "ui/core/PageStore.h"
#include "ui/core/Seams.h"
#include "ui/core/SettingsStore.h"
#include "ui/core/SettingsTabController.h"
#include "ui/core/StepLog.h"
#include "ui/core/FileGuard.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class MainController;

// What the replay reaches besides the handlers.
struct ReplaySeams {
    IViewHost& view;
    IClock& clock;
    ISessionLog& session;
};

// Steps of start-up and close-down that other parts of the program provide. An empty hook is
// skipped (loadMasterdata empty: the import of the workbooks seam).
struct ControllerHooks {
    std::function<MasterData(const QString& path)> loadMasterdata;
    // Builds, solves and saves the handoff's page; false with the reason (may be empty).
    std::function<bool(MainController& controller, QString& error)> openSchedulerLayout;
    std::function<void(MainController& controller)> saveSchedulerLayoutOnExit;
    // Tells a failure of start-up or of a replay outside the window (the program writes it to stderr).
    std::function<void(const QString& text)> reportFailure;
    // Runs the whole replay; called once, from the event loop after the first show.
    std::function<void(MainController& controller)> runReplay;
    // True when the replay's first step builds the first page itself (a recorded handoff): start-up
    // then opens none, so the pages take the ids the record gave them.
    std::function<bool(const MainController& controller)> replayBuildsFirstPage;
    // The masterdata's state JSON the session's end record carries (empty: none).
    std::function<QString(const MainController& controller)> masterdataState;
};

// Which global data a sync takes into a page.
struct SyncScope {
    bool masterdata = false;
    bool settings = false;
};

class MainController : private IControllerCalls {
public:
    // The controller keeps the profile and, in its settings store, the settings it is given.
    MainController(ControllerSeams seams, AppProfile profile, AppSettings settings);
    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

    // Read-only: outside the core a page or the form changes only through the handlers and the
    // named methods below, so every change passes the rules a user's edit passes.
    const MainFormState& State() const { return state_; }
    // The pages and their ids.
    const PageStore& Pages() const { return pages_; }
    // The step log every recorded user step passes through.
    const StepLog& Steps() const { return steps_; }
    // The masterdata, what its workbook holds and the editor's unsaved edits.
    const MasterdataStore& Masterdata() const { return masterdataStore_; }
    // The settings, their revision and their write to the settings file.
    const SettingsStore& Settings() const { return settings_; }
    ControllerHooks& Hooks() { return hooks_; }
    const AppProfile& Profile() const { return profile_; }
    PaneLook PanesLook() const { return {Language(), DisplayUnit(), profile_.dataFolder}; }
    UiLanguage Language() const override { return profile_.language; }
    LengthUnit DisplayUnit() const override { return settings_.DisplayUnit(); }
    GlobalRevisions Revisions() const override { return {masterdataStore_.Revision(), settings_.Revision()}; }
    // Refresh, solve, row probes, page texts and button states.
    PagePipeline& Pipeline() { return pipeline_; }

    // The toolbar's status label, for start-up steps outside the controller.
    void ShowStatusText(const QString& text) { seams_.view.SetStatusText(text); }
    // The seams the replay drives besides the handlers: it writes controls as the user would, waits
    // on the clock and notes its progress in the session.
    ReplaySeams Seams() const { return {seams_.view, seams_.clock, seams_.session}; }

    // --- the form (ControllerStartup.cpp) ---
    void FormCreate(const QStringList& arguments, const QString& currentDir);
    void FormShow();
    void FormDestroy();
    // Ends the session for a run that ends the program itself (a replay with its exit option): the
    // close-down steps, such as the handoff's save-back, do not run, and a later FormDestroy does
    // nothing.
    void EndSessionForExit();
    void AnimationTimerTick();
    void TabControlMainChange();
    // Switches the animation timer on or off; on sets LastTick to now.
    void SetAnimationTimer(bool active);
    // The animation timer runs exactly while some page plays.
    void UpdateAnimationTimer() override { SetAnimationTimer(pages_.AnyPlaying()); }

    // --- pages (ControllerPages.cpp) ---
    // A new page with the next id, made active; returns its layoutId.
    std::int32_t NewLayoutPage(NewPageFill fill = NewPageFill::Solve) override;
    // Null when no page has the id. A returned pointer is valid only until pages are added or closed:
    // look the page up again in each call.
    const LayoutPage* FindPage(std::int32_t layoutId) const;
    const LayoutPage* FindActiveLayoutPage() const;
    std::int32_t ActiveLayoutId() const override;  // -1 when the active tab is no page
    SolveOptions BuildPageSolveOptions() const override;
    void UpdateLayoutTabCaption(std::int32_t layoutId) override;
    void UpdateAllLayoutTabCaptions() override;

    // --- the page pipeline (PagePipeline.cpp), for the window, the replay and the handoff ---
    void RefreshLayout(std::int32_t layoutId, SolveStep solve, HistoryStep history)
    {
        pipeline_.RefreshLayout(layoutId, solve, history);
    }
    void ClearanceComboChange(const ControlRef& sender) { edits_.ClearanceComboChange(sender); }
    // The Clearance choice's item `index` of the page shown, as the combo's change does (logged).
    bool ChooseClearanceAlternative(std::int32_t layoutId, std::int32_t index)
    {
        return edits_.ChooseClearanceAlternative(layoutId, index);
    }

    // --- the header toolbar's dispatch (ControllerToolbar.cpp) ---
    // Runs the command of the tag (PageCommands.h) on the active page.
    void ToolbarButtonClick(ToolbarTag tag);
    // Reload: the page takes the masterdata's molds again, once asked (ControllerToolbar.cpp).
    void ReloadClick(const ControlRef& sender);
    // Save Master: the active page's what-if values written to the masterdata.
    void SaveMasterClick(const ControlRef& sender);
    // A page's To Upper, To Lower and Rotate buttons: sender kind PageButton, its PageButtonTag as
    // the index; any other index does nothing.
    void LayoutTabButtonClick(const ControlRef& sender);
    void EditSpecsToggleChange(bool checked);

    // --- mold colours (ColorPopupController.cpp) ---
    void RequestSwatchClick(const ControlRef& sender) { colors_.RequestSwatchClick(sender); }
    void HideColorPopup() { colors_.HideColorPopup(); }
    void ColorSwatchClick(std::int32_t paletteIndex) { colors_.ColorSwatchClick(paletteIndex); }
    bool SetLayoutMoldColor(std::int32_t layoutId, std::int32_t moldIndex, std::int32_t colour,
                            QString& error)
    {
        return colors_.SetLayoutMoldColor(layoutId, moldIndex, colour, error);
    }
    void RefreshAllMoldColors() { colors_.RefreshAllMoldColors(); }
    const ColorPopupController& ColorPopup() const { return colors_; }
    bool AssignMoldColor(std::int32_t layoutId, std::int32_t moldIndex, std::int32_t colour, QString& error)
    {
        return colors_.AssignMoldColor(layoutId, moldIndex, colour, error);
    }

    // --- the masterdata tabs (MasterdataController.cpp) ---
    void MasterdataRowClick(std::int32_t recordIndex) { masterdata_.MasterdataRowClick(recordIndex); }
    void MasterdataGridEditChange(const ControlRef& sender) { masterdata_.MasterdataGridEditChange(sender); }
    void SaveMasterClick()
    {
        if (CommitPendingTyping(TypingExit::Closing))
            masterdata_.SaveMasterClick();
    }
    // A click on the toolbar's status label: shows the messages behind it, when it has any.
    void StatusLabelClick() { masterdata_.StatusLabelClick(); }
    void PreviewMouseDown(MouseButton button, float x, float y)
    {
        masterdata_.PreviewMouseDown(button, x, y);
    }
    void PreviewMouseMove(float x, float y) { masterdata_.PreviewMouseMove(x, y); }
    void PreviewMouseUp() { masterdata_.PreviewMouseUp(); }
    const MasterdataEditorState& MasterdataEditor() const { return masterdata_.Editor(); }

    // --- the settings tab (SettingsTabController.cpp) ---
    SettingsTabController& SettingsTab() { return settingsTab_; }
    void RefreshSettingsTab() { settingsTab_.RefreshSettingsTab(); }
    void ApplySettingsClick() { settingsTab_.ApplySettingsClick(); }
    void UnitMmClick() { settingsTab_.UnitMmClick(); }
    void UnitInchClick() { settingsTab_.UnitInchClick(); }

    // --- file commands (FileCommands.cpp) ---
    void NewButtonClick() { files_.NewButtonClick(); }
    void CloseButtonClick() { files_.CloseButtonClick(); }
    // On a masterdata tab it saves the masterdata, after the tab's own question.
    void SaveButtonClick();
    void OpenButtonClick() { files_.OpenButtonClick(); }
    bool SaveLayoutFile(std::int32_t layoutId, const QString& path, const QString& name, QString& message,
                        BundleRegistration registration)
    {
        return files_.SaveLayoutFile(layoutId, path, name, message, registration);
    }
    bool OpenLayoutFile(const QString& path, std::int32_t& layoutId, QString& message,
                        BundleRegistration registration)
    {
        return files_.OpenLayoutFile(path, layoutId, message, registration);
    }
    bool ApplyLoadedLayout(std::int32_t layoutId, const SavedLayout& saved, QString& message)
    {
        return files_.ApplyLoadedLayout(layoutId, saved, message);
    }
    WriteOutcome SaveMasterFromActiveLayout(QString& message)
    {
        return files_.SaveMasterFromActiveLayout(message);
    }

    // --- unsaved work (ControllerUnsaved.cpp) ---
    // The window's close: asks for each such page in turn, then for the masterdata tabs' edits;
    // false keeps everything open.
    bool FormCloseQuery();
    // A termination signal ends the run at once: nothing is asked or saved, debug.log names the
    // unsaved work discarded (text typed into a box without Enter too) and the session ends.
    // Returns the program's exit code.
    int EndOnTerminationSignal();
    // Every way out (the window's close, Close, Reload, Open, Save, Save Master, a tab change)
    // first commits the text typed into each box without Enter, exactly as Enter would, so a
    // question lists what its Save writes. A text a box refuses is refused as Enter refuses it;
    // a closing way out then stops and names it: false. A copy held in a pane is released first.
    bool CommitPendingTyping(TypingExit exit) override;
    // A box as the user knows it ("Layout 1, Drum 200 L: quantity"); empty for one no exit names.
    QString TypedBoxName(const ControlRef& control, UiLanguage language) const;

    // --- page edits (PageEdits*.cpp) ---
    PageEdits& Edits() { return edits_; }
    void QuantityEditChange(const ControlRef& sender) { edits_.QuantityEditChange(sender); }
    void ArmRadioChange(const ControlRef& sender) { edits_.ArmRadioChange(sender); }
    void MoldSpecEditChange(const ControlRef& sender) { edits_.MoldSpecEditChange(sender); }
    bool SetPageRequest(std::int32_t layoutId, std::int32_t armIndex,
                        const std::vector<std::int32_t>& quantities)
    {
        return edits_.SetPageRequest(layoutId, armIndex, quantities);
    }
    void ShowArmInfoPanel(std::int32_t layoutId, const ControlRef& control, std::int32_t armIndex)
    {
        edits_.ShowArmInfoPanel(layoutId, control, armIndex);
    }
    void HideArmInfoPanel(std::int32_t layoutId) { edits_.HideArmInfoPanel(layoutId); }
    void Layout2dMouseDown(const ControlRef& sender, MouseButton button, float x, float y)
    {
        edits_.Layout2dMouseDown(sender, button, x, y);
    }
    void Layout2dMouseMove(const ControlRef& sender, float x, float y)
    {
        edits_.Layout2dMouseMove(sender, x, y);
    }
    void Layout2dMouseUp(const ControlRef& sender, MouseButton button, float x, float y)
    {
        edits_.Layout2dMouseUp(sender, button, x, y);
    }
    void UndoButtonClick(const ControlRef& sender) { edits_.UndoButtonClick(sender); }
    void RedoButtonClick(const ControlRef& sender) { edits_.RedoButtonClick(sender); }
    void MoveRectToOtherSpider(std::int32_t layoutId, ViewPane target)
    {
        edits_.MoveRectToOtherSpider(layoutId, target);
    }
    void RotateSelectedRect(std::int32_t layoutId) { edits_.RotateSelectedRect(layoutId); }
    void Layout3dMouseDown(const ControlRef& sender, MouseButton button, float x, float y)
    {
        edits_.Layout3dMouseDown(sender, button, x, y);
    }
    void Layout3dMouseMove(const ControlRef& sender, float x, float y)
    {
        edits_.Layout3dMouseMove(sender, x, y);
    }
    void Layout3dMouseUp(const ControlRef& sender, MouseButton button, float x, float y)
    {
        edits_.Layout3dMouseUp(sender, button, x, y);
    }
    bool Layout3dMouseWheel(const ControlRef& sender, int wheelDelta)
    {
        return edits_.Layout3dMouseWheel(sender, wheelDelta);
    }
    void View3dEditChange(const ControlRef& sender) { edits_.View3dEditChange(sender); }
    void ToolbarView3dEditChange() { edits_.ToolbarView3dEditChange(); }
    void SimSpeedEditChange(const ControlRef& sender) { edits_.SimSpeedEditChange(sender); }
    void Reset3dViewClick(const ControlRef& sender) { edits_.Reset3dViewClick(sender); }
    void PlaySimClick(const ControlRef& sender) { edits_.PlaySimClick(sender); }
    void PauseSimClick(const ControlRef& sender) { edits_.PauseSimClick(sender); }
    void StepSimClick(const ControlRef& sender) { edits_.StepSimClick(sender); }
    // The replay's ways into a page: it names copies, views and shapes by value.
    bool SelectPlacement(std::int32_t layoutId, ViewPane pane, std::int32_t index)
    {
        return edits_.SelectPlacement(layoutId, pane, index);
    }
    bool MoveSelectedCopy(std::int32_t layoutId, const PlacedMold& to,
                          const std::optional<PlacedMold>& loggedFrom)
    {
        return edits_.MoveSelectedCopy(layoutId, to, loggedFrom);
    }
    void SetViewCamera(std::int32_t layoutId, double angleH, double angleV, double zoom)
    {
        edits_.SetViewCamera(layoutId, angleH, angleV, zoom);
    }
    void SetMoldRound(std::int32_t layoutId, std::int32_t moldIndex, bool round)
    {
        edits_.SetMoldRound(layoutId, moldIndex, round);
    }
    void ResetSimulation(std::int32_t layoutId) { edits_.ResetSimulation(layoutId); }
    // Keeps the handlers quiet while code writes controls, as a user's edit never is.
    [[nodiscard]] ScopedFlag QuietHandlers() { return ScopedFlag(state_.SuppressHandlers); }
    QString TakeReplayMessage() { return answers_.TakeReplayMessage(); }
    // The handoff's workbook and, once it is open or saved, its page (saved back on close-down).
    void SetSchedulerWorkbook(const QString& path) { state_.SchedulerWorkbookPath = path; }
    void SetSchedulerWarnings(const QStringList& warnings) { state_.SchedulerWarnings = warnings; }
    // The handoff failed after its start (its layout did not reach its file): the run exits with 1.
    void SetSchedulerFailure(const QString& reason) { state_.SchedulerFailure = reason; }
    void SetSchedulerLayout(std::int32_t layoutId)
    {
        state_.SchedulerLayoutId = layoutId;
        state_.SchedulerSaved = layoutId >= 0;
    }

    // For tests that arrange a state no handler reaches (or none reaches quickly); the program
    // never calls it. A test about a handler drives the handler instead.
    struct TestArrangement {
        MainFormState& state;
        PageStore& pages;
        StepLog& steps;
        MasterdataEditorState& editor;
        MasterdataStore& masterdata;
        SettingsStore& settings;
        AppProfile& profile;
    };
    TestArrangement ArrangeForTests()
    {
        return {state_, pages_, steps_, masterdata_.MutableEditor(), masterdataStore_, settings_, profile_};
    }

private:
    enum class SaveBack : std::uint8_t { Yes, No };
    // The window's end or the program's: the pages' probes dropped and the session ended, once.
    void CloseDown(SaveBack saveBack);
    // Releases every copy held in a 2D pane as its button's release would, logging its MoveRect.
    void ReleaseHeldCopies();
    LayoutPage* MutablePage(std::int32_t layoutId) { return pages_.FindMutable(layoutId); }
    LayoutPage* MutableActivePage() { return pages_.FindMutable(ActiveLayoutId()); }

    QString MakeDefaultLayoutName(std::int32_t layoutId) const override;
    void SnapshotMasterdataIntoLayout(PageDocument& page);
    void SyncLayoutFromGlobal(std::int32_t layoutId, SyncScope scope);
    void CheckLayoutRevisions();
    // The sync question, naming the masterdata values that differ from the page's (page -> masterdata).
    QString SyncQuestion(const PageDocument& page, SyncScope changed) const;
    // Every quantity 0, the first arm selected, the upper pane active (handlers kept quiet).
    void ResetLayoutRequests(PageDocument& page);
    // Whether the page may close: a page with unsaved changes asks Save / Discard / Cancel (not in
    // replay mode, nor for the scheduler handoff's page, which saves back by itself).
    bool ConfirmCloseLayout(std::int32_t layoutId) override;
    void SaveSchedulerLayoutBack();
    void SaveBackBeforeClose(std::int32_t layoutId) override;
    void ShowPageSaved(std::int32_t layoutId, const QString& text) override;
    bool RefreshWaitsForRowMarks() const override;
    void MasterdataMoldsWritten(const std::vector<std::size_t>& indices, bool readAgain) override
    {
        masterdata_.MoldsWrittenBack(indices, readAgain);
    }

    // In the order they are built: each member is built before it is handed to another.
    MainFormState state_;
    AnsweredDialogs answers_;  // the parts' dialogs: seams_.dialogs
    ControllerSeams seams_;
    AppProfile profile_;
    SettingsStore settings_;
    ControllerHooks hooks_;
    PageStore pages_;
    StepLog steps_;
    // What the files the program read were then: every save over one checks it.
    FileGuard fileGuard_;
    MasterdataStore masterdataStore_;
    ColorPopupController colors_;
    PagePipeline pipeline_;
    PageEditRunner runner_;  // the one way a page changes
    FileCommands files_;
    MasterdataController masterdata_;
    SettingsTabController settingsTab_;
    PageEdits edits_;
    bool destroyed_ = false;
    bool committingTyping_ = false;
};
