#pragma once
// Background threads (row probes, session bundle writes) give way to the window's thread: on a
// machine whose cores are all busy, a quantity edit is painted before the work it set off.

namespace platform {

// Lowers the calling thread's scheduling priority a few steps below the process's. Never raises it,
// and a system that refuses leaves it as it was.
void LowerThisThreadPriority();

}  // namespace platform
