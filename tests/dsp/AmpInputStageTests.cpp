/*
 * Checks AmpInputStage, which lifts only the negative half of the signal before its clipper, keeps
 * its output within ±1 at two sample rates however loud the input, keeps the level of small
 * signals and removes DC.
 */
#include "dsp/AmpInputStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (AmpInputStage, LiftsOnlyTheNegativeHalfBeforeTheClipper)
{
    struct Case
    {
        float in, clipperInput;
    };
    // A sample of -0.5 reaches the clipper as -0.54196, about 1.084 times larger, while 0.5 and 0
    // pass through unchanged.
    for (const auto& c : { Case{ -0.5f, -0.54196f }, Case{ 0.5f, 0.5f }, Case{ 0.0f, 0.0f } })
    {
        AmpInputStage stage;
        float sample = c.in;
        stage.process (&sample, 1);
        EXPECT_NEAR (stage.clipper.prevInput, c.clipperInput, 1e-5) << c.in;
    }
}

TEST (AmpInputStage, OutputStaysWithinOneHoweverLoudTheInput)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        AmpInputStage stage;
        stage.prepare (fs);
        std::vector<float> block (4096);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 40.0f * static_cast<float> (std::sin (0.02 * static_cast<double> (i)));
        // Two isolated spikes of ±1e6 in a sine peaking at 40 test the bound against sudden
        // extremes, not just a steady loud input.
        block[100] = 1.0e6f;
        block[101] = -1.0e6f;

        stage.process (block.data(), static_cast<int> (block.size()));
        for (float v : block)
            ASSERT_TRUE (std::abs (v) <= 1.0f) << v;
    }
}

TEST (AmpInputStage, SmallSignalsKeepTheirLevelAndDcIsRemoved)
{
    AmpInputStage stage;
    stage.prepare (48000.0);

    // 1 kHz at 0.05: the diodes barely conduct; the negative lift and the
    // trim nearly cancel, so the level stays within a few per cent.
    std::vector<float> sine (9600);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.05f * static_cast<float> (std::sin (2.0 * M_PI * 1000.0 * static_cast<double> (i) / 48000.0));
    stage.process (sine.data(), static_cast<int> (sine.size()));
    double sumSquares = 0.0;
    // The RMS is taken over the second half, samples 4800 to 9599, and compared with 0.05/√2 ≈
    // 0.0354, within 0.002.
    for (size_t i = 4800; i < sine.size(); ++i)
        sumSquares += static_cast<double> (sine[i]) * sine[i];
    EXPECT_NEAR (std::sqrt (sumSquares / 4800.0), 0.05 / std::sqrt (2.0), 0.05 * 0.04);

    // Two seconds of constant 0.3 must decay below 1e-3 by the last sample.
    std::vector<float> dc (96000, 0.3f);
    stage.process (dc.data(), static_cast<int> (dc.size()));
    EXPECT_LT (std::abs (dc.back()), 1e-3f);
}
