#pragma once
// Background threads (row probes, session bundle writes) give way to the window's thread: on a
// machine whose cores are all busy, a quantity edit is painted before the work it set off.

namespace platform {

// Lowers the calling thread's scheduling priority a few steps below the process's. Never raises it,
// and a system that refuses leaves it as it was.
void LowerThisThreadPriority();

// Names the calling thread as `top` and /proc show it (at most 15 bytes are kept), so the threads
// of each pool can be told apart when the program is measured.
void NameThisThread(const char* name);

}  // namespace platform
