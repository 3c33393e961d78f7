// The replay as the running program starts it: on the Qt event loop after the window is shown.

#include "session/BundleSessionLog.h"
#include "session/Replay.h"
#include "session/StateJson.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <chrono>
#include <thread>

void ProcessWindowMessages()
{
    QCoreApplication::processEvents();
    // The replay runs inside one of the event loop's calls, so a widget deleted later (a closed
    // page's) would wait for that call to return: deleted now, a long replay holds no closed page.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void LeaveEventLoopToExit(int code)
{
    for (QWindow* window : QGuiApplication::topLevelWindows())
        window->hide();
    QCoreApplication::exit(code);
}

void InstallReplayRunner(ControllerHooks& hooks, BundleSessionLog& session, ReplayRunWatch& watch)
{
    hooks.runReplay = [&session, &watch](MainController& controller) {
        ReplayEnvironment env;
        env.sessionDir = session.Log().GetSessionDir();
        env.buildInfoJson = [&session] { return session.Log().GetBuildInfoJson(); };
        env.processEvents = ProcessWindowMessages;
        env.sleep = [](std::int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        // The session has ended and the form's close-down will do nothing: leave the event loop.
        env.exitProgram = [&watch](int code) {
            watch.succeeded = code == 0;
            LeaveEventLoopToExit(code);
        };
        env.stopRequested = watch.stopRequested;
        watch.succeeded = RunReplay(controller, env);
    };
    hooks.replayBuildsFirstPage = [](const MainController& controller) {
        return controller.State().ReplayFile.isEmpty()
                   ? false
                   : ReplayStartsWithHandoff(controller.State().ReplayFile);
    };
    hooks.masterdataState = [](const MainController& controller) {
        return BuildMasterdataStateJson(controller.Masterdata(), controller.MasterdataEditor());
    };
}

int ProgramExitCode(const MainFormState& state, const ReplayRunWatch& watch, int loopCode)
{
    const bool replayFailed = state.ReplayMode && !watch.succeeded.value_or(false);
    const bool handoffFailed = state.SchedulerMode && !state.SchedulerFailure.isEmpty();
    return replayFailed || handoffFailed ? 1 : loopCode;
}
