#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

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

// Another thread gives a lowered thread its normal priority back and lowers it again: the end of
// the program does not wait on work that gives way to busy cores.
TEST(ThreadPriority, AnotherThreadRaisesALoweredOneBack)
{
    const int before = ThisThreadNice();
    if (before >= 19)
        GTEST_SKIP() << "already at the lowest priority";
    std::promise<platform::LoweredThread> lowered;
    std::promise<void> checked;
    std::vector<int> seen;
    std::thread worker([&] {
        lowered.set_value(platform::LowerThisThreadPriority());
        checked.get_future().wait();
    });
    const platform::LoweredThread thread = lowered.get_future().get();
    const auto niceOf = [&thread] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread.threadId)); };
    ASSERT_TRUE(thread.valid);
    seen.push_back(niceOf());
    const bool raised = platform::SetLoweredThreadPriority(thread, false);
    seen.push_back(niceOf());
    EXPECT_TRUE(platform::SetLoweredThreadPriority(thread, true));
    seen.push_back(niceOf());
    checked.set_value();
    worker.join();
    EXPECT_EQ(ThisThreadNice(), before);
    if (!raised)
        GTEST_SKIP() << "this system refuses to raise a priority back";
    EXPECT_EQ(seen, (std::vector<int>{thread.lowered > 19 ? 19 : thread.lowered, before,
                                      thread.lowered > 19 ? 19 : thread.lowered}));
}
