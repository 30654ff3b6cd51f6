/*
 * Checks the parameters the processor shows the host against a fixed list of 85: eight general
 * ones, three for each of ten dynamics bands, then 47 for the effect chain. For each one, in
 * order, the main test checks the id, the display name, the version hint, that it is automatable,
 * and that its type matches: switches must be AudioParameterBool and the rest AudioParameterFloat,
 * with range, step 0.01, linear skew and default checked. Smaller tests cover display-name
 * capitalisation, the five ids that preset loads leave alone, and how mode values are truncated.
 */
#include <gtest/gtest.h>

#include "processor/ParameterLayout.h"
#include "processor/QoPluginAudioProcessor.h"

namespace
{
struct ExpectedParameter
{
    juce::String id;
    // A switch is checked only for its default, as 0 or 1, and its minimum and maximum are not
    // compared.
    bool isSwitch;
    float minimum, maximum, defaultValue;
};

// The host's view of the parameters: order, ids, ranges and defaults are part of saved
// sessions and automation, so this list is frozen.
std::vector<ExpectedParameter> expectedLayout()
{
    std::vector<ExpectedParameter> list {
        { "inputGaindB", false, -20, 20, 0 },  { "outputGaindB", false, -20, 20, 0 }, { "fxVisible", false, 0, 3, 1 },
        { "isTunerMuted", true, 0, 1, 1 },     { "tunerPitch", false, 432, 445, 440 }, { "isDynControlOn", true, 0, 1, 1 },
        { "dynBal", false, 0, 1, 0.5f },       { "dynSmooth", false, 0, 1, 0.5f },
    };

    // The four arrays are indexed by band. For example, band 1 runs from -12 to 12 with a rhythm
    // default of -3 and a lead default of 1.
    const float minimum[] = { 0, -12, 0, -12, 0, 0, 0, 0, 0, 0 };
    const float maximum[] = { 1, 12, 1, 12, 1, 1, 1, 1, 1, 1 };
    const float rhythm[] = { 0.25f, -3, 0.25f, -3, 0.25f, 0.5f, 0.2f, 0.2f, 0.1f, 0.1f };
    const float lead[] = { 0.75f, 1, 0.75f, 1, 0.75f, 0.8f, 0.9f, 0.9f, 0.5f, 0.5f };
    for (int i = 0; i < 10; ++i)
    {
        // The three entries of each band are interleaved (switch, rhythm, lead), giving 30 entries
        // before the rest of the list.
        list.push_back ({ "isDynOn_" + juce::String (i), true, 0, 1, 0 });
        list.push_back ({ "dynRhytmVal_" + juce::String (i), false, minimum[i], maximum[i], rhythm[i] });
        list.push_back ({ "dynLeadVal_" + juce::String (i), false, minimum[i], maximum[i], lead[i] });
    }

    const std::vector<ExpectedParameter> rest {
        { "isLowCutOn", true, 0, 1, 0 },        { "lowCutFreq", false, 50, 150, 60 },
        { "isHighCutOn", true, 0, 1, 0 },       { "highCutFreq", false, 6000, 20000, 16000 },
        { "isGateOn", true, 0, 1, 0 },          { "gateThreshold", false, -90, -40, -80 },
        { "isCompOn", true, 0, 1, 0 },          { "compCompression", false, 0, 1, 0.6f },
        { "isOverdriveOn", true, 0, 1, 0 },     { "odDrive", false, 0, 1, 0.5f },
        { "odTone", false, 0, 1, 0.5f },        { "odLevel", false, 0, 1, 0.5f },
        { "isAmpOn", true, 0, 1, 0 },           { "ch1orCh2", true, 0, 1, 0 },
        { "gain_1", false, 0, 1, 0.5f },        { "volume_1", false, -12, 12, 0 },
        { "treble_1", false, -9, 9, 0 },        { "middle_1", false, -9, 9, 0 },
        { "bass_1", false, -9, 9, 0 },          { "gain_2", false, 0, 1, 0.5f },
        { "volume_2", false, -12, 12, 0 },      { "treble_2", false, -9, 9, 0 },
        { "middle_2", false, -9, 9, 0 },        { "bass_2", false, -9, 9, 0 },
        { "isCabOn", true, 0, 1, 0 },           { "isChorusOn", true, 0, 1, 0 },
        { "isChorusMonoStereo", false, 0, 2, 0 }, { "chorusLevel", false, 0, 1, 0.8f },
        { "chorusRate", false, 0, 1, 0.3f },    { "chorusDepth", false, 0, 1, 0.4f },
        { "isPhaserOn", true, 0, 1, 0 },        { "isPhaserMonoStereo", false, 0, 2, 0 },
        { "phaserLevel", false, 0, 1, 0.8f },   { "phaserRate", false, 0, 1, 0.5f },
        { "phaserDepth", false, 0, 1, 0.5f },   { "isDelayOn", true, 0, 1, 0 },
        { "isDelaySyncOn", true, 0, 1, 1 },     { "isDelayDigitalAnalog", true, 0, 1, 0 },
        { "isDelayMonoStereo", true, 0, 1, 1 }, { "isDelaySpillOverOn", true, 0, 1, 0 },
        { "delayLevel", false, 0, 1, 0.2f },    { "delayFeedback", false, 0, 1, 0.25f },
        { "delayTimeDivision", false, 0, 14, 8 }, { "delayBpm", false, 40, 180, 80 },
        { "isReverbOn", true, 0, 1, 0 },        { "isReverbSpillOverOn", true, 0, 1, 0 },
        { "reverbLevel", false, 0, 1, 0.25f },
    };
    // The effect-chain entries follow the dynamics bands, which completes the host order.
    list.insert (list.end(), rest.begin(), rest.end());
    return list;
}
} // namespace

