#pragma once
// How many cores the program may use, and how many threads each pool is given from that count.
// What each thread runs and why is written beside its owner (solver/WorkerPool.h,
// ui/core/RowProbeRunner.h, drawing/Canvas.h, session/BundleWriter.h, ui/core/Seams.h) and
// together in docs/architecture.md, "Threads".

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
