#pragma once

namespace test
{
/** Counts heap allocations made through operator new on the thread that created the
    counter, while it is alive: the thread standing in for the audio thread. Background
    threads (a file loader, the message thread) may allocate meanwhile without counting.
    The test binary replaces the global operator new to feed it.
    Under AddressSanitizer the counts are the same: the replacement calls malloc. */
class AllocationCounter final
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** Allocations seen since this counter was created. */
    long count() const noexcept;

private:
    long startCount;
};

} // namespace test
