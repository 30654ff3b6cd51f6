/*
 * Checks OutputLimiter, a per-channel peak limiter. prepare sets the ceiling and release
 * coefficient for the sample rate, process limits a block in place for one channel index, and the
 * envelope array keeps each channel's state between calls until reset. The tests cover full-scale
 * sines, signals below the ceiling, the release time, channel independence, and non-finite or huge
 * values both in the samples and in the stored envelope.
 */
#include "dsp/OutputLimiter.h"
#include "support/SineLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Every test starts from a limiter that has been prepared and reset, so its envelopes are zero.
OutputLimiter preparedLimiter (double sampleRate)
{
    OutputLimiter limiter;
    limiter.prepare (sampleRate);
    limiter.reset();
    return limiter;
}

std::vector<float> sine (float peak, double hz, double sampleRate, double seconds)
{
    // The sample count is seconds times rate, truncated.
    std::vector<float> signal ((size_t) (seconds * sampleRate));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = peak * (float) std::sin (2.0 * pi * hz * (double) i / sampleRate);
    return signal;
}
} // namespace

TEST (OutputLimiter, fullScaleSinePeaksAtTheCeilingFromItsFirstPeak)
{
    // 10^-0.025 is -0.5 dB as a linear gain, about 0.9441.
    const float ceiling = std::pow (10.0f, -0.025f);
    for (const double rate : test::measuredRates)
    {
        auto limiter = preparedLimiter (rate);
        EXPECT_FLOAT_EQ (limiter.ceiling, ceiling);
        // The release decays by a factor of 0.01 over 0.3 s of samples. At 48 kHz the coefficient
        // is 0.01^(1/14400).
        EXPECT_FLOAT_EQ (limiter.releaseCoef, std::pow (0.01f, 1.0f / (float) (rate * 0.3)));

        for (const double hz : { 100.0, 1000.0, 7000.0 })
        {
            limiter.reset();
            auto signal = sine (1.0f, hz, rate, 0.5);
            const auto input = signal;
            limiter.process (signal.data(), (int) signal.size(), 0);

            float peak = 0.0f;
            for (const float s : signal)
                peak = std::max (peak, std::abs (s));
            EXPECT_LE (peak, ceiling) << hz << " Hz at " << rate;
            // The peak is also compared in double, so a float ceiling rounded above -0.5 dB would
            // fail.
            EXPECT_LE ((double) peak, std::pow (10.0, -0.025)) << hz << " Hz at " << rate;

            // The first peak is already brought to the ceiling (no overshoot, no delay).
            const auto firstCycle = (long) std::ceil (rate / hz);
            float firstPeak = 0.0f;
            for (long i = 0; i < firstCycle; ++i)
                firstPeak = std::max (firstPeak, std::abs (signal[(size_t) i]));
            EXPECT_EQ (firstPeak, ceiling) << hz << " Hz at " << rate;
        }
    }
}

TEST (OutputLimiter, signalBelowTheCeilingPassesBitForBit)
{
    auto limiter = preparedLimiter (48000.0);
    auto signal = sine (0.5f, 997.0, 48000.0, 1.0);
    const auto input = signal;
    limiter.process (signal.data(), (int) signal.size(), 1);
    // A 0.5 peak never lifts the envelope to the ceiling, so no sample is scaled and the block
    // comes back bit for bit.
    EXPECT_EQ (signal, input);
}

TEST (OutputLimiter, envelopeFallsBackToTheCeilingAfterAbout49Ms)
{
    const double rate = 48000.0;
    auto limiter = preparedLimiter (rate);
    // 4800 samples at 0.01 after a single 2.0 spike.
    std::vector<float> signal ((size_t) rate / 10, 0.01f);
    signal[0] = 2.0f;
    limiter.process (signal.data(), (int) signal.size(), 0);

    EXPECT_FLOAT_EQ (signal[0], limiter.ceiling);
    // 2 · 0.01^(t / 0.3 s) = ceiling at t ≈ 48.9 ms; quiet samples before are attenuated.
    EXPECT_LT (signal[(size_t) (0.045 * rate)], 0.0095f);
    EXPECT_GT (signal[(size_t) (0.045 * rate)], 0.009f);
    // By 52 ms the envelope has fallen below the ceiling and the sample passes exactly.
    EXPECT_EQ (signal[(size_t) (0.052 * rate)], 0.01f);
}

