/*
 * Exercises the phaser on its own, with a standalone parameter tree whose every set immediately
 * calls applyParameterChanges, so each change takes effect before the next line. The tests check
 * that level 0 is a bit-exact bypass and that at depth 0 the all-pass cascade cancels at its
 * corner. They check that stereo mode gives each channel its own cascade and corner, and that
 * processMono runs only for its own position and while the phaser is on. They also check that
 * switching on restarts from a clean state, and the level and rate laws.
 */
#include <gtest/gtest.h>
#include "dsp/QoPhaser_I.h"
#include "processor/ParameterIds.h"
#include "support/EffectTestSupport.h"

namespace
{
struct PhaserFixture : ::testing::Test
{
    test::StandaloneParameters parameters;
    QoPhaser_I phaser;

    void SetUp() override
    {
        phaser.bindParameters (parameters.tree);
        // The callback is installed before the first set, so switching the phaser on below is
        // already applied when prepare and reset run.
        parameters.afterSet = [this] { phaser.applyParameterChanges(); };
        parameters.set (ParameterIds::isPhaserOn, 1.0f);
        phaser.prepare (48000.0);
        phaser.reset();
    }

    /** Peak of the last quarter of a sine after the mono phaser. */
    float steadyPeak (double frequency)
    {
        auto samples = test::sine (frequency, 48000.0, 48000, 0.5f);
        // Passing mode() as the position makes the call match the selected position, so the phaser
        // runs whatever position the parameter holds.
        phaser.processMono (samples.data(), (int) samples.size(), phaser.mode());
        float peak = 0.0f;
        // The last quarter starts at sample 36000, 0.75 s in, after the filters have settled.
        for (size_t i = samples.size() * 3 / 4; i < samples.size(); ++i)
            peak = std::max (peak, std::abs (samples[i]));
        return peak;
    }
};
} // namespace

TEST_F (PhaserFixture, LevelZeroPassesTheInputUnchangedInEveryPosition)
{
    parameters.set (ParameterIds::phaserLevel, 0.0f);

    for (float rate : { 0.0f, 1.0f })
    {
        for (float depth : { 0.0f, 1.0f })
        {
            parameters.set (ParameterIds::phaserRate, rate);
            parameters.set (ParameterIds::phaserDepth, depth);
            const auto input = test::noise (2048, 0.8f);

            for (float position : { 0.0f, 1.0f })
            {
                // The same position is set and passed, so the phaser really runs here; level 0
                // must still leave every sample bit-identical.
                parameters.set (ParameterIds::isPhaserMonoStereo, position);
                auto mono = input;
                phaser.processMono (mono.data(), (int) mono.size(), (int) position);
                EXPECT_EQ (mono, input) << "position " << position;
            }

            auto left = input;
            // A second noise with its own seed gives the right channel an input different from the
            // left.
            auto right = test::noise (2048, 0.8f, 7);
            const auto rightInput = right;
            phaser.processStereo (left.data(), right.data(), (int) left.size());
            EXPECT_EQ (left, input);
            EXPECT_EQ (right, rightInput);
        }
    }
}

TEST_F (PhaserFixture, StaticCascadeAtDepthZeroNotchesItsCorner)
{
    // Six first-order all-passes turn the phase by 540° at their corner: with the dry signal
    // added at level 1 the corner cancels. Where each stage turns 60° (fc · tan 30°) the
    // cascade turns 360° and the sum doubles.
    parameters.set (ParameterIds::phaserDepth, 0.0f);
    parameters.set (ParameterIds::phaserLevel, 1.0f);

    // At the corner the output must fall below 1 % of the 0.5 input amplitude.
    EXPECT_LT (steadyPeak (1600.0), 0.5f * 0.01f);
    // Clears the filter state left by the 1600 Hz run before measuring again.
    phaser.reset();
    // 1600 · tan 30° ≈ 923.8 Hz. The doubled sum is scaled by outputGain, about 0.794 at level 1.
    EXPECT_NEAR (steadyPeak (1600.0 * std::tan (juce::MathConstants<double>::pi / 6.0)), 2.0f * 0.5f * phaser.outputGain, 0.01f);
}

