#pragma once
// The scheduler handoff: "--scheduler-layout <file>" at start-up opens an existing layout
// workbook, or builds a page from a JSON description of one arm cycle, solves it and saves it as
// a layout workbook; the page is saved to the same workbook again when the program closes.

#include <QString>

class MainController;
struct ControllerHooks;

// Opens or builds the handoff's page; false with the reason in message. Runs once the session
// bundle has started, yet logs no step and copies nothing into the bundle. A handoff file that is no
// regular file, larger than 1 MiB, asks for too many copies (see kMaxHandoffQuantity), holds a
// length the window's boxes would refuse or one that is no length at all ("<key>" of the arm or a
// mold) is refused; so is one whose solve a stop request (a termination signal) cut short.
bool OpenSchedulerLayout(MainController& controller, QString& message);

// Saves the handoff's page back to its workbook unless the user closed it; reports nothing.
void SaveSchedulerLayoutOnExit(MainController& controller);

// Sets the controller's handoff hooks to the two functions above.
void InstallSchedulerHandoff(ControllerHooks& hooks);
