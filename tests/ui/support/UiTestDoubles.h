#pragma once
// Test doubles of the window core's seams: a view host that records what it was told and serves
// control values from plain models, scripted dialogs, a capturing session log, a fake clock, a
// scripted page solver, scripted workbooks and a settings store that keeps what it is given.

#include "ui/core/ColorPopup.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/MainController.h"
#include "ui/core/MasterdataViews.h"
#include "ui/core/NumberBoxModel.h"
#include "ui/core/Seams.h"
#include "ui/core/SettingsTab.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

struct ControlRefLess {
    bool operator()(const ControlRef& a, const ControlRef& b) const
    {
        return std::tuple(a.kind, a.layoutId, a.index, a.field, a.mode)
               < std::tuple(b.kind, b.layoutId, b.index, b.field, b.mode);
    }
};

class RecordingViewHost : public IViewHost {
public:
    QString caption;
    QString statusText;
    bool statusIsFailure = false;  // the last status was shown as a failure
    std::vector<StartupControls> built;
    std::vector<std::int32_t> tabs;  // layout tabs in order
    std::map<std::int32_t, QString> pageCaptions;
    TabRef activeTab;
    std::map<std::int32_t, LayoutPage> shownPages;  // the last state each page showed
    std::map<std::int32_t, int> repaints;
    std::map<std::int32_t, int> listRebuilds;
    std::map<ControlRef, NumberBoxModel, ControlRefLess> boxes;
    std::map<ControlRef, QString, ControlRefLess> texts;
    std::map<ControlRef, std::int32_t, ControlRefLess> itemIndexes;
    std::map<ControlRef, QRect, ControlRefLess> rects;
    QSize rootSize{1200, 800};
    bool timerActive = false;
    int colourPopupHides = 0;
    std::optional<ColorPopupView> colourPopup;  // while shown
    ToolbarView toolbar;  // as last shown
    std::vector<std::function<void()>> posted;
    // Called after the active tab changed, as the Qt tab control's change signal does.
    std::function<void()> onTabChanged;
    // Called after code wrote a control, as a Qt control's change signal would.
    std::function<void(const ControlRef&)> onControlWritten;

    void SetWindowCaption(const QString& text) override { caption = text; }
    QStringList statusDetails;
    void SetStatusText(const QString& text) override
    {
        statusText = text;
        statusIsFailure = false;
        statusDetails.clear();
    }
    void SetStatusDetails(const QStringList& details) override { statusDetails = details; }
    QStringList StatusDetails() const override { return statusDetails; }
    void SetStatusFailureText(const QString& text) override
    {
        statusText = text;
        statusIsFailure = true;
        statusDetails.clear();
    }
    void BuildStartupControls(StartupControls part) override { built.push_back(part); }
    void AddPageTab(const LayoutPage& page) override;
    void RemovePageTab(std::int32_t layoutId) override;
    void SetPageCaption(std::int32_t layoutId, const QString& text) override
    {
        pageCaptions[layoutId] = text;
    }
    void ActivateTab(const TabRef& tab) override;
    TabRef ActiveTab() const override { return activeTab; }
    void ShowPage(const LayoutPage& page) override { shownPages[page.layoutId] = page; }
    void RebuildPageLists(const LayoutPage& page) override;
    void RepaintPage(std::int32_t layoutId) override { ++repaints[layoutId]; }
    std::optional<NumberBoxModel> ReadNumberBox(const ControlRef& control) const override;
    void WriteNumberBox(const ControlRef& control, const NumberBoxModel& box) override;
    bool WriteExistingNumberBox(const ControlRef& control, const NumberBoxModel& box) override;
    QString ReadControlText(const ControlRef& control) const override;
    void WriteControlText(const ControlRef& control, const QString& text) override;
    std::int32_t ReadItemIndex(const ControlRef& control) const override;
    QRect ControlRect(const ControlRef& control) const override;
    QSize PageRootSize(std::int32_t) const override { return rootSize; }
    void HideColorPopup() override
    {
        ++colourPopupHides;
        colourPopup.reset();
    }
    void ShowColorPopup(const ColorPopupView& view) override { colourPopup = view; }
    void ShowToolBar(const ToolbarView& view) override { toolbar = view; }
    void SetAnimationTimerActive(bool active) override { timerActive = active; }
    void PostToEventLoop(std::function<void()> call) override { posted.push_back(std::move(call)); }
    ControlPicture GrabControlPicture(const ControlRef&) override { return {}; }

