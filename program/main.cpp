// The program entry: profile, settings, main window, message loop.

#include "app/AppProfile.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "model/CoreBudget.h"
#include "model/SolverContext.h"
#include "platform/HeapReuse.h"
#include "session/BundleSessionLog.h"
#include "session/Replay.h"
#include "session/SchedulerHandoff.h"
#include "ui/widgets/MainForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QThreadPool>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gSignalFds[2] = {-1, -1};
std::atomic<bool> gTerminationSignalled{false};

void OnTerminationSignal(int)
{
    gTerminationSignalled.store(true, std::memory_order_relaxed);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalFds[0], &byte, 1);
    // Whatever is solving (a handoff, a page, a row's probe, a replay's wait for the marks) stops:
    // the run is ending, and no answer of it is shown or saved any more.
    RequestSearchStop();
}

// SIGTERM and SIGINT end the run at once, asking nothing and saving nothing (the window core names
// the unsaved work it discards in debug.log). Caught from before the window is built: a signal
// during a long start-up (a scheduler handoff's solve) stops the searches, and the run ends as
// soon as its message loop runs.
void CatchTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalFds) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// The one way a signal ends the run. exit() leaves every event loop, a question's too, and no
// question opens after it.
void EndOnTerminationSignals(THvMainForm& form)
{
    if (gSignalFds[1] < 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, &form);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(gSignalFds[1], &byte, 1);
        LeaveEventLoopToExit(form.Controller().EndOnTerminationSignal());
    });
}

bool IsHeadless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void WriteToStderr(const QString& message)
{
    std::fprintf(stderr, "halvorsett: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

void ShowStartupError(const QString& message)
{
    WriteToStderr(message);
    if (!IsHeadless())
        QMessageBox::critical(nullptr, QStringLiteral("Halvorsett"), message);
}

// Test automation only: report the caption once the window is on screen.
void ReportShownForAutomation(const THvMainForm& form)
{
    std::printf("automation: window shown: %s\n", form.windowTitle().toUtf8().constData());
    std::fflush(stdout);
}

int RunProgram()
{
    return RunStartupGuarded(
        [] {
            AppProfile profile;
            AppSettings settings;
            PrepareStartup(profile, settings, kBuildEditionKind);
            QApplication::setApplicationName(QStringLiteral("Halvorsett"));
            // Declared before the form: the form's close-down ends the session.
            SessionContext context = ProgramSessionContext(profile, settings);
            // A signal's end does not wait for step pictures still to be encoded.
            context.signalled = [] { return gTerminationSignalled.load(std::memory_order_relaxed); };
            BundleSessionLog session(std::move(context));
            CatchTerminationSignals();
            ReplayRunWatch replay;
            replay.stopRequested = [] { return gTerminationSignalled.load(std::memory_order_relaxed); };
            MainFormSetup setup{&session, [&session, &replay](MainController& controller) {
                                    controller.Hooks().reportFailure = WriteToStderr;
                                    InstallSchedulerHandoff(controller.Hooks());
                                    InstallReplayRunner(controller.Hooks(), session, replay);
                                }};
            setup.profile = std::move(profile);
            setup.settings = std::move(settings);
            THvMainForm form(std::move(setup));
            session.SetViewHost(&form);
            session.SetDisplayWindow([&form] { return form.windowHandle(); });
            if (qEnvironmentVariableIntValue("HALVORSETT_AUTOMATION_REPORT_SHOWN") == 1)
                form.AfterShow = [&form] { ReportShownForAutomation(form); };
            // A test closes the window as a user does (a signal saves nothing), once it is shown.
            if (qEnvironmentVariableIntValue("HALVORSETT_AUTOMATION_CLOSE_WHEN_SHOWN") == 1)
                form.AfterShow = [&form] {
                    QMetaObject::invokeMethod(
                        &form, [&form] { form.close(); }, Qt::QueuedConnection);
                };
            EndOnTerminationSignals(form);
            // A headless run has no desktop to fill: it keeps the form's designed 1440 x 900, so
            // replays and screenshots see the panes and the request table at a usable size.
            if (QGuiApplication::platformName() == QLatin1String("offscreen"))
                form.show();
            else
                form.ShowMaximizedOnScreen();
            const int loopCode = QApplication::exec();
            // Nothing is solved once the loop has ended: probes still running stop instead of
            // holding up the close.
            RequestSearchStop();
            // The close-down (a handoff's save-back) runs before the exit code is taken: a layout
            // that did not reach its file fails the run.
            form.Controller().FormDestroy();
            return ProgramExitCode(form.Controller().State(), replay, loopCode);
        },
        ShowStartupError);
}

}  // namespace

int main(int argc, char** argv)
{
    platform::KeepFreedHeapForReuse();
    // The application object comes first: Qt needs it before any window and to show a start-up error.
    QApplication app(argc, argv);
    QThreadPool::globalInstance()->setMaxThreadCount(static_cast<int>(PanePoolThreads()));
    return RunProgram();
}
