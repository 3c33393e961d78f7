#include "platform/LargeBlock.h"

#include <cstdlib>
#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* AllocateLargeBlock(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (bytes < kHugePage)
        return std::malloc(bytes);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    // Only a hint: without huge pages the block is ordinary memory.
    if (block)
        ::madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void FreeLargeBlock(void* block)
{
    std::free(block);
}

}  // namespace platform
