#include "platform/HeapReuse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>

namespace {

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Takes `count` blocks of `bytes`, writes each and frees them all; the page faults it took.
long FaultsOfARound(std::size_t count, std::size_t bytes)
{
    const long before = MinorFaults();
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < count; ++i) {
        blocks.push_back(std::malloc(bytes));
        if (blocks.back())
            std::memset(blocks.back(), 1, bytes);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    return MinorFaults() - before;
}

}  // namespace

// A solve frees and takes again blocks of a few hundred kilobytes: freed, they stay with the process
// for the next round instead of going back to the system and coming back as page faults.
TEST(HeapReuse, ARoundOfBlocksTakenAgainTakesNoPageFaults)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the allocator takes no such settings";
#else
    ASSERT_TRUE(platform::KeepFreedHeapForReuse());
    constexpr std::size_t kCount = 32;
    constexpr std::size_t kBlock = std::size_t{512} << 10;
    const long pages = static_cast<long>(kCount * kBlock / 4096);
    FaultsOfARound(kCount, kBlock);
    EXPECT_LT(FaultsOfARound(kCount, kBlock), pages / 10) << "of " << pages << " pages";
#endif
}
