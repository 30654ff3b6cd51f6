#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/** Parameter values on their way from whichever thread sets them (a host's automation or
    interface thread, the message thread, a restore) to the audio thread. A unit's parameter
    listener posts each new value into the slot the unit gives that parameter; at the start
    of a block the audio thread takes what was posted since it last looked and recomputes
    its coefficients from it, so no other thread ever writes what its processing reads.

    Neither side locks or allocates. A slot posted several times before a take is taken
    once, with its latest value. */
class ParameterHandoff final
{
public:
    /** Slots 0 … numSlots − 1 per hand-off. */
    static constexpr int numSlots = 32;

    /** Posts value for slot; a slot outside 0 … numSlots − 1 is ignored. Any thread. */
    void post (int slot, float value) noexcept;

    /** Calls apply (slot, value) for every slot posted since the last take, in slot order,
        with the latest value posted to it. Audio thread, or with audio stopped; never two
        threads at once. */
    template <typename Apply>
    void take (Apply&& apply) noexcept
    {
        // The values are read after the marks are cleared: a value posted meanwhile is
        // either read now or marked again for the next take, never lost.
        auto posted = pending.exchange (0, std::memory_order_acquire);

        while (posted != 0)
        {
            const auto slot = lowestSlot (posted);
            posted &= posted - 1;
            apply (slot, values[(std::size_t) slot].load (std::memory_order_relaxed));
        }
    }

private:
    static int lowestSlot (std::uint32_t marks) noexcept;

    std::array<std::atomic<float>, numSlots> values {};
    std::atomic<std::uint32_t> pending { 0 };
};
