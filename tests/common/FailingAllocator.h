#pragma once
// Replaces the test program's operator new with one that can be told to fail from the n-th
// allocation on (this thread only), so a test can prove that running out of memory anywhere
// gives a message, never an exception or a crash. Include it in exactly one source file of a
// test program. The address sanitizer owns operator new itself: its builds keep their own.

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define HV_ALLOCATION_HOOK 0
#else
#define HV_ALLOCATION_HOOK 1
#endif

namespace hvtest {

// Allocations still allowed before the next one fails; -1 means no limit.
inline thread_local long gAllocationsLeft = -1;

#if HV_ALLOCATION_HOOK
inline void* FailingAllocate(std::size_t size)
{
    if (gAllocationsLeft == 0)
        throw std::bad_alloc();
    if (gAllocationsLeft > 0)
        --gAllocationsLeft;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
#endif

}  // namespace hvtest

#if HV_ALLOCATION_HOOK
void* operator new(std::size_t size)
{
    return hvtest::FailingAllocate(size);
}

void* operator new[](std::size_t size)
{
    return hvtest::FailingAllocate(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif
