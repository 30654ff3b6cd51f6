/*
 * Tests a BiquadFilter designed through its public fields: its coefficients, its steady-state sine
 * response in dB, block splitting, reset and stability near Nyquist. A filter is designed by
 * setting w, type, frequency, gainDb and q and then calling updateCoefficients. It is then
 * measured either through its coefficients or by running one second of sine through a copy.
 */
#include "dsp/BiquadFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The filter's w is 2π/fs, which gives radians per sample per hertz: 1000 Hz times w at 48 kHz is
// about 0.131.
float factorFor (double sampleRate)
{
    return static_cast<float> (2.0 * pi / sampleRate);
}

// Coefficients come only from updateCoefficients, so the call must follow the field assignments; a
// filter never designed outputs silence.
BiquadFilter designed (int type, float frequency, float gainDb, float q, double sampleRate)
{
    BiquadFilter f;
    f.w = factorFor (sampleRate);
    f.type = type;
    f.frequency = frequency;
    f.gainDb = gainDb;
    f.q = q;
    f.updateCoefficients();
    return f;
}

// Steady-state gain of a sine through the filter, measured after the transient.
double sineGain (BiquadFilter filter, double hz, double sampleRate)
{
    // At 5 Hz, one second holds five periods, so the measured second half still holds two and a
    // half crests.
    const int length = static_cast<int> (sampleRate); // one second
    std::vector<float> signal (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        signal[static_cast<size_t> (i)] = static_cast<float> (std::sin (2.0 * pi * hz * i / sampleRate));

    filter.process (signal.data(), length);

    double peak = 0.0;
    // The first half is skipped so the transient has decayed. The peak of the samples can fall
    // just short of the true amplitude, which the tolerances absorb.
    for (int i = length / 2; i < length; ++i)
        peak = std::max (peak, std::abs (static_cast<double> (signal[static_cast<size_t> (i)])));
    return peak;
}

// Amplitude ratio, so 20 log10: a gain of 0.7071 gives -3.01 dB, and a gain of 0 gives minus
// infinity.
double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}
} // namespace

TEST (BiquadFilter, UndesignedFilterOutputsSilence)
{
    BiquadFilter f;
    std::vector<float> block{ 1.0f, -0.5f, 0.25f, 0.9f, -1.0f, 0.3f };
    f.process (block.data(), static_cast<int> (block.size()));
    for (float v : block)
        EXPECT_EQ (v, 0.0f);
}

TEST (BiquadFilter, ShelvesAndPeakingAtZeroGainAreFlat)
{
    for (int type : { BiquadFilter::lowShelf, BiquadFilter::highShelf, BiquadFilter::peaking })
    {
        const auto f = designed (type, 1000.0f, 0.0f, 0.707f, 48000.0);
        SCOPED_TRACE (type);
        EXPECT_NEAR (f.b0, 1.0f, 1e-6f);
        EXPECT_NEAR (f.b1, -f.c1, 1e-6f);
        EXPECT_NEAR (f.b2, -f.c2, 1e-6f);
    }
}

TEST (BiquadFilter, LowPassPassesDcAndIsThreeDbDownAtItsCorner)
{
    const auto f = designed (BiquadFilter::lowPass, 1000.0f, 0.0f, 0.707f, 48000.0);
    // DC gain with z = 1 substituted is the sum of the b coefficients over 1 - c1 - c2. This shows
    // that c1 and c2 enter the feedback added, not subtracted.
    EXPECT_NEAR ((f.b0 + f.b1 + f.b2) / (1.0f - f.c1 - f.c2), 1.0f, 1e-4f);
    // A q of 0.707 makes the corner gain 1/√2, and 20 log10(0.7071) is -3.01 dB.
    EXPECT_NEAR (toDb (sineGain (f, 1000.0, 48000.0)), -3.01, 0.1);
    EXPECT_NEAR (toDb (sineGain (f, 100.0, 48000.0)), 0.0, 0.05);
}

TEST (BiquadFilter, HighPassBlocksBelowAndPassesAboveItsCorner)
{
    const auto f = designed (BiquadFilter::highPass, 30.0f, 0.0f, 0.707f, 44100.0);
    EXPECT_NEAR (toDb (sineGain (f, 30.0, 44100.0)), -3.01, 0.1);
    // 5 Hz lies about 2.6 octaves below 30 Hz. At 12 dB per octave for a second-order slope, that
    // is roughly -31 dB, inside the -25 dB bound.
    EXPECT_LT (toDb (sineGain (f, 5.0, 44100.0)), -25.0);
    EXPECT_NEAR (toDb (sineGain (f, 1000.0, 44100.0)), 0.0, 0.05);
}

