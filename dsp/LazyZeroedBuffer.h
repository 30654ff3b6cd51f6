#pragma once

#include <cstddef>

/** A fixed block of floats that starts zeroed without touching its memory: large blocks
    are mapped straight from the system, whose fresh pages read as zero and only become
    resident when written, so a long delay line costs nothing until its owner is prepared.
    The owner then makes resident the part its sample rate reaches (makeResident), so the
    audio thread never waits for the system to fault a page in.
    Not copyable; moves hand the block over. */
class LazyZeroedBuffer final
{
public:
    /** Reserves `count` zeroed floats (none for 0). Allocates: message thread. Throws
        std::bad_alloc when the system has no room. */
    explicit LazyZeroedBuffer (size_t count = 0);
    ~LazyZeroedBuffer();

    LazyZeroedBuffer (LazyZeroedBuffer&& other) noexcept;
    LazyZeroedBuffer& operator= (LazyZeroedBuffer&& other) noexcept;
    LazyZeroedBuffer (const LazyZeroedBuffer&) = delete;
    LazyZeroedBuffer& operator= (const LazyZeroedBuffer&) = delete;

    /** Makes the first `count` floats (clamped to the size) resident and writable without
        changing them, so later reads and writes there take no page fault. Costs a pass
        over their pages: message thread, audio stopped. */
    void makeResident (size_t count) noexcept;

    float* data() noexcept { return samples; }
    const float* data() const noexcept { return samples; }
    size_t size() const noexcept { return count; }

    float& operator[] (size_t index) noexcept { return samples[index]; }
    float operator[] (size_t index) const noexcept { return samples[index]; }

private:
    void release() noexcept;

    float* samples = nullptr;
    size_t count = 0;
    size_t mappedBytes = 0; // non-zero when the block was mapped rather than allocated
};
