/*
 * Tests the pitch detector with a standalone parameter tree, where fxVisible 0 shows the tuner
 * page and prepare sets rate and block size. feed runs a signal on the left channel, with a silent
 * right, through process in blocks, and detectedPitch is read afterwards. The tests check accuracy
 * within one cent at common and high rates, noPitch for silence, quiet input and too-low input,
 * and recovery after NaN or infinity. They also check that muting and analysis happen only while
 * the tuner page is shown.
 */
#include <gtest/gtest.h>
#include "dsp/QoTuner.h"
#include "processor/ParameterIds.h"
#include "support/EffectTestSupport.h"

#include <cmath>

namespace
{
struct TunerFixture : ::testing::Test
{
    test::StandaloneParameters parameters;
    QoTuner tuner;

    void prepare (double sampleRate, int blockSize = 512)
    {
        tuner.bindParameters (parameters.tree);
        parameters.set (ParameterIds::fxVisible, 0.0f); // tuner page shown
        tuner.prepare (sampleRate, blockSize);
    }

    /** Runs a signal through in blocks of the prepared size, as the chain does. */
    void feed (const std::vector<float>& signal, int blockSize = 512)
    {
        // feed works on copies, so the caller's signal is never muted or changed.
        std::vector<float> left (signal), right (signal.size(), 0.0f);
        for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
        {
            float* channels[] = { left.data() + start, right.data() + start };
            // The last block may be short: 1.5 s at 44.1 kHz is 66150 samples, which is 129 full
            // blocks and one of 102.
            tuner.process (channels, 2, (int) std::min<size_t> ((size_t) blockSize, left.size() - start));
        }
    }

    // For example, 441 Hz measured against 440 Hz gives 1200·log2(1.00227) ≈ 3.9 cents.
    static double cents (double measured, double expected) { return 1200.0 * std::log2 (measured / expected); }
};

// A peak of 0.1 is 20·log10(0.1) = −20 dBFS.
constexpr float minus20dBFS = 0.1f;
} // namespace

TEST_F (TunerFixture, FindsGuitarPitchesWithinOneCentInOneAndAHalfSeconds)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (double pitch : { 82.41, 110.0, 329.63, 440.0 })
        {
            prepare (rate);
            feed (test::sine (pitch, rate, (int) (1.5 * rate), minus20dBFS));
            const auto found = tuner.detectedPitch.load();
            // Asserting first keeps a missing pitch of 20 Hz or less out of the log2 below.
            ASSERT_GT (found, 20.0) << rate << " Hz rate, " << pitch << " Hz";
            EXPECT_LE (std::abs (cents (found, pitch)), 1.0) << rate << " Hz rate, " << pitch << " Hz: " << found;
        }
    }
}

TEST_F (TunerFixture, StillFindsPitchesAtTheHighRates)
{
    // 88.2 kHz asks for more lags than a frame has; 176.4 and 192 kHz need a transition band
    // that does not swallow the pass band.
    for (double rate : { 88200.0, 176400.0, 192000.0 })
    {
        for (double pitch : { 82.41, 440.0 })
        {
            prepare (rate, 1024);
            // The lag count must stay within frameSize, which is the 88.2 kHz risk.
            EXPECT_LE (tuner.lagCount, tuner.frameSize);
            feed (test::sine (pitch, rate, (int) (1.5 * rate), minus20dBFS), 1024);
            EXPECT_LE (std::abs (cents (tuner.detectedPitch.load(), pitch)), 1.0) << rate << " Hz rate, " << pitch << " Hz";
        }
    }
}

TEST_F (TunerFixture, NoPitchForSilenceQuietSignalsAndBelowTheRange)
{
    struct Case { const char* name; std::vector<float> signal; };
    const Case cases[] = {
        { "silence", std::vector<float> (48000, 0.0f) },
        { "110 Hz at -70 dBFS", test::sine (110.0, 48000.0, 48000, 0.000316f) },
        { "20 Hz", test::sine (20.0, 48000.0, 48000, 0.5f) },
    };

    for (const auto& c : cases)
    {
        prepare (48000.0);
        feed (test::sine (440.0, 48000.0, 24000, minus20dBFS)); // a pitch first, so "none" is a change
        feed (c.signal);
        EXPECT_EQ (tuner.detectedPitch.load(), QoTuner::noPitch) << c.name;
    }
}

TEST_F (TunerFixture, FindsPitchesAgainAfterANonFiniteInput)
{
    prepare (48000.0);
    // prepare runs once, so the infinity case also starts from whatever state the NaN case left.
    for (float bad : { NAN, INFINITY })
    {
        std::vector<float> broken (512, 0.1f);
        broken[100] = bad;
        feed (broken);
        feed (test::sine (110.0, 48000.0, 48000, minus20dBFS));
        EXPECT_LE (std::abs (cents (tuner.detectedPitch.load(), 110.0)), 1.0) << bad;
    }
}

TEST_F (TunerFixture, MutesOnlyWhileItsPageIsShown)
{
    prepare (48000.0);
    parameters.set (ParameterIds::isTunerMuted, 1.0f);

    std::vector<float> left (256, 0.3f), right (256, -0.3f);
    float* channels[] = { left.data(), right.data() };
    tuner.process (channels, 2, 256);
    // Muted with the page shown: both channels are zeroed in place.
    EXPECT_EQ (left, std::vector<float> (256, 0.0f));
    EXPECT_EQ (right, std::vector<float> (256, 0.0f));

    feed (test::sine (220.0, 48000.0, 24000, minus20dBFS));
    const auto last = tuner.detectedPitch.load();

    parameters.set (ParameterIds::fxVisible, 1.0f); // another page: no muting, no analysis
    std::fill (left.begin(), left.end(), 0.3f);
    tuner.process (channels, 2, 256);
    EXPECT_EQ (left, std::vector<float> (256, 0.3f));
    feed (test::sine (440.0, 48000.0, 24000, minus20dBFS));
    // The 440 Hz fed while another page was shown left the 220 Hz result in place.
    EXPECT_EQ (tuner.detectedPitch.load(), last);

    parameters.set (ParameterIds::fxVisible, 0.0f);
    parameters.set (ParameterIds::isTunerMuted, 0.0f);
    tuner.process (channels, 2, 256);
    EXPECT_EQ (left, std::vector<float> (256, 0.3f));
}
