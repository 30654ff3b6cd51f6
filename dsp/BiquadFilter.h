#pragma once

// Second-order filter section in direct form I with the five audio-EQ
// cookbook designs. A plain value record: the owner writes the sample-rate
// factor and the design fields, calls updateCoefficients() and runs process().
// Nothing is allocated; no locks.
struct BiquadFilter final
{
    enum Type : int
    {
        highPass = 0,
        lowPass = 1,
        lowShelf = 2,
        highShelf = 3,
        peaking = 4
    };

    float w = 6.283185307179586f / 48000.0f; // 2π / fs, radians per sample per hertz
    float c1 = 0.0f;                         // −a1 / a0
    float c2 = 0.0f;                         // −a2 / a0
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;   // feed-forward, divided by a0
    float x0 = 0.0f, x1 = 0.0f, x2 = 0.0f;
    float y0 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float frequency = 5.0f; // Hz
    float gainDb = 0.0f;    // shelves and peaking only
    float q = 0.707f;
    int type = highPass;

    /** The highest corner any filter of the chain is designed for, as a fraction
        of the sample rate: a fixed corner above it (a 20 kHz high cut at 32 kHz, a
        3 kHz low-pass at 8 kHz) is designed at this fraction instead. */
    static constexpr float maxDesignFraction = 0.45f;

    /** hz held at or below maxDesignFraction · sampleRate. Any thread. */
    static float limitedFrequency (float hz, double sampleRate) noexcept
    {
        const auto highest = (float) (maxDesignFraction * sampleRate);
        return hz < highest ? hz : highest;
    }

    /** Recomputes the coefficients from w, frequency, gainDb, q and type.
        An unknown type keeps the previous coefficients. The design frequency
        is held below maxDesignFraction · fs so that a corner set above Nyquist
        stays stable. Any thread; not smoothed. */
    void updateCoefficients() noexcept;

    /** Filters count samples in place. Audio thread. */
    void process (float* samples, int count) noexcept;

    /** Clears the state; coefficients and design fields stay. */
    void reset() noexcept;
};
