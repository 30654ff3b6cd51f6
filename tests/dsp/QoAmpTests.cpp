/*
 * Tests for a two-channel amplifier whose channels each have bass and treble shelves, a middle
 * peak filter and a ramped volume. The helpers evaluate the magnitude response of the coefficients
 * the amplifier exposes, so each band is checked in decibels at DC, 500 Hz or Nyquist. PreparedAmp
 * binds the on/off flag, prepares the amp, sets all eight knobs to zero and applies them before
 * any test runs. The tests cover bypass while off, fixed per-channel offsets, channel isolation,
 * exact silence at −100 dB, ramp timing and reset, and behaviour inside the full processor.
 */
#include "dsp/QoAmp.h"
#include "processor/ParameterIds.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// |H(e^jw)| of a first-order section y = b0·x + b1·x1 − a1·y1.
double shelfGain (const QoAmp::ShelfCoefficients& c, double w)
{
    // z1 is e^(−jw), the delay term on the unit circle: w = 0 gives the DC gain and w = pi gives
    // the Nyquist gain.
    const auto z1 = std::polar (1.0, -w);
    return std::abs ((double (c.b0) + double (c.b1) * z1) / (1.0 + double (c.a1) * z1));
}

double peakGain (const QoAmp::PeakCoefficients& c, double w)
{
    const auto z1 = std::polar (1.0, -w);
    // z2 is the two-sample delay term for the biquad; as in shelfGain, a0 is taken as 1.
    const auto z2 = z1 * z1;
    return std::abs ((double (c.b0) + double (c.b1) * z1 + double (c.b2) * z2)
                     / (1.0 + double (c.a1) * z1 + double (c.a2) * z2));
}

double dB (double gain)
{
    // A gain of exactly 0 gives minus infinity, so the −100 dB test compares raw gains instead.
    return 20.0 * std::log10 (gain);
}

/** An amplifier prepared at fs with every knob at its default (0 dB, gain 0.5). */
struct PreparedAmp
{
    explicit PreparedAmp (double fs)
    {
        // The amp reads its on state through this pointer; an amp never bound reads as off, as the
        // first test shows.
        amp.isAmpOnValue = &isOn;
        amp.prepare (fs);
        for (const char* id :
             { ParameterIds::volume1, ParameterIds::treble1, ParameterIds::middle1, ParameterIds::bass1,
               ParameterIds::volume2, ParameterIds::treble2, ParameterIds::middle2, ParameterIds::bass2 })
            amp.parameterChanged (id, 0.0f);
        // Knob values reach the coefficients only through applyParameterChanges, which every test
        // calls after parameterChanged.
        amp.applyParameterChanges();
        amp.reset (false);
    }

    std::atomic<float> isOn{ 1.0f };
    QoAmp amp;
};
} // namespace

TEST (QoAmp, SwitchedOffPassesTheBlockBitForBit)
{
    PreparedAmp prepared (48000.0);
    prepared.amp.parameterChanged (ParameterIds::volume1, -6.0f); // a ramp that must not advance
    prepared.amp.applyParameterChanges();
    prepared.isOn = 0.0f;

    std::vector<float> block (257);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float> (std::sin (0.1 * static_cast<double> (i))) * 0.9f;
    const auto input = block;

    prepared.amp.process (block.data(), static_cast<int> (block.size()));
    EXPECT_EQ (block, input);
    // A volume of 0 dB gives 10^(2.5/20), about 1.3335, because channel 1 adds 2.5 dB; the −6 dB
    // target did not move it while off.
    EXPECT_EQ (prepared.amp.getCurrentVolume (1), std::pow (10.0f, 2.5f / 20.0f));

    QoAmp unbound; // never bound: reads as off
    unbound.process (block.data(), static_cast<int> (block.size()));
    EXPECT_EQ (block, input);
}

