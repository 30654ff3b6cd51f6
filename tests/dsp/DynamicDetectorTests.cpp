#include <gtest/gtest.h>
#include "dsp/DynamicDetector.h"
#include "support/EffectTestSupport.h"

namespace
{
struct DetectorFixture : ::testing::Test
{
    DynamicDetector detector;

    void prepare (float sampleRate, float smoothing = 0.5f)
    {
        detector.prepare (sampleRate);
        detector.setCrossover (0.5f);
        detector.setWindows (smoothing);
        detector.reset();
        detector.enabled = true;
    }

    void feed (const std::vector<float>& signal, float gain = 1.0f)
    {
        for (size_t start = 0; start < signal.size(); start += 480)
            detector.process (signal.data() + start, gain, (int) std::min<size_t> (480, signal.size() - start));
    }

    /** Chugging low strings: energy far below the crossover. */
    static std::vector<float> rhythm (int length, float sampleRate = 48000.0f)
    {
        auto a = test::sine (82.41, sampleRate, length, 0.3f);
        const auto b = test::sine (164.8, sampleRate, length, 0.2f);
        for (size_t i = 0; i < a.size(); ++i)
            a[i] += b[i];
        return a;
    }

    /** A bright single-note line: energy well above the crossover. */
    static std::vector<float> lead (int length, float sampleRate = 48000.0f)
    {
        return test::sine (1318.5, sampleRate, length, 0.3f);
    }
};
} // namespace

TEST_F (DetectorFixture, SteadyRhythmGivesNoLeadAndSteadyLeadGivesFullLead)
{
    prepare (48000.0f);
    feed (rhythm (96000));
    EXPECT_EQ (detector.getLeadAmount(), 0.0f);

    // W2 is 1.05 s at the middle smoothing: once the bands' window (0.45 s) has turned over
    // and W2 has passed, the whole window is lead.
    feed (lead (72000));
    EXPECT_NEAR (detector.getLeadAmount(), 1.0f, 1.0e-4f);

    // Back on rhythm: the lead share drains out once the bands' window has turned over.
    feed (rhythm (24000));
    const auto draining = detector.getLeadAmount();
    EXPECT_GT (draining, 0.3f);
    EXPECT_LT (draining, 1.0f);
    feed (rhythm (72000));
    EXPECT_EQ (detector.getLeadAmount(), 0.0f);
}

TEST_F (DetectorFixture, InputGainDecidesWhatCountsAsSilence)
{
    prepare (48000.0f);
    feed (lead (60000));
    const auto amount = detector.getLeadAmount();

    // Playing so quietly (after the input gain) that both bands stay under the floor holds the
    // last decision, so the amount stays.
    feed (rhythm (60000), 0.001f);
    EXPECT_NEAR (detector.getLeadAmount(), amount, 1.0e-4f);

    feed (rhythm (96000), 1.0f);
    EXPECT_EQ (detector.getLeadAmount(), 0.0f);
}

TEST_F (DetectorFixture, ShrinkingTheWindowsKeepsTheSumsToTheNewWindow)
{
    prepare (48000.0f, 1.0f); // W2 = 1.8 s
    feed (lead (96000));
    EXPECT_NEAR (detector.getLeadAmount(), 1.0f, 1.0e-4f);

    // With sums left over from the longer window the amount would stick near 1 here.
    detector.setWindows (0.0f); // W2 = 0.3 s
    feed (rhythm (48000));
    EXPECT_EQ (detector.getLeadAmount(), 0.0f);

    // Growing again takes the older lead decisions back in: at most 1 s of rhythm in 1.8 s.
    detector.setWindows (1.0f);
    feed (rhythm (1));
    EXPECT_GT (detector.getLeadAmount(), std::sqrt ((86400.0f - 48001.0f) / 86400.0f) - 1.0e-4f);
    EXPECT_LT (detector.getLeadAmount(), 0.95f);
}

TEST_F (DetectorFixture, ResetForgetsEverything)
{
    prepare (48000.0f);
    feed (lead (60000));
    detector.requestReset();
    EXPECT_EQ (detector.getLeadAmount(), 0.0f);

    feed (rhythm (4800));
    EXPECT_EQ (detector.getLeadAmount(), 0.0f);
}

TEST_F (DetectorFixture, WindowsStayInsideTheirRingsAtVeryHighRates)
{
    for (float rate : { 192000.0f, 250000.0f, 384000.0f })
    {
        prepare (rate, 1.0f);
        feed (lead ((int) (rate * 0.1f), rate));
        EXPECT_LE (detector.rmsWindow, DynamicDetector::rmsRingSize);
        EXPECT_LE (detector.decisionWindow, DynamicDetector::decisionRingSize);
        EXPECT_GT (detector.getLeadAmount(), 0.0f);
    }
}
