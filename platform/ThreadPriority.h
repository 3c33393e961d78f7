#pragma once
// Background threads (row probes, session bundle writes) give way to the window's thread: on a
// machine whose cores are all busy, a quantity edit is painted before the work it set off.

namespace platform {

// A thread lowered by LowerThisThreadPriority: its kernel id and its nice values before and after.
struct LoweredThread {
    long threadId = 0;
    int normal = 0;
    int lowered = 0;
    bool valid = false;  // false: the system refused, the thread runs as it did
};

// Lowers the calling thread's scheduling priority a few steps below the process's. Never raises it,
// and a system that refuses leaves it as it was.
LoweredThread LowerThisThreadPriority();

// Gives a lowered thread its normal priority back (lowered false) or lowers it again; any thread
// may call it. Raising it back needs the right to lower a nice value (root, or RLIMIT_NICE); a
// system that refuses leaves it lowered. False when the thread runs at a priority other than asked.
bool SetLoweredThreadPriority(const LoweredThread& thread, bool lowered);

// Names the calling thread as `top` and /proc show it (at most 15 bytes are kept), so the threads
// of each pool can be told apart when the program is measured.
void NameThisThread(const char* name);

}  // namespace platform