TEST (QoAmp, KnobsAtZeroVoiceEachChannelWithItsOffsets)
{
    PreparedAmp prepared (48000.0);
    const auto& amp = prepared.amp;
    // 500 Hz at 48 kHz is about 0.0654 rad per sample, the centre of the middle band.
    const double w500 = 2.0 * pi * 500.0 / 48000.0;

    struct Case
    {
        int channel;
        double bassDc, middleCentre, trebleNyquist, volume;
    };
    // With knobs at zero, channel 1 still carries −1.3 dB bass, −0.8 dB middle and +1.3 dB treble,
    // and its volume is 10^(2.5/20). Channel 2 is flat, with volume 10^(3.2/20), about 1.4454.
    for (const auto& c : { Case{ 1, -1.3, -0.8, 1.3, 1.3335 }, Case{ 2, 0.0, 0.0, 0.0, 1.4454 } })
    {
        SCOPED_TRACE (c.channel);
        EXPECT_NEAR (dB (shelfGain (amp.getBassCoefficients (c.channel), 0.0)), c.bassDc, 1e-3);
        EXPECT_NEAR (dB (shelfGain (amp.getBassCoefficients (c.channel), pi)), 0.0, 1e-3);
        EXPECT_NEAR (dB (peakGain (amp.getMiddleCoefficients (c.channel), w500)), c.middleCentre, 1e-3);
        EXPECT_NEAR (dB (peakGain (amp.getMiddleCoefficients (c.channel), 0.0)), 0.0, 1e-3);
        EXPECT_NEAR (dB (shelfGain (amp.getTrebleCoefficients (c.channel), 0.0)), 0.0, 1e-3);
        EXPECT_NEAR (dB (shelfGain (amp.getTrebleCoefficients (c.channel), pi)), c.trebleNyquist, 1e-3);
        EXPECT_NEAR (amp.getTargetVolume (c.channel), c.volume, 1e-4);
        // After construction no volume ramp is left running.
        EXPECT_EQ (amp.getCurrentVolume (c.channel), amp.getTargetVolume (c.channel));
    }
}

TEST (QoAmp, KnobsMoveTheirBandsOnlyOnTheirChannel)
{
    PreparedAmp prepared (44100.0);
    auto& amp = prepared.amp;
    amp.parameterChanged (ParameterIds::bass2, 9.0f);
    amp.parameterChanged (ParameterIds::treble2, -9.0f);
    amp.parameterChanged (ParameterIds::middle2, 6.0f);
    amp.applyParameterChanges();

    EXPECT_NEAR (dB (shelfGain (amp.getBassCoefficients (2), 0.0)), 9.0, 1e-3);
    EXPECT_NEAR (dB (shelfGain (amp.getTrebleCoefficients (2), pi)), -9.0, 1e-3);
    EXPECT_NEAR (dB (peakGain (amp.getMiddleCoefficients (2), 2.0 * pi * 500.0 / 44100.0)), 6.0, 1e-3);
    // Channel 1 bass still shows only its −1.3 dB offset, so the channel 2 knobs did not reach it.
    EXPECT_NEAR (dB (shelfGain (amp.getBassCoefficients (1), 0.0)), -1.3, 1e-3);

    // Other channel numbers change nothing.
    const auto before = amp.getBassCoefficients (1);
    // Channel 3 does not exist, and the exact b0 comparison shows the call left channel 1
    // untouched.
    amp.setBass (5.0f, 3);
    EXPECT_EQ (amp.getBassCoefficients (1).b0, before.b0);
}

TEST (QoAmp, ShelfGainIsExactlyZeroAtMinusOneHundredDecibels)
{
    PreparedAmp prepared (48000.0);
    auto& amp = prepared.amp;
    amp.setBass (-98.7f, 1); // −98.7 − 1.3 = −100
    amp.setTreble (-100.0f, 2);
    const auto& lo = amp.getBassCoefficients (1);
    const auto& hi = amp.getTrebleCoefficients (2);
    // b0 + b1 is the numerator at z = 1, so the DC gain is exactly zero in float.
    EXPECT_EQ (lo.b0 + lo.b1, 0.0f);
    EXPECT_NEAR (shelfGain (hi, pi), 0.0, 1e-6);
}

