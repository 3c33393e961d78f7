#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

int ThisThreadNice()
{
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

}  // namespace

// A background thread gives way to the others; the thread that started it keeps its priority.
TEST(ThreadPriority, OnlyTheCallingThreadIsLowered)
{
    const int before = ThisThreadNice();
    int worker = before;
    std::thread([&] {
        platform::LowerThisThreadPriority();
        worker = ThisThreadNice();
    }).join();
    EXPECT_EQ(ThisThreadNice(), before);
    if (before >= 19)
        GTEST_SKIP() << "already at the lowest priority";
    EXPECT_GT(worker, before);
}
