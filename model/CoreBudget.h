#pragma once
// How many cores the program uses, and the one page on its threads: where each piece of work
// runs, how work and pictures are handed over, and who sizes each pool.
//
// The window's thread runs every handler of the controller (ui/core), every widget, the session
// log's steps and the calls that come back through IWindowThreadDelivery. Form and page state,
// RowProbeRunner's batches map, SolveMemo's callers and PaneImageAhead's Start/Blit/Clear are the
// window thread's only. A worker hands a call to it through THvMainForm::Deliver, which keeps the
// calls under a lock of its own; Qt's event queue only carries a wake-up that holds nothing.
//
// Threads besides it, each for a reason of its own:
// - The solver's pool (solver/WorkerPool: WorkerPool::Shared(), SolverPoolThreads() threads).
//   A search that runs long posts helpers for its spread attempts there, and SolveMemo::SolveAll
//   posts helpers for a batch of calls. Both run the work on the calling thread too and take it
//   item by item from a shared counter, so a helper that never gets a thread costs nothing and
//   a pool task that spreads in turn never waits for tasks queued behind it (SpreadGate).
// - The row probes (ui/core/RowProbeRunner, RowProbeThreads() threads, sized by
//   PagePipeline::SetProbeWorkers). A pool of their own: they run at a lowered priority for as
//   long as a page's probes take, behind the shown page's, and must not hold the solver's pool
//   that the window's own solve spreads over. A probe's answer reaches the window's thread through
//   IWindowThreadDelivery; the flags it wrote are published under the runner's mutex first.
// - Qt's global pool (QThreadPool::globalInstance(), PanePoolThreads() threads, set by the
//   program at start). Qt's raster engine splits large fills over it; we paint panes there and
//   make the session's picture buffers ahead (PictureBuffers). A pane is painted on one thread at
//   a time, never by two into one image:
//   - the 3D pane's kept image (PaintPaneOnOnePoolThread) is the window thread's own, lent to one
//     pool thread while the window's thread waits; on any other thread a pane is painted into an
//     image of its own;
//   - an image painted ahead (PaneImageAhead) is made by the thread that starts it, painted by one
//     pool thread and read by the starting thread only once Blit or Clear has waited for its end.
//   Qt hands its tasks over in code built without ThreadSanitizer, so every hand-off of ours also
//   goes through an atomic or a mutex of our own: every task we start there through
//   PaintingHandOff (drawing/Canvas.cpp: released by the thread that has written, acquired by the
//   one about to read; StartOnPool for the picture buffers), a painting back through its own
//   atomic, a made buffer back under PictureBuffers' mutex.
// - The session bundle's writer (session/BundleWriter): one thread, so that the writes of a
//   bundle run in the order they were posted. The window's thread takes a step's picture and
//   posts a write that owns its copy of it.
// The images drawing/ keeps for any thread (the 2D panes' disc backgrounds, the 3D pane's disc
// pictures, the spider visuals) sit each list under its own lock; an image in them is never
// changed once kept and is handed out as a shared copy.

#include <string>

// The cores this process may use, at least 1: the CPUs of its affinity mask (taskset, cpusets),
// fewer where its cgroup's quota (cgroup v2 cpu.max, v1 cpu.cfs_quota_us, of its group or a parent)
// grants less time, rounded up to whole cores. Asked of the system once: each ask reads files
// under /proc and /sys, which every solve would otherwise pay for.
unsigned HardwareThreads();

// The whole cores a quota of `quota` microseconds in every `period` grants, rounded up; 0 for no
// quota (a quota or period of 0 or below).
unsigned CoresOfQuota(long long quota, long long period);
// The same of a cgroup v2 cpu.max text ("max 100000", "150000 100000"); 0 for "max" or no number.
unsigned CoresOfCpuMax(const std::string& text);
// The path of the process's cgroup in a /proc/self/cgroup text: of the v1 hierarchy holding
// `controller`, or of the v2 one (the "0::" line) for an empty controller; empty when none.
std::string CgroupPathOf(const std::string& procSelfCgroup, const std::string& controller);

// The solver's pool: one thread per core but one, as the thread that posts work helps too.
unsigned SolverPoolThreads();

// The row probes' workers: one core is left to the window's thread, which shows the page while
// they run; at least one.
unsigned RowProbeThreads();

// Qt's global pool, which paints panes: one thread per core.
unsigned PanePoolThreads();
