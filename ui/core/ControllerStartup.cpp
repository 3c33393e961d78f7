// The form's own events: start-up, show, close-down, the animation timer and the tab change.

#include "ui/core/MainController.h"

#include "model/JsonText.h"

#include <algorithm>
#include <utility>

namespace {

constexpr double kMinTickSeconds = 0.01;
constexpr double kMaxTickSeconds = 0.08;

// The parts ask their questions through the answering dialogs, never the window's directly.
ControllerSeams AskingThrough(const ControllerSeams& seams, IDialogs& dialogs)
{
    return {seams.view,   dialogs,         seams.session,      seams.clock,
            seams.solver, seams.workbooks, seams.settingsStore};
}

WindowSeams WindowParts(const ControllerSeams& seams)
{
    return {seams.view, seams.dialogs, seams.session};
}

}  // namespace

MainController::MainController(ControllerSeams seams, AppProfile profile, AppSettings settings)
    : answers_(seams.dialogs, state_, seams.session),
      seams_(AskingThrough(seams, answers_)),
      profile_(std::move(profile)),
      settings_(std::move(settings), seams.settingsStore),
      steps_(seams.session),
      masterdataStore_(seams.workbooks, fileGuard_),
      colors_(*this, pages_, seams.view),
      pipeline_(*this, state_, pages_, masterdataStore_, colors_, seams.view, seams.solver),
      runner_(pages_, pipeline_, steps_, seams_.session),
      files_(*this, state_, pages_, masterdataStore_, pipeline_, colors_, WindowParts(seams_),
             seams.workbooks, fileGuard_, steps_),
      masterdata_(*this, state_, masterdataStore_, pipeline_, colors_, WindowParts(seams_), steps_),
      settingsTab_(*this, state_, pages_, pipeline_, masterdata_, settings_, WindowParts(seams_)),
      edits_(*this, state_, pages_, pipeline_, colors_, WindowParts(seams_), runner_)
{
    pipeline_.Views().SetEditChecks(edits_);
    colors_.SetEditRunner(runner_);
}

void MainController::FormCreate(const QStringList& arguments, const QString& currentDir)
{
    IViewHost& view = seams_.view;
    ScopedFlag programTabs(state_.ProgramTabChange);  // the tabs come and go as start-up builds them
    view.SetWindowCaption(MainFormCaption(profile_));
    view.SetStatusText(QString());
    view.SetAnimationTimerActive(false);
    state_.LastTick = seams_.clock.NowMs();
    ParseCommandLine(state_, arguments, currentDir);
    view.BuildStartupControls(StartupControls::ButtonStyles);
    view.BuildStartupControls(StartupControls::HeaderToolBar);
    view.BuildStartupControls(StartupControls::SettingsTab);
    RefreshSettingsTab();
    view.BuildStartupControls(StartupControls::ColorPopup);

    // The import never fails as a whole: what could not be read shows up as its messages.
    const platform::FileIdentity masterdataRead = FileGuard::Identify(profile_.masterdataPath);
    masterdataStore_.Load(hooks_.loadMasterdata ? hooks_.loadMasterdata(profile_.masterdataPath)
                                                : seams_.workbooks.LoadMasterdata(profile_.masterdataPath));
    if (!profile_.masterdataPath.isEmpty())
        fileGuard_.Remember(profile_.masterdataPath, masterdataRead);
    state_.MasterdataPath = masterdataStore_.Data().workbookPath;
    masterdata_.UpdateMasterdataToolbarStatus();
    view.BuildStartupControls(StartupControls::MasterdataTabs);
    masterdata_.BuildMasterdataTabs();

    SessionStart start;
    start.appTitle = MainFormCaption(profile_);
    start.captureShots = true;
    if (state_.ReplayMode) {
        start.sourceType = QStringLiteral("Replay");
        start.sourceFile = state_.ReplayFile;
        start.inputKind = QStringLiteral("replay_log");
    } else {
        start.sourceType = QStringLiteral("Boot");
        if (state_.SchedulerMode) {
            start.sourceFile = state_.SchedulerPath;
            start.inputKind = QStringLiteral("scheduler_layout");
        } else {
            start.sourceFile = masterdataStore_.Data().workbookPath;
            start.inputKind = QStringLiteral("masterdata");
        }
    }
    // The bundle exists before the handoff: a handoff that solves for long or is stopped still
    // leaves its record, and its page is the step log's first step.
    seams_.session.StartSession(start);
    // A replay or a handoff is the run's source: the masterdata it ran on goes into the bundle too.
    if (start.inputKind != QLatin1String("masterdata") && !masterdataStore_.Data().workbookPath.isEmpty())
        seams_.session.RegisterBundleInput(masterdataStore_.Data().workbookPath,
                                           QStringLiteral("masterdata"));
    // The import ran before the bundle existed; an operator reading the bundle sees its warnings.
    for (const QString& message : masterdataStore_.Data().messages)
        seams_.session.LogDebug(QStringLiteral("Masterdata warning: ") + message);

    if (state_.SchedulerMode) {
        QString error;
        const bool opened = hooks_.openSchedulerLayout && hooks_.openSchedulerLayout(*this, error);
        if (!opened) {
            NewLayoutPage();
            state_.SchedulerFailure =
                error.isEmpty() ? QStringLiteral("Unable to open scheduler layout.") : error;
            view.SetStatusFailureText(state_.SchedulerFailure);
            if (hooks_.reportFailure)
                hooks_.reportFailure(SchedulerFailureReport(state_.SchedulerFailure));
            seams_.session.LogDebug(SchedulerFailureReport(state_.SchedulerFailure));
        }
    } else if (!(state_.ReplayMode && hooks_.replayBuildsFirstPage && hooks_.replayBuildsFirstPage(*this))) {
        NewLayoutPage();
    }
}

