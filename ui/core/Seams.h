#pragma once
// The window core reaches the outside only through these interfaces: the Qt window (IViewHost),
// modal dialogs (IDialogs), the session bundle (ISessionLog), time (IClock), the solver
// (IPageSolver) and the settings file (ISettingsStore). Tests put recording and scripted doubles in
// their place.

#include "model/LayoutResult.h"
#include "model/PlacementRules.h"
#include "model/Records.h"
#include "model/SolveOptions.h"
#include "solver/SearchEnd.h"
#include "ui/core/MasterdataMode.h"
#include "ui/core/NumberBoxModel.h"
#include "ui/core/SharedMolds.h"
#include "ui/core/StepOp.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct AppSettings;
struct ColorPopupView;
struct LayoutPage;
struct MainFormState;
struct MasterdataGridView;
struct MasterdataPanelView;
struct MasterdataStatusView;
struct SettingsTabView;
struct ToolbarView;

// What kind of control a handler's sender is. A control is named by value (ControlRef), never by
// address, so a test and a replay can name it too.
enum class ControlKind : std::int32_t {
    None = 0,
    Form,
    PageRoot,  // a page's root layout: the control a page step's screenshot shows
    QuantityBox,  // index = mold index
    LengthBox,  // what-if boxes: index = mold index
    WidthBox,
    HeightBox,
    WeightBox,
    LengthLabel,
    WidthLabel,
    HeightLabel,
    WeightLabel,
    LoadLabel,
    NeedFrame,
    ColorSwatch,
    ArmRow,  // index = arm index
    PaneRadio,  // index = pane number
    ClearanceCombo,
    UpperPane,
    LowerPane,
    View3dPane,
    ViewAngleHBox,
    ViewAngleVBox,
    ViewZoomBox,
    PageButton,  // index = the button's tag (PageButtonTag, ToolbarTag) or its role
    ToolbarButton,  // index = the button's tag
    ToolbarBox,  // index = the box's tag
    MasterdataRoot,
    MasterdataBox,  // index = the record, field = its field, mode = the list
    SettingsControl,  // index = the setting's field
    MasterdataPanelBox,  // the parameter panel's boxes: as MasterdataBox
};

enum class MouseButton : std::int32_t {
    Left,
    Right,
    Middle,
    Other,
};

// A handler's sender: the kind, the page (0 for controls outside pages), an index into the page's
// lists and a field number where one kind has several.
struct ControlRef {
    ControlKind kind = ControlKind::None;
    std::int32_t layoutId = 0;
    std::int32_t index = 0;
    std::int32_t field = 0;
    MasterdataMode mode = MasterdataMode::Molds;  // a masterdata box's list

    bool operator==(const ControlRef&) const = default;
};

// The tabs of the main tab control.
enum class TabKind : std::int32_t {
    None = 0,
    Layout,
    Settings,
    MoldData,
    ArmData,
};

struct TabRef {
    TabKind kind = TabKind::None;
    std::int32_t layoutId = 0;  // for a layout tab

    bool operator==(const TabRef&) const = default;
};

// Parts of the form that later widgets build at start-up, in the order FormCreate asks for them.
enum class StartupControls : std::int32_t {
    ButtonStyles,
    HeaderToolBar,
    SettingsTab,
    ColorPopup,
    MasterdataTabs,
};

// A control's picture as taken on the window's thread. Calling it gives the picture as PNG bytes
// (empty for none); that may run on any thread, so encoding stays off the window's thread.
using ControlPicture = std::function<QByteArray()>;

// A box's text typed but not committed: neither Enter pressed nor the box left.
struct TypedText {
    ControlRef control;
    QString text;
};

// The window as the controller sees it. The Qt main window implements it; tests record it.
class IViewHost {
public:
    virtual ~IViewHost() = default;

    virtual void SetWindowCaption(const QString& caption) = 0;
    virtual void SetStatusText(const QString& text) = 0;  // the toolbar's status label
    // A failure in the status label: a text too long for it is cut at its end, so the reason at its
    // start stays readable (an ordinary status is cut at its start); the next SetStatusText undoes it.
    virtual void SetStatusFailureText(const QString& text) { SetStatusText(text); }
    // The messages behind the status label's text, one a line: its tooltip lists them and a click
    // on it shows them (StatusLabelClick). The next SetStatusText drops them.
    virtual void SetStatusDetails(const QStringList&) {}
    virtual QStringList StatusDetails() const { return {}; }
    virtual void BuildStartupControls(StartupControls part) = 0;

    // Page tabs. AddPageTab builds the tab and its controls; the page's record is complete.
    virtual void AddPageTab(const LayoutPage& page) = 0;
    virtual void RemovePageTab(std::int32_t layoutId) = 0;
    virtual void SetPageCaption(std::int32_t layoutId, const QString& caption) = 0;
    virtual void ActivateTab(const TabRef& tab) = 0;
    virtual TabRef ActiveTab() const = 0;

