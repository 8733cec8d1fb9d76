/*
 * Replaces the program's malloc, calloc and realloc so that each call first counts against the
 * calling thread and can be made to fail once, then hands over to the C library. Free passes
 * straight through and is not counted. The count and the failure flag are per thread, so one
 * thread's allocations and failures never touch another's.
 */
#include "CountingAllocator.h"

#include <cstddef>

namespace
{
    // Plain thread-locals of the program itself: reading them never allocates.
    thread_local long allocationCount = 0;
    thread_local bool failNext = false;

    // Counts every attempt, including the one it refuses. It then clears the flag, so one request
    // fails exactly one allocation.
    bool countAndDecide() noexcept
    {
        ++allocationCount;

        if (! failNext)
            return true;

        failNext = false;
        return false;
    }
}

long CountingAllocator::allocationsOnThisThread() noexcept
{
    return allocationCount;
}

void CountingAllocator::failNextAllocationOnThisThread() noexcept
{
    failNext = true;
}

// The C library's own entry points, which these definitions hand over to.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);

// A refused call returns null without reaching the C library.
extern "C" void* malloc (std::size_t size) noexcept
{
    return countAndDecide() ? __libc_malloc (size) : nullptr;
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    return countAndDecide() ? __libc_calloc (count, size) : nullptr;
}

extern "C" void* realloc (void* block, std::size_t size) noexcept
{
    return countAndDecide() ? __libc_realloc (block, size) : nullptr;
}

extern "C" void free (void* block) noexcept
{
    __libc_free (block);
}