TEST (ParameterLayout, hostSeesTheFrozenListInOrder)
{
    QoPluginAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    const auto expected = expectedLayout();
    // Checking the expected list's own length first separates a mistake in this list from a change
    // in the processor.
    ASSERT_EQ (expected.size(), 85u);
    ASSERT_EQ (parameters.size(), 85);

    for (int i = 0; i < parameters.size(); ++i)
    {
        SCOPED_TRACE (expected[(size_t) i].id);
        // Every parameter must carry an id, so a failed cast stops this parameter's checks.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), expected[(size_t) i].id);
        // A maximum length of 100 lets the full display name be compared without truncation.
        EXPECT_EQ (withId->getName (100), parameterDisplayName (expected[(size_t) i].id));
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_TRUE (withId->isAutomatable());

        const auto& e = expected[(size_t) i];
        if (e.isSwitch)
        {
            auto* toggle = dynamic_cast<juce::AudioParameterBool*> (withId);
            ASSERT_NE (toggle, nullptr);
            // Read through the base-class interface, the default is normalised, so any nonzero
            // expected default must read exactly 1.
            EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (toggle)->getDefaultValue(), e.defaultValue != 0.0f ? 1.0f : 0.0f);
        }
        else
        {
            auto* number = dynamic_cast<juce::AudioParameterFloat*> (withId);
            ASSERT_NE (number, nullptr);
            // These must match the real (not normalised) range and step exactly, so saved
            // automation keeps its meaning.
            EXPECT_FLOAT_EQ (number->range.start, e.minimum);
            EXPECT_FLOAT_EQ (number->range.end, e.maximum);
            EXPECT_FLOAT_EQ (number->range.interval, 0.01f);
            EXPECT_FLOAT_EQ (number->range.skew, 1.0f);
            // The normalised default is converted back to the real range. For example, tunerPitch
            // must give 440 within its range of 432 to 445.
            EXPECT_NEAR (number->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (number)->getDefaultValue()), e.defaultValue, 1.0e-6);
        }
    }
}

TEST (ParameterLayout, displayNamesCapitaliseOnlyTheFirstLetter)
{
    // Only the first letter is raised, and the rest of the id, "dB" included, is kept as it is.
    EXPECT_EQ (parameterDisplayName ("inputGaindB"), "InputGaindB");
    EXPECT_EQ (parameterDisplayName ("ch1orCh2"), "Ch1orCh2");
    EXPECT_EQ (parameterDisplayName ("dynRhytmVal_7"), "DynRhytmVal_7");
}

TEST (ParameterLayout, presetLoadsKeepTheFiveSessionParameters)
{
    QoPluginAudioProcessor processor;
    // These are exactly the first five parameters of the layout, in the same order.
    EXPECT_EQ (processor.NonPresetParameterIds,
               juce::StringArray ({ "inputGaindB", "outputGaindB", "fxVisible", "isTunerMuted", "tunerPitch" }));
}

TEST (ParameterLayout, modeValuesTruncate)
{
    QoPluginAudioProcessor processor;
    auto* mode = processor.parameters.getParameter ("isChorusMonoStereo");
    // A value of 1.9 must give mode 1 rather than rounding to 2, and exactly 2.0 must give mode 2.
    mode->setValueNotifyingHost (mode->convertTo0to1 (1.9f));
    EXPECT_EQ (processor.chorus.mode(), 1);
    mode->setValueNotifyingHost (mode->convertTo0to1 (2.0f));
    EXPECT_EQ (processor.chorus.mode(), 2);
}
