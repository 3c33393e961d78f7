#pragma once
// Memory for large buffers that are filled at once (a step's picture of the page): in huge pages
// where the system offers them, so filling a fresh block takes a few page faults instead of one per
// 4 KiB, each of which costs ~15 microseconds on a virtual machine.

#include <cstddef>

namespace platform {

// A block of at least `bytes`, aligned for any pixel type; null when there is no memory.
void* AllocateLargeBlock(std::size_t bytes);
// Gives back a block from AllocateLargeBlock (null is fine), from any thread.
void FreeLargeBlock(void* block);

}  // namespace platform
