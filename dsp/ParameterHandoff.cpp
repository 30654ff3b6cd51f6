/*
 * Stores each slot's value before setting its mark bit with release ordering, so a take that sees
 * the mark also reads that value.
 */
#include "ParameterHandoff.h"

static_assert (ParameterHandoff::numSlots <= 32, "one mark bit per slot");

void ParameterHandoff::post (int slot, float value) noexcept
{
    if (slot < 0 || slot >= numSlots)
        return;

    values[(std::size_t) slot].store (value, std::memory_order_relaxed);
    pending.fetch_or (std::uint32_t { 1 } << slot, std::memory_order_release);
}

int ParameterHandoff::lowestSlot (std::uint32_t marks) noexcept
{
    // take calls this only while marks is nonzero, which __builtin_ctz requires.
    return __builtin_ctz (marks);
}
