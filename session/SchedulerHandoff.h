#pragma once
// The scheduler handoff: "--scheduler-layout <file>" at start-up opens an existing layout
// workbook, or builds a page from a JSON description of one arm cycle, solves it and saves it as
// a layout workbook; the page is saved to the same workbook again when the program closes.

#include <QString>

class MainController;
struct ControllerHooks;

// Opens or builds the handoff's page; false with the reason in message. Runs before the session
// bundle starts, so nothing of it is logged or copied into the bundle. A handoff file that is no
// regular file, larger than 1 MiB, asks for too many copies (see kMaxHandoffQuantity) or holds a
// length the window's boxes would refuse ("<key>" of the arm or a mold) is refused.
bool OpenSchedulerLayout(MainController& controller, QString& message);

// Saves the handoff's page back to its workbook unless the user closed it; reports nothing.
void SaveSchedulerLayoutOnExit(MainController& controller);

// Sets the controller's handoff hooks to the two functions above.
void InstallSchedulerHandoff(ControllerHooks& hooks);
