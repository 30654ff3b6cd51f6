#pragma once

#include <atomic>

namespace test
{
/** Counts heap allocations made through operator new while a scope is active, on any
    thread. The test binary replaces the global operator new to feed it.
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
