#pragma once

/** A heap that counts: this test program's own malloc, calloc and realloc (and so every
    operator new, which takes its memory from malloc) count the allocations of the calling
    thread before handing over to the C library. Lives in its own test program so that no
    other suite runs on a replaced heap.
*/
namespace CountingAllocator
{
    /** How many allocations the calling thread has made so far. */
    long allocationsOnThisThread() noexcept;

    /** Makes the calling thread's next allocation fail, as an exhausted heap would: malloc
        returns null and operator new throws std::bad_alloc.
    */
    void failNextAllocationOnThisThread() noexcept;
}