    // Shows the page's values and view state in its controls, then repaints its panes.
    virtual void ShowPage(const LayoutPage& page) = 0;
    // Repaints the page's panes if what they draw changed, as ShowPage does; a refresh calls it
    // as soon as the layout is final, so the panes' painting starts before the rest is shown.
    virtual void ShowPagePanes(const LayoutPage& page) { (void)page; }
    // Rebuilds the request table and the arm list after the page's molds or arms changed.
    virtual void RebuildPageLists(const LayoutPage& page) = 0;
    virtual void RepaintPage(std::int32_t layoutId) = 0;

    // Control values, read when a handler runs and written when code fills a control.
    virtual std::optional<NumberBoxModel> ReadNumberBox(const ControlRef& control) const = 0;
    virtual void WriteNumberBox(const ControlRef& control, const NumberBoxModel& box) = 0;
    // Writes the box only where there is one (a page's row not made yet keeps it); false: none.
    virtual bool WriteExistingNumberBox(const ControlRef& control, const NumberBoxModel& box) = 0;
    virtual QString ReadControlText(const ControlRef& control) const = 0;
    virtual void WriteControlText(const ControlRef& control, const QString& text) = 0;
    virtual std::int32_t ReadItemIndex(const ControlRef& control) const = 0;  // -1 when none

    // Geometry for placing popups: a control's rectangle in its page root, and the root's size.
    virtual QRect ControlRect(const ControlRef& control) const = 0;
    virtual QSize PageRootSize(std::int32_t layoutId) const = 0;

    virtual void HideColorPopup() = 0;
    // Shows the colour popup in the view's page root at its position (moved there when it sat in
    // another page).
    virtual void ShowColorPopup(const ColorPopupView&) {}
    // The toolbar's enabled states, looks and box values for the active tab.
    virtual void ShowToolBar(const ToolbarView&) {}
    virtual void SetAnimationTimerActive(bool active) = 0;

    // Runs the call once the current handler has returned to the event loop.
    virtual void PostToEventLoop(std::function<void()> call) = 0;

    // The control's picture, taken now; empty when it has none. The window paints the step first, so a
    // logged step is on the screen before its picture is taken.
    virtual ControlPicture GrabControlPicture(const ControlRef& control) = 0;

    // The masterdata editor: grid, parameter panel (which also marks the selected row), status
    // line with the Save button, a one-off status text, and the preview's repaint.
    virtual void ShowMasterdataGrid(const MasterdataGridView&) {}
    virtual void ShowMasterdataPanel(const MasterdataPanelView&) {}
    virtual void ShowMasterdataStatus(const MasterdataStatusView&) {}
    virtual void SetMasterdataStatusText(const QString&) {}
    virtual void RepaintMasterdataPreview() {}
    // The settings tab: every control, the unit switch alone, the status line alone.
    virtual void ShowSettingsTab(const SettingsTabView&) {}
    virtual void ShowUnitSwitch(LengthUnit) {}
    virtual void SetSettingsStatus(const QString&) {}
    // The boxes holding typed text not committed yet, with that text.
    virtual std::vector<TypedText> TypedTexts() const { return {}; }
    // Commits the box's typed text exactly as Enter does: its handler runs once.
    virtual void CommitTypedText(const ControlRef&) {}
    // Every box shows its committed text again; no handler runs.
    virtual void DropTypedTexts() {}
};

// Modal dialogs. Tests script the answers.
enum class DialogAnswer : std::int32_t {
    Yes,
    No,
    Closed,
};

// The question asked before a page with unsaved changes closes, with its buttons' captions.
enum class SaveChoice : std::int32_t {
    Save,
    Discard,
    Cancel,  // also a dialog closed otherwise
};

struct SaveChangesQuestion {
    QString text;
    QString save;
    QString discard;
    QString cancel;
    // What a replay answers for the user it replays: at a close they went on without saving.
    SaveChoice replayAnswer = SaveChoice::Discard;
};

struct FileDialogRequest {
    QString title;
    QString filter;  // "Excel Workbook (*.xlsx)|*.xlsx"
    QString defaultSuffix;
    QString folder;
    QString fileName;
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    virtual DialogAnswer AskYesNo(const QString& text) = 0;
    // The entered text, or nothing when cancelled.
    virtual std::optional<QString> AskText(const QString& caption, const QString& prompt,
                                           const QString& value) = 0;
    // The chosen path, or the empty text when cancelled.
    virtual QString OpenFileName(const FileDialogRequest& request) = 0;
    virtual QString SaveFileName(const FileDialogRequest& request) = 0;
    virtual void ShowMessage(const QString& text) = 0;
    virtual SaveChoice AskSaveChanges(const SaveChangesQuestion& question) = 0;
    // Whether to write over what another program saved to a file since this one read it. A replay
    // answers No: the run it replays was never asked about that program's changes.
    virtual DialogAnswer AskOverwrite(const QString& text) { return AskYesNo(text); }
    // A heading over a list that may be long: the window shows it in a box the user can scroll
    // and copy from; anywhere else it is one message.
    virtual void ShowList(const QString& heading, const QStringList& lines)
    {
        ShowMessage((QStringList{heading} + lines).join(QLatin1Char('\n')));
    }
};

