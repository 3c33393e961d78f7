#pragma once
// The scheduler handoff: "--scheduler-layout <file>" at start-up opens an existing layout
// workbook, or builds a page from a JSON description of one arm cycle, solves it and saves it as
// a layout workbook; the page is saved to the same workbook again when the program closes.

#include <QString>

class MainController;
struct ControllerHooks;

// Opens or builds the handoff's page; false with the reason in message. Runs once the session
// bundle has started. A handoff file that is no
// regular file, larger than 1 MiB, asks for too many copies (see kMaxHandoffQuantity), holds a
// length the window's boxes would refuse or one that is no length at all ("<key>" of the arm or a
// mold) is refused; so is one whose solve a stop request (a termination signal) cut short.
bool OpenSchedulerLayout(MainController& controller, QString& message);

// One handoff: its file and, for a replay, the workbook every write goes to instead of the one
// the handoff names (the replay's outputs, never the recorded run's file).
struct SchedulerRun {
    QString handoffPath;
    QString workbookOverride;
};

// OpenSchedulerLayout for the given run. On success the page is recorded as a SchedulerLayout
// step naming the bundle's copy of what was read (the handoff, or the workbook it opened), and
// the workbook the handoff wrote is copied into the bundle's outputs. Warnings (unknown or repeated
// keys, a workbook opened instead of the handoff's molds) go to debug.log, stderr and the
// replay's result.
bool OpenSchedulerLayoutFrom(MainController& controller, const SchedulerRun& run, QString& message);

// Saves the handoff's page back to its workbook unless the user closed it, as a SaveLayout step
// with the workbook's copy in the bundle; a failure goes to debug.log and stderr.
void SaveSchedulerLayoutOnExit(MainController& controller);

// Sets the controller's handoff hooks to the two functions above.
void InstallSchedulerHandoff(ControllerHooks& hooks);
