#pragma once

#include "LazyZeroedBuffer.h"

#include <cmath>

/** A ring buffer read at fractional delays, with read and write positions that both move
    down by one per sample. A sample's reads come before its write, so a read at delay d
    returns the input of d samples ago, interpolated linearly towards the older neighbour.

    The buffer is allocated once at construction and never resized, so nothing on the audio
    thread allocates; a long line's memory only becomes resident when its owner prepares it
    (setLength or makeResident), never on the audio thread. Per sample: any number of `read`
    calls, then `advanceRead`, then `write`. */
class DelayLine final
{
public:
    /** Length of the delay's echo lines: 6.857 s at 192 kHz. */
    static constexpr int defaultCapacity = 1316572;

    /** Reserves `capacity` zeroed samples (at least 2). Message thread. */
    explicit DelayLine (int capacity = defaultCapacity);

    /** Takes the running sample rate (Hz); the allocation stays as it is. */
    void prepare (float newSampleRate) noexcept;

    /** Wraps the ring at `samples` (2 … the capacity), so delays up to `samples` - 1 can be
        read, zero-fills that span and returns both positions to 0. The span becomes
        resident: writing and reading it later takes no page fault, and memory past it is
        never touched. Message thread, audio stopped. */
    void setLength (int samples) noexcept;

    /** Makes the ring's current span resident without changing it (see setLength).
        Message thread, audio stopped. */
    void makeResident() noexcept { buffer.makeResident (static_cast<size_t> (size)); }

    /** Zero-fills the ring's span and returns both positions to 0. Costs a pass over the
        span, so large lines should not be reset on the audio thread. */
    void reset() noexcept;

    /** Zero-fills `count` samples starting at `start` (clamped to the buffer), so a caller can
        spread a clear over several blocks. Positions are not changed. */
    void clearRange (int start, int count) noexcept;

    /** The sample d samples ago (d clamped to 1 … maxDelay; NaN reads at 1), interpolated. */
    float read (float delaySamples) noexcept
    {
        lastDelay = clampDelay (delaySamples, maxDelay);
        lastWhole = static_cast<int> (lastDelay);
        lastFraction = lastDelay - static_cast<float> (lastWhole);
        return interpolate (buffer.data(), size, readBase + lastWhole, lastFraction);
    }

    /** Moves the read position on after this sample's reads. */
    void advanceRead() noexcept
    {
        readBase = (readBase > 0 ? readBase : size) - 1;
    }

    /** Stores this sample's input and moves the write position on. */
    void write (float sample) noexcept
    {
        buffer[static_cast<size_t> (writeIndex)] = sample;
        writeIndex = (writeIndex > 0 ? writeIndex : size) - 1;
    }

    /** The line's buffer and positions as plain values, for a per-sample loop: a loop that
        works on the line's own members must reload them after every write into the buffer
        (the write might have changed them), one that works on a local cursor keeps them in
        registers. `read`, `advanceRead` and `write` give exactly the line's own results; hand
        the positions back with `keep` after the loop. */
    struct Cursor
    {
        float* samples;
        int size;
        int maxDelay;
        int readBase;
        int writeIndex;

        float read (float delaySamples) const noexcept
        {
            const auto d = clampDelay (delaySamples, maxDelay);
            const auto whole = static_cast<int> (d);
            return interpolate (samples, size, readBase + whole, d - static_cast<float> (whole));
        }

        /** A read whose delay was clamped by `clampDelay` and split into whole and fraction
            beforehand, for a delay that stays the same over many samples. */
        float readSplit (int whole, float fraction) const noexcept
        {
            return interpolate (samples, size, readBase + whole, fraction);
        }

        void advanceRead() noexcept { readBase = (readBase > 0 ? readBase : size) - 1; }

        void write (float sample) noexcept
        {
            samples[static_cast<size_t> (writeIndex)] = sample;
            writeIndex = (writeIndex > 0 ? writeIndex : size) - 1;
        }
    };

    Cursor cursor() noexcept { return { buffer.data(), size, maxDelay, readBase, writeIndex }; }

    /** Takes back the positions a cursor of this line has moved to. */
    void keep (const Cursor& moved) noexcept
    {
        readBase = moved.readBase;
        writeIndex = moved.writeIndex;
    }

    /** A delay held to 1 … maxDelay; NaN gives 1. */
    static float clampDelay (float delaySamples, int maxDelay) noexcept
    {
        if (! (delaySamples >= 1.0f))
            return 1.0f;
        if (delaySamples > static_cast<float> (maxDelay))
            return static_cast<float> (maxDelay);
        return delaySamples;
    }

    /** Linear interpolation from index j (readBase + whole, below 2 · size) towards j + 1,
        both wrapped into the ring. */
    static float interpolate (const float* samples, int size, int j, float fraction) noexcept
    {
        // readBase < size and whole <= maxDelay < size, so one wrap is enough.
        if (j >= size)
            j -= size;
        auto j1 = j + 1;
        if (j1 >= size)
            j1 -= size;

        const auto a = samples[static_cast<size_t> (j)];
        const auto b = samples[static_cast<size_t> (j1)];
        return a + (b - a) * fraction;
    }

    float sampleRate = 48000.0f;
    LazyZeroedBuffer buffer;
    int writeIndex = 0;
    int readBase = 0;
    float lastDelay = 0.0f;
    float lastFraction = 0.0f;
    int lastWhole = 0;
    int size = 0;
    int maxDelay = 0;
};
