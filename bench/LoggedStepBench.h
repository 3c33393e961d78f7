#pragma once
// The window-thread cost of one logged step with a real picture of the page (part of ui_bench).

#include "session/BundleSessionLog.h"

#include <QApplication>
#include <QString>

// Builds the real window on the bundled sample masterdata (offscreen unless QT_QPA_PLATFORM says
// otherwise), logs `steps` quantity steps into a session bundle in a private folder and prints
//   ui_bench: logged step <x> ms on the window's thread
// (the median), with the synchronous bundle writes beside it for comparison. False when the
// window or the bundle could not be made.
bool PrintLoggedStepBench(int steps);

// The processor time of the calling thread in ms: on a busy machine the wall time of a step also
// holds the time other programs had the core.
double ThreadCpuMs();

// The bench's one QApplication (offscreen unless QT_QPA_PLATFORM says otherwise).
QApplication& BenchApplication();

// A session bundle in `folder`: the program seems to lie there, so its tmp holds the bundle.
SessionContext BenchSessionContext(const QString& folder, BundleWriting writing, const AppProfile& profile,
                                   const AppSettings& settings);
