// The cores the program sizes its pools by: those the process may use, as its affinity mask and
// its cgroup's quota grant them, never more than the machine has.

#include "model/CoreBudget.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sched.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

TEST(CoreBudget, QuotaTextsGiveWholeCoresRoundedUp)
{
    struct Case {
        const char* cpuMax;
        unsigned cores;
    };
    const Case cases[] = {
        {"max 100000", 0},
        {"max", 0},
        {"200000 100000", 2},
        {"150000 100000", 2},
        {"50000 100000", 1},
        {"100000", 1},
        {"800000 100000\n", 8},
        {"0 100000", 0},
        {"-1 100000", 0},
        {"abc 100000", 0},
        {"", 0},
        {"100000 0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoresOfCpuMax(c.cpuMax), c.cores) << '"' << c.cpuMax << '"';
    EXPECT_EQ(CoresOfQuota(-1, 100000), 0u);  // v1: no quota
    EXPECT_EQ(CoresOfQuota(250000, 100000), 3u);
}

TEST(CoreBudget, CgroupPathsOfBothHierarchies)
{
    const std::string v2 = "0::/user.slice/session-3.scope\n";
    const std::string v1 = "12:memory:/a\n4:cpu,cpuacct:/docker/abc\n1:name=systemd:/x\n";
    const std::string mixed = v1 + "0::/unified/g\n";
    EXPECT_EQ(CgroupPathOf(v2, ""), "/user.slice/session-3.scope");
    EXPECT_EQ(CgroupPathOf(v2, "cpu"), "");
    EXPECT_EQ(CgroupPathOf(v1, "cpu"), "/docker/abc");
    EXPECT_EQ(CgroupPathOf(v1, "cpuacct"), "/docker/abc");
    EXPECT_EQ(CgroupPathOf(v1, ""), "");
    EXPECT_EQ(CgroupPathOf(mixed, ""), "/unified/g");
    EXPECT_EQ(CgroupPathOf("garbage", ""), "");
}

TEST(CoreBudget, NeverMoreThanTheAffinityMaskAllows)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const unsigned allowed = static_cast<unsigned>(CPU_COUNT(&set));
    EXPECT_GE(HardwareThreads(), 1u);
    EXPECT_LE(HardwareThreads(), allowed);
    EXPECT_LE(HardwareThreads(), std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(SolverPoolThreads(), HardwareThreads() - 1);
}

// Pinned to one CPU (as `taskset -c 0` pins it) before it first asks, a process counts one core,
// whatever the machine has. A child of its own, started afresh, so no earlier answer is kept.
TEST(CoreBudget, APinnedProcessCountsTheCoresItMayUse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            cpu_set_t one;
            CPU_ZERO(&one);
            cpu_set_t set;
            CPU_ZERO(&set);
            sched_getaffinity(0, sizeof set, &set);
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &set)) {
                    CPU_SET(cpu, &one);
                    break;
                }
            sched_setaffinity(0, sizeof one, &one);
            std::exit(static_cast<int>(HardwareThreads() * 10 + SolverPoolThreads()));
        },
        testing::ExitedWithCode(10), "");
}

}  // namespace
