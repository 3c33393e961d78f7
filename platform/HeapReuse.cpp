#include "platform/HeapReuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

bool KeepFreedHeapForReuse()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    // Fixing either turns off the allocator's own growth of both, so both are set.
    return mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeHeap)) == 1
           && mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingFrom)) == 1;
#else
    return false;
#endif
}

}  // namespace platform
