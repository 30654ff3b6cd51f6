/*
 * Checks ModulationLfo: the values step returns, how setFrequency, prepare and reset act on its
 * phase and increment, and that fill produces the same values as repeated steps. The tests read
 * and set the public phase, increment, amplitude and twoPi members directly. Each test calls
 * prepare before setFrequency, and one shows a later prepare recomputing the increment for the
 * frequency already set.
 */
#include <gtest/gtest.h>
#include "dsp/ModulationLfo.h"

#include <cmath>
#include <vector>

TEST (ModulationLfo, StepsASineScaledByItsAmplitude)
{
    ModulationLfo lfo;
    lfo.prepare (1000.0f);
    lfo.setFrequency (10.0f);
    lfo.amplitude = 3.0f;

    // The value is taken before the phase advances, so the first step is sin(0).
    for (int i = 0; i < 250; ++i)
    {
        // 10 Hz at a 1000 Hz rate advances the phase by 2π/100 per step, so 250 steps cover two
        // and a half cycles.
        const auto expected = 3.0 * std::sin (2.0 * M_PI * 10.0 * i / 1000.0);
        ASSERT_NEAR (lfo.step(), expected, 2.0e-3) << i;
        // The phase must stay wrapped into [0, twoPi) after every step.
        ASSERT_GE (lfo.phase, 0.0f);
        ASSERT_LT (lfo.phase, lfo.twoPi);
    }
}

TEST (ModulationLfo, RateChangeKeepsThePhaseAndResetReturnsToZero)
{
    ModulationLfo lfo;
    lfo.prepare (48000.0f);
    lfo.setFrequency (2.0f);

    for (int i = 0; i < 1000; ++i)
        lfo.step();

    const auto phaseBefore = lfo.phase;
    lfo.setFrequency (5.0f);
    // A rate change alters only the increment, so the waveform continues without a jump.
    EXPECT_FLOAT_EQ (lfo.phase, phaseBefore);
    EXPECT_FLOAT_EQ (lfo.increment, lfo.twoPi * 5.0f / 48000.0f);

    // Preparing for a new sample rate keeps the 5 Hz setting and rescales the increment to match.
    lfo.prepare (96000.0f);
    EXPECT_FLOAT_EQ (lfo.increment, lfo.twoPi * 5.0f / 96000.0f);

    lfo.reset();
    // reset zeroes the phase, so the next step gives exactly 0.
    EXPECT_EQ (lfo.step(), 0.0f);
}

TEST (ModulationLfo, FillGivesTheValuesOfStepAndMovesThePhaseAlike)
{
    ModulationLfo stepped, filled;
    for (auto* lfo : { &stepped, &filled })
    {
        lfo->prepare (48000.0f);
        lfo->setFrequency (3000.0f); // wraps the phase every 16 samples
        lfo->amplitude = 2.5f;
    }

    std::vector<float> values (100);
    // Splitting the fill into 60 and 40 samples breaks mid-cycle (60 mod 16 = 12), so fill must
    // carry the phase between calls just as step does.
    filled.fill (values.data(), 60);
    filled.fill (values.data() + 60, 40);

    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ (values[i], stepped.step()) << i;
    EXPECT_EQ (filled.phase, stepped.phase);
}