TEST (OutputLimiter, channelsKeepTheirOwnEnvelopes)
{
    auto limiter = preparedLimiter (48000.0);
    std::vector<float> left (64, 0.0f), right (64, 0.5f);
    left[0] = 3.0f;
    limiter.process (left.data(), 64, 0);
    limiter.process (right.data(), 64, 1);
    EXPECT_EQ (right, std::vector<float> (64, 0.5f));
    // Channel 0 still holds nearly its 3.0 peak after 63 samples of release. Channel 1's envelope
    // follows its own 0.5 level, untouched by channel 0.
    EXPECT_GT (limiter.envelope[0], 2.9f);
    EXPECT_EQ (limiter.envelope[1], 0.5f);

    limiter.reset();
    EXPECT_EQ (limiter.envelope[0], 0.0f);
    EXPECT_EQ (limiter.envelope[1], 0.0f);
}

TEST (OutputLimiter, infinityNanAndHugeSamplesNeverSwitchItOff)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float largest = std::numeric_limits<float>::max();
    // Each first block mixes non-finite or near-maximal values with finite peaks. Two more blocks
    // follow on the same limiter to show it still limits afterwards.
    const std::vector<std::vector<float>> firstBlocks {
        { 0.5f, 2.0f, inf, 3.0f, 3.0f, 5.0f },
        { 0.5f, -inf, -3.0f, 5.0f },
        { 0.5f, nan, 3.0f, 5.0f },
        { 0.5f, largest, -largest, 3.0e38f, 5.0f },
        { inf, -inf, nan, largest },
    };

    for (const auto& first : firstBlocks)
    {
        auto limiter = preparedLimiter (48000.0);
        for (const auto& input : { first, std::vector<float> { 3.0f, -4.0f, 2.0f, 10.0f }, std::vector<float> (4800, 2.0f) })
        {
            auto output = input;
            limiter.process (output.data(), (int) output.size(), 0);

            for (size_t i = 0; i < input.size(); ++i)
            {
                if (std::isfinite (input[i]))
                {
                    EXPECT_LE (std::abs (output[i]), limiter.ceiling) << input[i] << " at " << i;
                    // A finite sample keeps its sign or becomes 0, so limiting never flips
                    // polarity.
                    EXPECT_TRUE (output[i] == 0.0f || (output[i] > 0.0f) == (input[i] > 0.0f)) << input[i];
                }
                else
                {
                    // Left for the processor's guard, which silences the block.
                    EXPECT_FALSE (std::isfinite (output[i]));
                }
            }
            // Infinite or NaN input must never end up in the stored envelope.
            EXPECT_TRUE (std::isfinite (limiter.envelope[0]));
        }
    }

    // The first finite samples are limited as by a fresh limiter.
    auto limiter = preparedLimiter (48000.0);
    std::vector<float> block { 0.5f, 2.0f, inf, 3.0f, 3.0f, 5.0f };
    limiter.process (block.data(), (int) block.size(), 0);
    EXPECT_EQ (block[0], 0.5f);
    // The first over-ceiling sample is exact here. The later 5.0 is checked only within float
    // rounding.
    EXPECT_EQ (block[1], limiter.ceiling);
    EXPECT_FLOAT_EQ (block[5], limiter.ceiling);
}

TEST (OutputLimiter, aNonFiniteEnvelopeStartsAgainFromRest)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto limiter = preparedLimiter (48000.0);
        // Corrupts channel 1's stored envelope directly, before any processing.
        limiter.envelope[1] = bad;
        std::vector<float> block { 0.5f, 3.0f, -4.0f, 2.0f, 10.0f };
        limiter.process (block.data(), (int) block.size(), 1);
        EXPECT_EQ (block[0], 0.5f) << bad;
        EXPECT_FLOAT_EQ (block[1], limiter.ceiling) << bad;
        EXPECT_FLOAT_EQ (block[2], -limiter.ceiling) << bad;
        EXPECT_FLOAT_EQ (block[4], limiter.ceiling) << bad;
        // The envelope ends at 10, the magnitude of the final sample, because that peak arrives
        // last and has no time to release.
        EXPECT_EQ (limiter.envelope[1], 10.0f) << bad;
    }
}