    // The masterdata editor and the settings tab as last shown; their boxes are served from
    // `boxes` like the widgets' would be.
    std::optional<MasterdataGridView> masterdataGrid;
    std::optional<MasterdataPanelView> masterdataPanel;
    MasterdataStatusView masterdataStatus;
    QString masterdataStatusText;
    int gridBuilds = 0;
    int panelBuilds = 0;
    int previewRepaints = 0;
    std::optional<SettingsTabView> settingsTab;
    bool unitSwitchInches = false;
    QString settingsStatus;
    void ShowMasterdataGrid(const MasterdataGridView& grid) override;
    void ShowMasterdataPanel(const MasterdataPanelView& panel) override;
    void ShowMasterdataStatus(const MasterdataStatusView& status) override;
    void SetMasterdataStatusText(const QString& text) override { masterdataStatusText = text; }
    void RepaintMasterdataPreview() override { ++previewRepaints; }
    void ShowSettingsTab(const SettingsTabView& view) override;
    void ShowUnitSwitch(LengthUnit unit) override { unitSwitchInches = unit == LengthUnit::Inch; }
    void SetSettingsStatus(const QString& text) override { settingsStatus = text; }

    // Runs the posted calls as the event loop would, including calls they post.
    void RunPosted();
    // The request table's boxes of a page with `rows` rows, as the widgets would build them.
    void AddRequestBoxes(std::int32_t layoutId, std::size_t rows);
};

class ScriptedDialogs : public IDialogs {
public:
    std::deque<DialogAnswer> answers;  // an empty queue answers Closed
    QStringList asked;
    QStringList messages;

    DialogAnswer AskYesNo(const QString& text) override;
    std::optional<QString> AskText(const QString&, const QString&, const QString&) override;
    QString OpenFileName(const FileDialogRequest&) override;
    QString SaveFileName(const FileDialogRequest&) override;
    void ShowMessage(const QString& text) override { messages.push_back(text); }
    SaveChoice AskSaveChanges(const SaveChangesQuestion& question) override;

    std::deque<SaveChoice> saveChoices;  // an empty queue answers Cancel
    std::vector<SaveChangesQuestion> saveQuestions;

    std::deque<std::optional<QString>> textAnswers;
    std::deque<QString> fileAnswers;
    std::vector<FileDialogRequest> fileRequests;  // every file dialog, in order
};

struct LoggedStep {
    QString op;
    QString argsJson;
    QString summary;
    ControlRef control;
    std::int32_t layoutId = 0;  // 0 when the step carried no page

    bool operator==(const LoggedStep&) const = default;
};

class CapturingSessionLog : public ISessionLog {
public:
    std::vector<SessionStart> starts;
    int ends = 0;
    std::int32_t endActiveLayoutId = -2;
    int displayEnvs = 0;
    std::vector<LoggedStep> steps;
    QStringList notes;
    QStringList debugLines;
    std::vector<std::pair<QString, QString>> inputs;
    std::vector<std::pair<QString, QString>> outputs;
    int flushes = 0;
    std::function<void()> onFlush;  // runs at each flush, e.g. to look at what is written by then

    void StartSession(const SessionStart& start) override { starts.push_back(start); }
    void EndSession(const MainFormState&, std::span<const LayoutPage>, std::int32_t activeLayoutId,
                    const QString& masterdataState) override;
    void LogDisplayEnv() override { ++displayEnvs; }
    void LogUiOp(StepOp op, const QString& argsJson, const QString& summary, const ControlRef& control,
                 const LayoutPage* page) override;
    void LogReplayNote(const QString& text) override { notes.push_back(text); }
    void LogDebug(const QString& text) override { debugLines.push_back(text); }
    QString RegisterBundleInput(const QString& path, const QString& kind) override;
    QString RegisterBundleOutput(const QString& path, const QString& kind) override;
    void Flush() override
    {
        ++flushes;
        if (onFlush)
            onFlush();
    }
};

class FakeClock : public IClock {
public:
    std::uint64_t now = 1000;
    std::uint64_t NowMs() const override { return now; }
};

// The layout and masterdata workbooks as a test scripts them: every call is recorded with what it
// was given. With `layer` set, the calls that do not fail go on to it (the program's workbook
// layer, for tests that write real files).
class FakeLayoutWorkbooks : public ILayoutWorkbooks {
public:
    struct Save {
        QString path;
        MasterData data;
        SavedLayout layout;
    };
    std::vector<Save> saves;
    QStringList opens;
    std::vector<MasterData> productWriteBacks;
    std::vector<MasterData> spiderWriteBacks;
    SavedLayout toOpen;  // what an open reads, under the path it was given
    MasterData toLoad;  // what a masterdata load reads, until a write-back went through
    std::optional<MasterData> held;  // what the workbook holds after a write-back went through
    QStringList loads;
    QString failure;  // when not empty every call fails with it
    QString spiderFailure;  // when not empty the spider write-back fails with it
    // What each save that goes through reports; a write-back reports them also when it fails, as
    // one that skipped records after writing the others does.
    std::vector<QString> warnings;
    ILayoutWorkbooks* layer = nullptr;