// How the session bundle starts: the application title, "Boot" or "Replay", the source file and the
// kind its copy is registered as.
struct SessionStart {
    QString appTitle;
    QString sourceType;
    QString sourceFile;
    QString inputKind;
    bool captureShots = true;

    bool operator==(const SessionStart&) const = default;
};

// The session bundle. The session library implements it and builds the state JSON itself from the
// page or the form it is given.
class ISessionLog {
public:
    virtual ~ISessionLog() = default;
    virtual void StartSession(const SessionStart& start) = 0;
    // pages: every page in order of creation; activeLayoutId: the page of the active tab, or -1;
    // masterdataState: the masterdata's state JSON (empty: none).
    virtual void EndSession(const MainFormState& form, std::span<const LayoutPage> pages,
                            std::int32_t activeLayoutId, const QString& masterdataState) = 0;
    virtual void LogDisplayEnv() = 0;
    // One step: operation, arguments JSON, summary, the control whose picture documents it (kind None
    // for no picture) and the page whose state JSON fingerprints it (null for none).
    virtual void LogUiOp(StepOp op, const QString& argsJson, const QString& summary,
                         const ControlRef& control, const LayoutPage* page) = 0;
    virtual void LogReplayNote(const QString& text) = 0;
    // A line of the bundle's debug.log.
    virtual void LogDebug(const QString& text) = 0;
    // The bundle-relative path of the copy, or the path unchanged when nothing was copied.
    virtual QString RegisterBundleInput(const QString& path, const QString& kind) = 0;
    virtual QString RegisterBundleOutput(const QString& path, const QString& kind) = 0;
    // Returns once everything logged so far is in the bundle on disk (pictures, copies, manifest).
    virtual void Flush() = 0;
};

// A monotonic tick in milliseconds.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::uint64_t NowMs() const = 0;
};

// Where the settings tab's Apply keeps the settings: the program writes setting.json.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    // False with the reason in `error` when the settings could not be kept.
    virtual bool SaveSettings(const AppSettings& settings, QString& error) = 0;
};

class PageSolveWork;  // ui/core/PageSolver.h

// Work a solve may leave for other solves of its page, or start from: the page's own search
// leaves it, the page's row probes start from it. It changes no answer, so inputs compare equal
// whatever it holds, and it keeps nothing alive (a remembered input holds no work).
struct PageSolveWorkLink {
    std::weak_ptr<PageSolveWork> leaveIn;
    std::weak_ptr<const PageSolveWork> startFrom;

    bool operator==(const PageSolveWorkLink&) const { return true; }
};

// One whole solve of a page's requests on one arm.
struct PageSolveInput {
    SharedMolds molds;
    std::vector<std::int32_t> quantities;
    ArmModel arm;
    SolveOptions options;  // catalog null
    std::vector<ManualMove> manualMoves;  // used by the manual-move form only
    PageSolveWorkLink work;  // used by the request form only
    // The request form only: a row probe asks only whether every copy is placed.
    SearchEnd end = SearchEnd::BestLayout;

    bool operator==(const PageSolveInput&) const = default;
};

enum class PageSolveKind : std::int32_t {
    Request,  // the request interface through a one-machine catalog
    ManualMoves,  // the direct search honouring manual moves
};

// The solver as the page uses it. Implementations must allow concurrent calls: probe solves run on
// several threads at once.
class IPageSolver {
public:
    virtual ~IPageSolver() = default;
    virtual LayoutResult Solve(PageSolveKind kind, const PageSolveInput& input) const = 0;
};

// Brings what worker threads worked out back to the window's thread, which runs every handler of
// the controller, every widget and the session log's steps; form and page state, the probes'
// batches, SolveMemo's callers and PaneImageAhead's Start/Blit/Clear are its only. The Qt window
// keeps the calls under a lock of its own and posts only a wake-up that holds nothing; tests keep
// the calls and run them when they choose.
class IWindowThreadDelivery {
public:
    virtual ~IWindowThreadDelivery() = default;
    // May be called from any thread; `call` runs later on the window's thread, calls in the order
    // they were handed over.
    virtual void Deliver(std::function<void()> call) = 0;
    // Window thread only: `call` runs on it once the window has painted what waits to be painted,
    // so work set off by an edit does not compete with showing it. At once where nothing paints.
    virtual void AfterPaint(std::function<void()> call) { call(); }
};

// Sets a flag for the guard's lifetime and restores the value it had before, so a nested region can
// never switch the flag off under an outer one.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag, bool value = true) : flag_(flag), saved_(flag) { flag_ = value; }
    ~ScopedFlag() { flag_ = saved_; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
    bool saved_;
};