TEST (QoAmp, VolumeRampsOverAQuarterSecondOfThePlayingChannel)
{
    PreparedAmp prepared (8000.0); // a low rate keeps the model run short
    auto& amp = prepared.amp;
    // A quarter second at 8000 Hz is 2000 samples.
    const int rampLength = 2000;

    amp.parameterChanged (ParameterIds::volume1, -12.0f);
    amp.parameterChanged (ParameterIds::volume2, 6.0f);
    amp.applyParameterChanges();
    std::vector<float> block (rampLength, 0.0f);

    // One sample short of the ramp length, the volume has not yet reached its target. The last
    // sample lands it at −12 + 2.5 = −9.5 dB.
    amp.process (block.data(), rampLength - 1);
    EXPECT_NE (amp.getCurrentVolume (1), amp.getTargetVolume (1));
    amp.process (block.data(), 1);
    EXPECT_FLOAT_EQ (amp.getCurrentVolume (1), std::pow (10.0f, (-12.0f + 2.5f) / 20.0f));

    // Channel 2 did not play, so its ramp has not moved.
    EXPECT_FLOAT_EQ (amp.getCurrentVolume (2), std::pow (10.0f, 3.2f / 20.0f));
    // A value of 1 selects channel 2. Its 2000-sample ramp then ends at 6 + 3.2 = 9.2 dB.
    amp.parameterChanged (ParameterIds::ch1orCh2, 1.0f);
    amp.applyParameterChanges();
    EXPECT_TRUE (amp.isChannel2Selected());
    amp.process (block.data(), rampLength);
    EXPECT_FLOAT_EQ (amp.getCurrentVolume (2), std::pow (10.0f, 9.2f / 20.0f));
}

TEST (QoAmp, ResetEndsTheVolumeRampAtItsTarget)
{
    PreparedAmp prepared (48000.0);
    auto& amp = prepared.amp;
    amp.parameterChanged (ParameterIds::volume2, -3.0f);
    amp.applyParameterChanges();
    amp.reset (true);
    EXPECT_EQ (amp.getCurrentVolume (2), amp.getTargetVolume (2));
}

TEST (QoAmp, FollowsItsParametersInsideTheProcessor)
{
    test::PreparedProcessor prepared (48000.0, 256);
    auto& processor = prepared.processor;
    const auto& amp = processor.amp;

    test::setParameter (processor, ParameterIds::volume1, -6.0f);
    processor.applyParameterChanges();
    // −6 dB plus the 2.5 dB offset of channel 1 gives −3.5 dB.
    EXPECT_NEAR (amp.getTargetVolume (1), std::pow (10.0f, -3.5f / 20.0f), 1e-5f);

    test::setParameter (processor, ParameterIds::ch1orCh2, 1.0f);
    processor.applyParameterChanges();
    EXPECT_TRUE (amp.isChannel2Selected());

    test::setParameter (processor, ParameterIds::bass2, 9.0f);
    processor.applyParameterChanges();
    EXPECT_NEAR (dB (shelfGain (amp.getBassCoefficients (2), 0.0)), 9.0, 1e-3);

    // A new rate applies every stored value again, with no ramp left running.
    test::setParameter (processor, ParameterIds::volume2, 3.0f);
    // After re-preparing, volume 2 sits at 3 + 3.2 = 6.2 dB with no ramp. The bass setting and the
    // channel 1 middle offset are rebuilt at the new rate's 500 Hz.
    processor.prepareToPlay (96000.0, 256);
    EXPECT_NEAR (amp.getCurrentVolume (2), std::pow (10.0f, 6.2f / 20.0f), 1e-5f);
    EXPECT_NEAR (dB (shelfGain (amp.getBassCoefficients (2), 0.0)), 9.0, 1e-3);
    EXPECT_NEAR (dB (peakGain (amp.getMiddleCoefficients (1), 2.0 * pi * 500.0 / 96000.0)), -0.8, 1e-3);
}

TEST (QoAmp, RunsInTheChainWithoutAllocating)
{
    test::PreparedProcessor prepared (48000.0, 256);
    auto& processor = prepared.processor;
    // Every other effect is off, so only the amplifier runs in the chain.
    test::switchEverythingOff (processor);
    test::setParameter (processor, ParameterIds::isAmpOn, 1.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Four consecutive blocks let filter and ramp state carry across block boundaries.
    for (int b = 0; b < 4; ++b)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, 0.8f * std::sin (0.05f * static_cast<float> (b * 256 + i)));
        // The counter is created right before processBlock, so the count covers that call and not
        // the filling of the buffer.
        test::AllocationCounter allocations;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (allocations.count(), 0);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }
}
