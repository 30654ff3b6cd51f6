/*
 * Checks OnePoleFilter's coefficient designs by evaluating each design's gain at DC and at Nyquist
 * directly from b0, b1 and c1, and checks that bypass ignores earlier history. Each test sets the
 * public fields and then calls updateCoefficients before reading coefficients or processing
 * samples.
 */
#include "dsp/OnePoleFilter.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (OnePoleFilter, LowShelfHasItsGainAtDcAndUnityAtNyquist)
{
    OnePoleFilter f;
    // w is the angular step per sample, 2π divided by 48 kHz.
    f.w = static_cast<float> (2.0 * 3.14159265358979323846 / 48000.0);
    f.type = OnePoleFilter::lowShelf;
    f.frequency = 150.0f;
    f.gainDb = 6.0f;
    f.updateCoefficients();

    // (b0 + b1) / (1 - c1) is the section's gain at z = 1 (DC), and the next line gives the gain
    // at z = -1 (Nyquist). +6 dB is 10^(6/20) ≈ 1.9953.
    EXPECT_NEAR ((f.b0 + f.b1) / (1.0f - f.c1), 1.9953f, 1e-3f);
    EXPECT_NEAR ((f.b0 - f.b1) / (1.0f + f.c1), 1.0f, 1e-5f);
}

TEST (OnePoleFilter, DesignsHaveTheirGainsAtDcAndNyquist)
{
    struct Case
    {
        int type;
        float dc, nyquist;
    };
    // -4 dB as a linear gain, about 0.631.
    const float g = std::pow (10.0f, 0.05f * -4.0f);
    // The pass designs go from 0 at one end to 1 at the other. The shelves keep unity at one end
    // and put the gain at the other.
    for (const auto& c : { Case{ OnePoleFilter::highPass, 0.0f, 1.0f }, Case{ OnePoleFilter::lowPass, 1.0f, 0.0f },
                           Case{ OnePoleFilter::highShelf, 1.0f, g }, Case{ OnePoleFilter::lowShelf, g, 1.0f } })
    {
        OnePoleFilter f;
        f.type = c.type;
        f.frequency = 1000.0f;
        f.gainDb = -4.0f;
        f.updateCoefficients();
        SCOPED_TRACE (c.type);
        EXPECT_NEAR ((f.b0 + f.b1) / (1.0f - f.c1), c.dc, 1e-5f);
        EXPECT_NEAR ((f.b0 - f.b1) / (1.0f + f.c1), c.nyquist, 1e-5f);
    }
}

TEST (OnePoleFilter, BypassPassesTheInputUnchanged)
{
    OnePoleFilter f;
    f.type = OnePoleFilter::lowPass;
    f.frequency = 100.0f;
    f.updateCoefficients();
    f.processSample (0.8f); // leaves history that the bypass must ignore
    f.type = OnePoleFilter::bypass;
    f.updateCoefficients();
    for (float x : { 0.5f, -0.25f, 1.0f, 0.0f, -1.0f })
        EXPECT_EQ (f.processSample (x), x);
}
