#pragma once

#include <string>

namespace test
{
/** Counts the heap allocations and releases of the thread that created the counter, while
    it is alive: the thread standing in for the audio thread. Background threads (a file
    loader, the message thread) may allocate and free meanwhile without counting.

    Every heap allocation counts, whoever makes it (our code, the framework, FFTW, a plug-in
    loaded into the test process): malloc, calloc, realloc, reallocarray, posix_memalign,
    aligned_alloc, memalign, valloc, pvalloc, and every form of operator new (which the test
    program routes through malloc). Every release counts too: free of a block, realloc of a
    block (which may give it back, and does with size 0), every form of operator delete, and
    munmap, which gives mapped memory back to the system. Without AddressSanitizer the test
    program replaces the malloc family itself; under the sanitizer, which owns malloc, the
    sanitizer's allocation and release hooks feed the counts. Memory mapped straight from the
    system (mmap) is not counted as an allocation. */
class AllocationCounter final
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** Allocations seen since this counter was created. */
    long count() const noexcept;

    /** Releases (frees and unmappings) seen since this counter was created. */
    long frees() const noexcept;

    /** The call stacks of the first few allocations and releases counted, in order, one
        frame a line (module, offset, and the symbol where the module exports one), for a
        failure message. */
    std::string firstCallStacks() const;

private:
    long startCount, startFrees, startEvents;
};

} // namespace test
