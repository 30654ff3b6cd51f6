#pragma once

#include <string>

namespace test
{
/** Counts the heap allocations of the thread that created the counter, while it is alive:
    the thread standing in for the audio thread. Background threads (a file loader, the
    message thread) may allocate meanwhile without counting.

    Every heap allocation counts, whoever makes it (our code, the framework, FFTW, a plug-in
    loaded into the test process): malloc, calloc, realloc, reallocarray, posix_memalign,
    aligned_alloc, memalign, valloc, pvalloc, and every form of operator new (which the test
    program routes through malloc). Without AddressSanitizer the test program replaces the
    malloc family itself; under the sanitizer, which owns malloc, the sanitizer's allocation
    hook feeds the count. Memory mapped straight from the system (mmap) is not counted. */
class AllocationCounter final
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** Allocations seen since this counter was created. */
    long count() const noexcept;

    /** The call stacks of the first few allocations counted, one frame a line (module,
        offset, and the symbol where the module exports one), for a failure message. */
    std::string firstCallStacks() const;

private:
    long startCount;
};

} // namespace test