void MainController::FormShow()
{
    seams_.session.LogDisplayEnv();
    if (!state_.ReplayMode || state_.ReplayStarted)
        return;
    state_.ReplayStarted = true;
    // The replay pumps the event loop between steps; it runs after the show handler returned, so the
    // window is fully shown and laid out before the first step.
    seams_.view.PostToEventLoop([this] {
        if (hooks_.runReplay)
            hooks_.runReplay(*this);
    });
}

void MainController::FormDestroy()
{
    CloseDown(SaveBack::Yes);
}

void MainController::EndSessionForExit()
{
    CloseDown(SaveBack::No);
}

void MainController::CloseDown(SaveBack saveBack)
{
    if (destroyed_)
        return;
    destroyed_ = true;
    seams_.view.SetAnimationTimerActive(false);
    // Nobody is left to see their marks: probes not yet started never start, and the program's end
    // does not wait for threads started only to be stopped.
    for (const LayoutPage& page : pages_)
        pipeline_.ForgetPage(page.layoutId);
    if (saveBack == SaveBack::Yes)
        SaveSchedulerLayoutBack();
    seams_.session.EndSession(state_, pages_, ActiveLayoutId(),
                              hooks_.masterdataState ? hooks_.masterdataState(*this) : QString());
}

void MainController::SaveSchedulerLayoutBack()
{
    if (hooks_.saveSchedulerLayoutOnExit)
        hooks_.saveSchedulerLayoutOnExit(*this);
}

void MainController::SaveBackBeforeClose(std::int32_t layoutId)
{
    if (!state_.SchedulerSaved || state_.SchedulerLayoutId != layoutId)
        return;
    // The close's own step stands for it: a replay of the close saves the page back again.
    const ScopedFlag quiet = steps_.Quiet();
    SaveSchedulerLayoutBack();
}

void MainController::ShowPageSaved(std::int32_t layoutId, const QString& text)
{
    seams_.view.SetStatusText(text);
    state_.SavedStatusLayoutId = layoutId;
}

bool MainController::RefreshWaitsForRowMarks() const
{
    // A replay goes on with the marks final, as it always has. A handoff's page, built before the
    // replay starts, is saved without waiting for them: its probes run once the window shows.
    return state_.ReplayMode && (state_.ReplayStarted || !state_.SchedulerMode);
}

void MainController::SetAnimationTimer(bool active)
{
    if (active)
        state_.LastTick = seams_.clock.NowMs();
    seams_.view.SetAnimationTimerActive(active);
}

void MainController::AnimationTimerTick()
{
    const std::uint64_t now = seams_.clock.NowMs();
    const std::uint64_t elapsed = now - state_.LastTick;
    state_.LastTick = now;
    if (pages_.empty()) {
        seams_.view.SetAnimationTimerActive(false);
        return;
    }
    const double dt = std::clamp(static_cast<double>(elapsed) / 1000.0, kMinTickSeconds, kMaxTickSeconds);
    bool anyPlayed = false;
    for (LayoutPage& page : pages_.MutableAll()) {
        if (!page.simPlaying)
            continue;
        anyPlayed = true;
        edits_.AdvanceSimulation(page, dt);
    }
    if (!anyPlayed)
        seams_.view.SetAnimationTimerActive(false);
}

void MainController::TabControlMainChange()
{
    // Leaving a box's tab normally commits it as it loses the focus; what is left is taken now,
    // before a mode switch or a sync question.
    CommitPendingTyping(TypingExit::Staying);
    HideColorPopup();

    const TabRef tab = seams_.view.ActiveTab();
    pipeline_.Probes().SetShownPage(ActiveLayoutId());
    // "Saved: <file>" speaks of one page: on any other tab the line is the masterdata's again.
    const bool savedPageShown = tab.kind == TabKind::Layout && tab.layoutId == state_.SavedStatusLayoutId;
    if (state_.SavedStatusLayoutId >= 0 && !savedPageShown) {
        state_.SavedStatusLayoutId = -1;
        masterdata_.UpdateMasterdataToolbarStatus();
    }
    if (tab.kind == TabKind::Settings)
        RefreshSettingsTab();
    // Only the user's choice of a masterdata tab switches the editor's mode and is logged.
    if ((tab.kind == TabKind::MoldData || tab.kind == TabKind::ArmData) && !state_.ProgramTabChange)
        masterdata_.ShowChosenTab(tab);
    CheckLayoutRevisions();
    pipeline_.Views().UpdateToolBarState();
}