TEST (BiquadFilter, PeakingAndShelvesReachTheirGain)
{
    EXPECT_NEAR (toDb (sineGain (designed (BiquadFilter::peaking, 1000.0f, 6.0f, 1.0f, 48000.0), 1000.0, 48000.0)), 6.0,
                 0.05);
    // 20 Hz is a decade below the 200 Hz shelf and 15 kHz is far above the 2 kHz one, so each sits
    // on the shelf's flat part at full gain.
    EXPECT_NEAR (toDb (sineGain (designed (BiquadFilter::lowShelf, 200.0f, -6.0f, 0.707f, 48000.0), 20.0, 48000.0)),
                 -6.0, 0.1);
    EXPECT_NEAR (toDb (sineGain (designed (BiquadFilter::highShelf, 2000.0f, 4.0f, 0.707f, 48000.0), 15000.0, 48000.0)),
                 4.0, 0.1);
}

TEST (BiquadFilter, UnknownTypeKeepsPreviousCoefficients)
{
    auto f = designed (BiquadFilter::lowPass, 1000.0f, 0.0f, 0.707f, 48000.0);
    const auto before = f;
    f.type = 5;
    f.frequency = 3000.0f;
    f.updateCoefficients();
    EXPECT_EQ (f.b0, before.b0);
    EXPECT_EQ (f.b1, before.b1);
    EXPECT_EQ (f.b2, before.b2);
    EXPECT_EQ (f.c1, before.c1);
    EXPECT_EQ (f.c2, before.c2);
}

TEST (BiquadFilter, BlockLengthsThatAreNotMultiplesOfFourMatchSampleBySample)
{
    const auto design = designed (BiquadFilter::peaking, 700.0f, 5.0f, 0.9f, 48000.0);
    std::vector<float> input (103);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float> (std::sin (0.37 * static_cast<double> (i))
                                       + 0.1 * std::cos (1.3 * static_cast<double> (i)));

    auto blockFilter = design;
    auto blockOut = input;
    // The parts 7, 93 and 3 add up to 103, and each leaves a remainder when divided by four.
    blockFilter.process (blockOut.data(), 7);
    blockFilter.process (blockOut.data() + 7, 93);
    blockFilter.process (blockOut.data() + 100, 3);

    auto singleFilter = design;
    auto singleOut = input;
    for (auto& v : singleOut)
        singleFilter.process (&v, 1);

    // Exact equality, not a tolerance: the split run must match the single-sample run bit for bit,
    // state included.
    EXPECT_EQ (blockOut, singleOut);
    EXPECT_EQ (blockFilter.y1, singleFilter.y1);
    EXPECT_EQ (blockFilter.x2, singleFilter.x2);
}

TEST (BiquadFilter, ResetClearsStateAndKeepsDesign)
{
    auto f = designed (BiquadFilter::lowPass, 500.0f, 0.0f, 0.707f, 48000.0);
    float block[4]{ 1.0f, 1.0f, 1.0f, 1.0f };
    f.process (block, 4);
    const float b0 = f.b0;
    f.reset();
    EXPECT_EQ (f.x1, 0.0f);
    EXPECT_EQ (f.x2, 0.0f);
    EXPECT_EQ (f.y1, 0.0f);
    EXPECT_EQ (f.y2, 0.0f);
    EXPECT_EQ (f.b0, b0);
}

// A corner at or above Nyquist used to give poles outside the unit circle.
TEST (BiquadFilter, HighCornerNearOrAboveNyquistStaysStable)
{
    for (double fs : { 32000.0, 44100.0, 48000.0 })
    {
        for (int type : { BiquadFilter::lowPass, BiquadFilter::highPass, BiquadFilter::peaking })
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, type " << type);
            // 20 kHz lies above the 16 kHz Nyquist at 32 kHz and just below it at 44.1 and 48 kHz.
            // The bound of 10 is far above anything a +6 dB design gives for input within ±1.
            auto f = designed (type, 20000.0f, 6.0f, 0.707f, fs);
            std::vector<float> noise (static_cast<size_t> (fs));
            unsigned state = 12345u;
            for (auto& v : noise)
            {
                // Unsigned wrap-around makes a repeatable sequence. Shifting right by 8 leaves 24
                // bits, which, divided by 2^23 and less 1, fall in [-1, 1).
                state = state * 1664525u + 1013904223u;
                v = static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
            }
            f.process (noise.data(), static_cast<int> (noise.size()));
            for (float v : noise)
                ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 10.0f);
        }
    }
}