TEST_F (PhaserFixture, StereoFiltersEachChannelFromItsOwnInputAroundItsOwnCorner)
{
    parameters.set (ParameterIds::phaserDepth, 0.0f);
    parameters.set (ParameterIds::phaserLevel, 1.0f);
    // Position 2 selects the stereo mode.
    parameters.set (ParameterIds::isPhaserMonoStereo, 2.0f);

    auto left = test::sine (1800.0, 48000.0, 48000, 0.5f);
    auto right = test::sine (1800.0, 48000.0, 48000, 0.5f);
    phaser.processStereo (left.data(), right.data(), (int) left.size());

    float leftPeak = 0.0f, rightPeak = 0.0f;
    for (size_t i = 36000; i < left.size(); ++i)
    {
        leftPeak = std::max (leftPeak, std::abs (left[i]));
        rightPeak = std::max (rightPeak, std::abs (right[i]));
    }

    EXPECT_LT (rightPeak, 0.005f); // the right cascade sits at 1800 Hz
    EXPECT_GT (leftPeak, 0.05f);   // the left one at 1600 Hz lets 1800 Hz through

    std::vector<float> silentLeft (512, 0.0f);
    auto noisyRight = test::noise (512, 0.5f);
    phaser.reset();
    // With the left input silent, the left output must stay exactly zero, so nothing of the right
    // channel crosses over.
    phaser.processStereo (silentLeft.data(), noisyRight.data(), 512);
    EXPECT_EQ (silentLeft, std::vector<float> (512, 0.0f));
}

TEST_F (PhaserFixture, MonoCallRunsOnlyInItsOwnPositionAndWhileOn)
{
    parameters.set (ParameterIds::isPhaserMonoStereo, 1.7f); // acts as position 1
    const auto input = test::noise (256, 0.5f);

    auto samples = input;
    // Position 0 does not match the selected position 1, so the block is left untouched.
    phaser.processMono (samples.data(), 256, 0);
    EXPECT_EQ (samples, input);

    phaser.processMono (samples.data(), 256, 1);
    EXPECT_NE (samples, input);

    parameters.set (ParameterIds::isPhaserOn, 0.0f);
    samples = input;
    phaser.processMono (samples.data(), 256, 1);
    EXPECT_EQ (samples, input);
}

TEST_F (PhaserFixture, SwitchingOnStartsFromACleanState)
{
    const auto input = test::noise (1024, 0.5f);
    auto fresh = input;
    phaser.processMono (fresh.data(), 1024, 0);

    auto warmUp = test::noise (3000, 0.9f, 3);
    phaser.processMono (warmUp.data(), 3000, 0);
    // Off then on: the next block must match the fresh run bit for bit. Every piece of state that
    // shapes the output must therefore start again as after reset.
    parameters.set (ParameterIds::isPhaserOn, 0.0f);
    parameters.set (ParameterIds::isPhaserOn, 1.0f);

    auto again = input;
    phaser.processMono (again.data(), 1024, 0);
    EXPECT_EQ (again, fresh);
}

TEST_F (PhaserFixture, LevelLawAndRateLaw)
{
    struct Case { float level; float mix; float gain; };
    // Mix follows the level directly. The output gain stays 1 up to level 0.5, then falls linearly
    // in decibels to −2 dB at level 1; at 0.8 that is −1.2 dB, and 10^(−1.2/20) ≈ 0.8709636.
    for (auto c : { Case { 0.0f, 0.0f, 1.0f }, Case { 0.5f, 0.5f, 1.0f }, Case { 0.8f, 0.8f, 0.8709636f }, Case { 1.0f, 1.0f, 0.7943282f } })
    {
        parameters.set (ParameterIds::phaserLevel, c.level);
        EXPECT_FLOAT_EQ (phaser.mix, c.mix);
        EXPECT_NEAR (phaser.outputGain, c.gain, 1.0e-6f);
    }

    parameters.set (ParameterIds::phaserRate, 0.0f);
    EXPECT_FLOAT_EQ (phaser.rateHz, 0.06f); // rate 0 still moves
    parameters.set (ParameterIds::phaserRate, 0.5f);
    EXPECT_FLOAT_EQ (phaser.rateHz, 1.03f);
    // The LFO advances 2π·rateHz/fs radians per sample: 2π·1.03/48000 ≈ 1.348e-4.
    EXPECT_NEAR (phaser.lfo.increment, juce::MathConstants<float>::twoPi * 1.03f / 48000.0f, 1.0e-9f);
}
