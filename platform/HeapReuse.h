#pragma once
// Freed heap memory stays with the process for the next allocation instead of going back to the
// system at each free: a solve spread over many threads frees and takes again tens of megabytes in
// blocks of a few hundred kilobytes, and on a virtual machine every page taken back costs a page
// fault of 15-25 microseconds (a quarter of such a solve's processor time on 8 threads).

#include <cstddef>

namespace platform {

// The free memory kept at the top of each heap, and the size from which a block gets a mapping of
// its own (given back to the system when freed).
constexpr std::size_t kKeptFreeHeap = std::size_t{64} << 20;
constexpr std::size_t kOwnMappingFrom = std::size_t{4} << 20;

// Call once at start, before any other thread. False where the allocator takes no such settings
// (another C library, the address sanitizer's): it then works as it did.
bool KeepFreedHeapForReuse();

}  // namespace platform
