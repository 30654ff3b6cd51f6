/*
 * Sets up, re-spans and clears the ring's storage; all per-sample reading and writing is inline in
 * the class declaration.
 */
#include "DelayLine.h"

#include <algorithm>

// Capacities under 2 are raised to 2, so 0 gives a two-sample ring that reads only a delay of 1.
DelayLine::DelayLine (int capacity)
    : buffer (static_cast<size_t> (std::max (2, capacity))),
      size (std::max (2, capacity)),
      maxDelay (std::max (2, capacity) - 1)
{
}

void DelayLine::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
}

void DelayLine::setLength (int samples) noexcept
{
    size = std::clamp (samples, 2, static_cast<int> (buffer.size()));
    maxDelay = size - 1;
    makeResident();
    reset();
}

void DelayLine::reset() noexcept
{
    std::fill (buffer.data(), buffer.data() + size, 0.0f);
    writeIndex = 0;
    readBase = 0;
}

void DelayLine::clearRange (int start, int count) noexcept
{
    // Clamped to the current span, not the full capacity: start 10, count 5 on a 12-sample span
    // clears 10 and 11.
    const auto first = std::clamp (start, 0, size);
    const auto last = std::clamp (start + std::max (0, count), first, size);
    std::fill (buffer.data() + first, buffer.data() + last, 0.0f);
}