    bool SaveLayout(const QString& path, const MasterData& data, const SavedLayout& layout, LengthUnit unit,
                    QString& error, std::vector<QString>& saveWarnings) override;
    bool OpenLayout(const QString& path, const MasterData& masterdata, SavedLayout& layout,
                    QString& error) override;
    WriteOutcome WriteBackProductSpecs(const MasterData& masterdata, QString& error,
                                       std::vector<QString>& warnings,
                                       std::vector<std::int32_t>& skippedRows) override;
    WriteOutcome WriteBackSpiderSpecs(const MasterData& masterdata, QString& error,
                                      std::vector<QString>& warnings,
                                      std::vector<std::int32_t>& skippedRows) override;
    MasterData LoadMasterdata(const QString& path) override;
    // The layer's plan, when there is one; else none (the scripted workbook lacks no column).
    std::vector<MasterdataCellChange> ProductColumnsToAdd(const MasterData& masterdata) override
    {
        return layer ? layer->ProductColumnsToAdd(masterdata) : std::vector<MasterdataCellChange>{};
    }
    std::vector<MasterdataCellChange> SpiderColumnsToAdd(const MasterData& masterdata) override
    {
        return layer ? layer->SpiderColumnsToAdd(masterdata) : std::vector<MasterdataCellChange>{};
    }
};

// Keeps the settings each Apply saves instead of writing a file.
class FakeSettingsStore : public ISettingsStore {
public:
    std::vector<AppSettings> saves;  // every call, a failing one too
    QString failure;  // when not empty every save fails with it

    bool SaveSettings(const AppSettings& settings, QString& error) override;
};

// A solver whose answers a test writes. Every call is recorded (thread-safe).
class ScriptedPageSolver : public IPageSolver {
public:
    struct Call {
        PageSolveKind kind;
        PageSolveInput input;
    };
    std::function<LayoutResult(PageSolveKind, const PageSolveInput&)> answer;

    LayoutResult Solve(PageSolveKind kind, const PageSolveInput& input) const override;
    std::vector<Call> Calls() const;
    void ClearCalls();

private:
    mutable std::mutex mutex_;
    mutable std::vector<Call> calls_;
};

// Keeps what worker threads hand back to the window's thread until the test runs it.
class QueuedDelivery : public IWindowThreadDelivery {
public:
    void Deliver(std::function<void()> call) override;
    // Waits (a generous bound, so a lost call fails rather than hangs) until a call is waiting;
    // false when none came.
    bool WaitForCall();
    // Runs the calls that have arrived, in order; returns how many ran.
    std::size_t RunArrived();
    // Waits for a call as WaitForCall does and runs the first one only; false when none came.
    bool RunNext();
    std::size_t Waiting() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> calls_;
};

// A switch worker threads wait at until the test opens it.
class Gate {
public:
    void Pass() const;
    void Open();

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    bool open_ = false;
};

// A result that placed `placed` of `requested` copies (a row of squares of mold 0) with the given
// gap between neighbours.
LayoutResult MakeScriptedResult(std::int32_t placed, std::int32_t requested, Length smallestGap = 0);

// A small masterdata: three rectangular molds and one round one (seq 10, 20, 30, 40), a straight
// arm and an offset arm.
MasterData MakeTestMasterdata();

// Every seam of a controller, with a controller built on them. Start() runs FormCreate on the test
// masterdata without command-line options.
struct ControllerRig {
    RecordingViewHost view;
    ScriptedDialogs dialogs;
    CapturingSessionLog session;
    FakeClock clock;
    ScriptedPageSolver solver;
    FakeLayoutWorkbooks workbooks;
    FakeSettingsStore settingsStore;
    MainController controller{
        ControllerSeams{view, dialogs, session, clock, solver, workbooks, settingsStore}, AppProfile{},
        AppSettings{}};
    // The controller's own profile and settings, for a test to arrange before Start.
    AppProfile& profile = controller.ArrangeForTests().profile;
    AppSettings& settings = controller.ArrangeForTests().settings.MutableForTests();

    MasterData masterdata = MakeTestMasterdata();

    ControllerRig();
    void Start(const QStringList& options = {});
    // Written directly to arrange a test (MainController::ArrangeForTests).
    MainFormState& State() { return controller.ArrangeForTests().state; }
    PageStore& Pages() { return controller.ArrangeForTests().pages; }
    MasterdataEditorState& Editor() { return controller.ArrangeForTests().editor; }
    LayoutPage& Page(std::int32_t layoutId);  // fails the test when absent
};
