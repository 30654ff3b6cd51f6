#include <gtest/gtest.h>
#include "dsp/QoChorus_I.h"
#include "processor/ParameterIds.h"
#include "support/EffectTestSupport.h"

namespace
{
struct ChorusFixture : ::testing::Test
{
    test::StandaloneParameters parameters;
    QoChorus_I chorus;

    void SetUp() override
    {
        chorus.bindParameters (parameters.tree);
        parameters.afterSet = [this] { chorus.applyParameterChanges(); };
        parameters.set (ParameterIds::isChorusOn, 1.0f);
        chorus.prepare (48000.0);
        chorus.reset();
    }
};
} // namespace

TEST_F (ChorusFixture, ImpulseAtDepthZeroGivesTheDryPulseThenThreeVoicesAtTheirBaseDelays)
{
    parameters.set (ParameterIds::chorusDepth, 0.0f);
    parameters.set (ParameterIds::chorusLevel, 1.0f);

    std::vector<float> samples (2000, 0.0f);
    samples[0] = 1.0f;
    chorus.processMono (samples.data(), (int) samples.size());

    EXPECT_FLOAT_EQ (samples[0], chorus.dryGain * chorus.outputGain);

    // Voices at 20.6, 23.4 and 28 ms: 988.8, 1123.2 and 1344 samples. The shortest one starts
    // with a fifth of the filtered pulse at sample 988, through the interpolation.
    for (size_t i = 1; i < 988; ++i)
        ASSERT_EQ (samples[i], 0.0f) << i;

    EXPECT_NE (samples[988], 0.0f);
    EXPECT_GT (test::energy (samples, 1123, 1150), 0.0);
    EXPECT_GT (test::energy (samples, 1344, 1370), 0.0);

    // The write filter passes DC at unity and the interpolation keeps the area of the pulse, so
    // the whole response sums to the dry gain plus three voices.
    double area = 0.0;
    for (auto sample : samples)
        area += sample;
    EXPECT_NEAR (area, (chorus.dryGain + 3.0f * chorus.wetMix) * chorus.outputGain, 1.0e-3);
}

TEST_F (ChorusFixture, StereoDerivesBothOutputsFromTheLeftInput)
{
    const auto input = test::noise (4096, 0.5f);
    auto left = input;
    auto right = test::noise (4096, 0.9f, 5);
    chorus.processStereo (left.data(), right.data(), 4096);

    parameters.set (ParameterIds::isChorusOn, 0.0f);
    parameters.set (ParameterIds::isChorusOn, 1.0f);
    auto left2 = input;
    std::vector<float> right2 (4096, 0.0f);
    chorus.processStereo (left2.data(), right2.data(), 4096);

    EXPECT_EQ (left, left2);
    EXPECT_EQ (right, right2);
    EXPECT_NE (left, right); // the outer voices are weighted differently per side
}

TEST_F (ChorusFixture, LevelLaw)
{
    struct Case { float level; float dry; float wet; float out; };
    for (auto c : { Case { 0.0f, 1.0f, 0.1f, 1.0f }, Case { 0.8f, 0.6309573f, 0.82f, 0.7328245f },
                    Case { 1.0f, 0.5623413f, 1.0f, 0.6683439f } })
    {
        parameters.set (ParameterIds::chorusLevel, c.level);
        EXPECT_NEAR (chorus.dryGain, c.dry, 1.0e-6f) << c.level;
        EXPECT_NEAR (chorus.wetMix, c.wet, 1.0e-6f) << c.level;
        EXPECT_NEAR (chorus.outputGain, c.out, 1.0e-6f) << c.level;
    }
}

TEST_F (ChorusFixture, RateAndDepthLaws)
{
    parameters.set (ParameterIds::chorusRate, 0.3f);
    EXPECT_NEAR (chorus.voiceRates[0], 0.3f, 1.0e-6f);
    EXPECT_NEAR (chorus.voiceRates[1], 0.6f, 1.0e-6f);
    EXPECT_NEAR (chorus.voiceRates[2], 0.9f, 1.0e-6f);

    parameters.set (ParameterIds::chorusDepth, 1.0f);
    EXPECT_NEAR (chorus.voiceDepths[0], 0.15f * 1344.0f, 1.0e-3f);
    EXPECT_NEAR (chorus.voiceLfos[2].amplitude, 0.15f * 988.8f, 1.0e-3f);

    // The longest swing stays inside the ring at the highest rate.
    chorus.prepare (192000.0);
    EXPECT_LT (chorus.baseDelays[0] + chorus.voiceDepths[0], (float) chorus.ring.maxDelay);
}

TEST_F (ChorusFixture, SwitchingOnClearsTheRing)
{
    auto warmUp = test::noise (4000, 0.9f);
    chorus.processMono (warmUp.data(), 4000);

    parameters.set (ParameterIds::isChorusOn, 0.0f);
    parameters.set (ParameterIds::isChorusOn, 1.0f);

    std::vector<float> silence (2000, 0.0f);
    chorus.processMono (silence.data(), 2000);
    EXPECT_EQ (silence, std::vector<float> (2000, 0.0f));
}
