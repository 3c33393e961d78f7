#pragma once
// The replay runner: a recorded step file (a bundle's replay_log.txt or a hand-written JSON-lines
// file) runs through the controller's own handlers, its assertions are checked, and a result file
// is written into the bundle and beside the replay file. With the exit option the program ends
// with 0 after a success and 1 after a failure.
//
// The file is read one line at a time, so memory follows the longest line (at most 1 MiB), never
// the file (at most 256 MiB).
//
// Failure texts of the runner's own checks (English only, fixed): "Replay file not found: <path>",
// "Replay file is not a regular file: <path>" (a FIFO, a device or a folder, never opened), "Unable
// to read replay file: <reason>", "Replay line is longer than 1 MiB.", "Replay line is not a JSON object.", "Replay does not support op: <op>", "Replay failed at op:
// <op>", "Scheduler layout handoff failed: <reason>" (before any step), and the texts of each
// operation below and in ReplayOps.h.

#include "ui/core/MainController.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// What the runner needs beyond the controller and its seams.
struct ReplayEnvironment {
    QString sessionDir;  // the run's bundle folder; empty when no bundle was made
    std::function<QString()> buildInfoJson;  // "{}" when empty
    std::function<void()> processEvents;  // one pass over the pending window messages
    std::function<void(std::int32_t milliseconds)> sleep;
    // Ends the program with the code once the session has ended (the replay's exit option).
    std::function<void(int exitCode)> exitProgram;
    // Render shots of replayed steps into the bundle's shots folder.
    bool renderShots = true;
    // True once a termination signal asked the program to end: the replay stops before its next step.
    std::function<bool()> stopRequested;
};

// The counters and the last step of one run, as the result file reports them.
struct ReplayOutcome {
    bool success = false;
    std::int32_t totalSteps = 0;
    std::int32_t executedUiOps = 0;
    std::int32_t failedStepId = -1;
    QString failedOp;
    QString message;
    QStringList warnings;  // the handoff's, written as "warnings" when there are any
};

// Runs the whole replay of the form's ReplayFile and finishes it (FinishReplay); true on success.
bool RunReplay(MainController& controller, const ReplayEnvironment& env);

// Waits for the session's bundle writes, writes the result file, reports a failure through the
// controller's reportFailure hook ("Replay failed: <message>") and, with ReplayExit, ends the
// session and the program.
void FinishReplay(MainController& controller, const ReplayEnvironment& env, const ReplayOutcome& outcome);

// The result file's text: two-space indentation, LF line ends, keys replayFile, buildInfo,
// success, totalSteps, executedUiOps, failedStepId, failedOp, message, stateFingerprint.
QString BuildReplayResultText(const QString& replayFile, const QString& buildInfoJson,
                              const ReplayOutcome& outcome, const QString& stateFingerprint);

// Writes replay_result.json into the bundle folder and the copy <stem>_replay_result.json beside
// the replay file when that is a regular file (never creating that folder). Nothing unless the
// form is in replay mode.
void WriteReplayResult(MainController& controller, const ReplayEnvironment& env,
                       const ReplayOutcome& outcome);

// True when the replay file's first step is a recorded handoff (SchedulerLayout), which builds the
// run's first page itself; false for any other file, and one that cannot be read.
bool ReplayStartsWithHandoff(const QString& replayFile);

// Runs one "UiOp" step; false with the failure text (may be empty) when it failed.
bool RunReplayOp(MainController& controller, const ReplayEnvironment& env, const QString& op,
                 const QJsonObject& args, QString& failure);

// Renders the page's 3D view into the bundle's shots folder as <step>_Render3d_<op>.png (stepId
// above 0, replay mode and a bundle folder only); false with the reason when it could not be saved.
bool SaveReplayShot(MainController& controller, const ReplayEnvironment& env, std::int32_t layoutId,
                    std::int32_t stepId, const QString& op, QString& error);

class BundleSessionLog;
struct MainFormState;

// What the running program tells its replay, and learns of it.
struct ReplayRunWatch {
    std::function<bool()> stopRequested;  // see ReplayEnvironment
    std::optional<bool> succeeded;  // set once the replay has written its result
};

// One pass over the window's pending messages as the running program's replay makes it between
// steps and while it waits: widgets deleted later (a closed page's) are deleted too.
void ProcessWindowMessages();

// Ends the running program's event loop with `code`, its windows hidden first: the loop would
// otherwise paint them once more on its way out (tens of milliseconds for a page of a thousand
// copies, seen by no one).
void LeaveEventLoopToExit(int code);

// Sets the controller's replay hook for the running program: the bundle's folder and build
// information, the Qt event loop, and with the exit option LeaveEventLoopToExit with the result.
// The watch outlives the program's event loop.
void InstallReplayRunner(ControllerHooks& hooks, BundleSessionLog& session, ReplayRunWatch& watch);

// The program's exit code once its event loop returned loopCode: 1 in a run given a replay whose
// replay did not finish with success (it failed, or a signal or the window's close ended the run
// first), or given a handoff that failed (a signal during its solve included); else loopCode.
int ProgramExitCode(const MainFormState& state, const ReplayRunWatch& watch, int loopCode);
