#pragma once

// First-order filter section: high-pass, low-pass, low shelf, high shelf and
// bypass, by the bilinear transform without pre-warping. A plain value record
// with the same fields as BiquadFilter; owners step it per sample in their own
// loops with processSample(). Nothing is allocated; no locks.
struct OnePoleFilter final
{
    enum Type : int
    {
        highPass = 0,
        lowPass = 1,
        lowShelf = 2,  // gain below the corner, 1 above
        highShelf = 3, // 1 below the corner, gain above
        bypass = 4
    };

    float w = 6.283185307179586f / 48000.0f; // 2π / fs
    float c1 = 0.0f;                         // feedback of the previous output
    float c2 = 0.0f;                         // unused by the first-order design
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float x0 = 0.0f, x1 = 0.0f, x2 = 0.0f;
    float y0 = 0.0f, y1 = 0.0f, y2 = 0.0f; // y0 holds the previous output
    float frequency = 5.0f;                // Hz
    float gainDb = 0.0f;                   // shelves only
    float q = 0.707f;                      // ignored
    int type = highPass;

    /** Recomputes c1, b0 and b1 from w, frequency, gainDb and type; an unknown
        type keeps the previous coefficients. Any thread; not smoothed. */
    void updateCoefficients() noexcept;

    /** One sample through the section. Audio thread. */
    float processSample (float x) noexcept
    {
        const float y = b0 * x + b1 * x1 + c1 * y0;
        x0 = x;
        x1 = x;
        y0 = y;
        return y;
    }

    /** Clears the state; coefficients and design fields stay. */
    void reset() noexcept;
};
