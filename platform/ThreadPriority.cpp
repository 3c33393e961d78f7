#include "platform/ThreadPriority.h"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// Five nice steps: the window's thread gets about three times the share of a background thread
// on a shared core, while background work still runs at full speed on an idle one.
constexpr int kBackgroundSteps = 5;

}  // namespace

LoweredThread LowerThisThreadPriority()
{
    // On Linux a nice value belongs to the thread, named by its kernel id.
    LoweredThread thread;
    thread.threadId = ::syscall(SYS_gettid);
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread.threadId));
    if (now == -1 && errno != 0)
        return thread;
    thread.normal = now;
    thread.lowered = now + kBackgroundSteps;
    thread.valid = ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread.threadId), thread.lowered) == 0;
    return thread;
}

bool SetLoweredThreadPriority(const LoweredThread& thread, bool lowered)
{
    if (!thread.valid)
        return false;
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread.threadId),
                         lowered ? thread.lowered : thread.normal)
           == 0;
}

void NameThisThread(const char* name)
{
    const std::string kept(name, ::strnlen(name, 15));
    ::pthread_setname_np(::pthread_self(), kept.c_str());
}

}  // namespace platform
