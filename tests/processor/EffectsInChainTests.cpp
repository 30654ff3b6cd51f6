/*
 * Feeds whole signals through a prepared processor to check how stages behave in the full chain.
 * It covers chorus and phaser mono or stereo by position, a reverb tail over a tuner-muted input,
 * and dynamic control moving parameters as host gestures. It also checks stability with every
 * stage on at each sample rate and the lead detector restarting when a target changes. runChain
 * splits a mono signal into blocks for processBlock and gathers both output channels.
 * GestureCounter listens to one parameter so the test can count the gestures the dynamic-control
 * timer makes; the message loop is pumped so those timer callbacks run.
 */
#include "support/EffectTestSupport.h"
#include "support/MessagePump.h"
#include "support/ProcessorFixture.h"
#include "processor/ParameterIds.h"

namespace
{
/** Counts the host gestures and values of one parameter. */
struct GestureCounter final : juce::AudioProcessorParameter::Listener
{
    // Registers itself on construction and unregisters on destruction, so it must not outlive the
    // parameter.
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++values; }
    // Begins and ends are counted apart; equal counts show every gesture was closed.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

    juce::AudioProcessorParameter& parameter;
    int values = 0, begins = 0, ends = 0;
};

/** Runs a mono signal through the whole chain in blocks of 256 and returns both outputs. */
std::pair<std::vector<float>, std::vector<float>> runChain (QoPluginAudioProcessor& processor, const std::vector<float>& signal)
{
    // The outputs are sized to the whole signal; one buffer is reused for every block.
    std::vector<float> left (signal.size()), right (signal.size());
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < signal.size(); start += 256)
    {
        // The last block may be short: e.g. 4800 samples give 18 full blocks and one of 192.
        const auto count = (int) std::min<size_t> (256, signal.size() - start);
        // avoidReallocating (the last true) shrinks the final block without new memory. clear()
        // then zeroes the right channel, so the chain gets a mono input on the left only.
        buffer.setSize (2, count, false, false, true);
        buffer.clear();
        buffer.copyFrom (0, 0, signal.data() + start, count);
        processor.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + count, left.begin() + (long) start);
        std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + count, right.begin() + (long) start);
    }

    return { left, right };
}
} // namespace

TEST (EffectsInChain, ChorusAndPhaserAreMonoInTheirMonoPositionsAndStereoAfterTheCopy)
{
    // Each effect is paired with its own mode parameter and tried at positions 0, 1 and 2.
    // Positions 0 and 1 must give identical channels; 2 must give different ones.
    for (const char* effect : { ParameterIds::isChorusOn, ParameterIds::isPhaserOn })
    {
        const juce::String mode = juce::String (effect) == ParameterIds::isChorusOn ? ParameterIds::isChorusMonoStereo
                                                                                    : ParameterIds::isPhaserMonoStereo;
        for (float position : { 0.0f, 1.0f, 2.0f })
        {
            // A new prepared processor for each case, so no effect state carries over.
            test::PreparedProcessor prepared;
            auto& processor = prepared.processor;
            test::switchEverythingOff (processor);
            test::setParameter (processor, effect, 1.0f);
            test::setParameter (processor, mode, position);

            const auto input = test::noise (4096, 0.3f);
            const auto [left, right] = runChain (processor, input);

            // The effect must change the signal at every position, so a bypassed effect fails.
            EXPECT_NE (left, input) << effect << " " << position;
            if (position < 2.0f)
                EXPECT_EQ (left, right) << effect << " " << position;
            else
                EXPECT_NE (left, right) << effect << " " << position;
        }
    }
}

TEST (EffectsInChain, ReverbSpillsOverAfterSwitchOffAndTheTunerMutesTheInputButNotTheTail)
{
    test::PreparedProcessor prepared;
    auto& processor = prepared.processor;
    test::switchEverythingOff (processor);
    test::setParameter (processor, ParameterIds::isReverbSpillOverOn, 1.0f);
    test::setParameter (processor, ParameterIds::isReverbOn, 1.0f);
    test::setParameter (processor, ParameterIds::reverbLevel, 1.0f);
    // Noise builds up the reverb before it is switched off.
    runChain (processor, test::noise (24000, 0.5f));

    test::setParameter (processor, ParameterIds::isReverbOn, 0.0f);
    test::setParameter (processor, ParameterIds::isTunerMuted, 1.0f);
    test::setParameter (processor, ParameterIds::fxVisible, 0.0f);

    // The input is muted by the tuner; what sounds is the reverb's tail alone.
    const auto [left, right] = runChain (processor, test::noise (4800, 0.5f, 9));
    EXPECT_GT (test::energy (left, 0, 4800), 1.0e-3);
    EXPECT_GT (test::energy (right, 0, 4800), 1.0e-3);

    // With spill-over off, switching the reverb on and off again must drop its tail, leaving
    // exactly zero energy.
    test::setParameter (processor, ParameterIds::isReverbSpillOverOn, 0.0f);
    test::setParameter (processor, ParameterIds::isReverbOn, 1.0f);
    test::setParameter (processor, ParameterIds::isReverbOn, 0.0f);
    const auto [muted, mutedRight] = runChain (processor, test::noise (4800, 0.5f, 10));
    EXPECT_EQ (test::energy (muted, 0, 4800) + test::energy (mutedRight, 0, 4800), 0.0);
}

TEST (EffectsInChain, DynamicControlMovesItsTargetsAsHostGestures)
{
    test::PreparedProcessor prepared;
    auto& processor = prepared.processor;
    auto* gain = processor.parameters.getParameter (ParameterIds::gain1);
    auto* volume = processor.parameters.getParameter (ParameterIds::volume1);
    auto* odLevel = processor.parameters.getParameter (ParameterIds::odLevel);
    const auto odLevelBefore = odLevel->getValue();

    // Nothing enabled: the timer writes nothing.
    {
        // This counter lives only in this block and detaches before the second counter is made.
        GestureCounter counter (*gain);
        runChain (processor, test::sine (1318.5, 48000.0, 24000, 0.3f));
        // Pumping lets the message-thread timer run; with no target enabled it must begin no
        // gesture.
        test::pumpMessages (100);
        EXPECT_EQ (counter.begins, 0);
    }

    // Enables the first two dynamic targets. Below, gain1 and volume1 reach set values while
    // odLevel keeps its own.
    test::setParameter (processor, ParameterIds::isDynOn (0), 1.0f);
    test::setParameter (processor, ParameterIds::isDynOn (1), 1.0f);
    GestureCounter counter (*gain);

    // Bright lead playing for longer than the decision window (1.05 s).
    runChain (processor, test::sine (1318.5, 48000.0, 72000, 0.3f));
    // Pumps messages until at least three gestures have begun or the helper's limit of 2000 runs
    // out.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return counter.begins >= 3; }, 2000));

    EXPECT_NEAR (processor.parameters.getRawParameterValue (ParameterIds::gain1)->load(), 0.75f, 1.0e-3f);
    EXPECT_NEAR (processor.parameters.getRawParameterValue (ParameterIds::volume1)->load(), 1.0f, 1.0e-3f);
    // getValue is normalised, so the raw 1.0 reads as 13/24 of this parameter's range.
    EXPECT_NEAR (volume->getValue(), 13.0f / 24.0f, 1.0e-4f);
    EXPECT_EQ (counter.begins, counter.ends);
    EXPECT_EQ (odLevel->getValue(), odLevelBefore);

    // The master switch off freezes the targets.
    test::setParameter (processor, ParameterIds::isDynControlOn, 0.0f);
    test::pumpMessages (50);
    const auto begins = counter.begins;
    // A different, low sine must begin no new gesture and leave gain1 at 0.75.
    runChain (processor, test::sine (82.41, 48000.0, 72000, 0.3f));
    test::pumpMessages (100);
    EXPECT_EQ (counter.begins, begins);
    EXPECT_NEAR (processor.parameters.getRawParameterValue (ParameterIds::gain1)->load(), 0.75f, 1.0e-3f);
}

TEST (EffectsInChain, PostCabinetPositionsStayFiniteAtEveryRateWithEverythingOn)
{
    // The chain-wide stability run puts the mode knobs at their ends (pre and stereo); this
    // covers the position after the cabinet with every other stage on and knobs at maximum.
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        test::PreparedProcessor prepared (rate, 512);
        auto& processor = prepared.processor;

        // Switches every bool on and sets every other ranged parameter to normalised 1.0. The bool
        // test comes first because AudioParameterBool is also a RangedAudioParameter.
        for (auto* parameter : processor.getParameters())
        {
            if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
                *toggle = true;
            else if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                ranged->setValueNotifyingHost (1.0f);
        }

        // The mode knobs then move to position 1, after the cabinet. fxVisible and tuner muting go
        // off so sound passes through.
        test::setParameter (processor, ParameterIds::isChorusMonoStereo, 1.0f);
        test::setParameter (processor, ParameterIds::isPhaserMonoStereo, 1.0f);
        test::setParameter (processor, ParameterIds::fxVisible, 0.0f);
        test::setParameter (processor, ParameterIds::isTunerMuted, 0.0f);

        // (int) rate samples is one second of noise at each rate.
        const auto [left, right] = runChain (processor, test::noise ((int) rate, 0.5f));
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << rate << " Hz, sample " << i;
            // The bound of 1000 catches runaway gain that is still finite.
            ASSERT_LT (std::abs (left[i]), 1000.0f) << rate << " Hz, sample " << i;
        }
        // Energy in the second half shows the chain still passes sound after it has settled.
        EXPECT_GT (test::energy (left, left.size() / 2, left.size()), 0.0) << rate;
    }
}

TEST (EffectsInChain, TogglingATargetRestartsTheLeadAmount)
{
    test::PreparedProcessor prepared;
    auto& processor = prepared.processor;
    // With one target on, a long high sine drives the lead amount close to 1.
    test::setParameter (processor, ParameterIds::isDynOn (4), 1.0f);
    runChain (processor, test::sine (1318.5, 48000.0, 72000, 0.3f));
    EXPECT_GT (processor.dynamicControl.detector.getLeadAmount(), 0.99f);

    test::setParameter (processor, ParameterIds::isDynOn (9), 1.0f);
    // Switching on another target resets the amount at once, before any audio is processed.
    EXPECT_EQ (processor.dynamicControl.detector.getLeadAmount(), 0.0f);
    runChain (processor, test::sine (1318.5, 48000.0, 4800, 0.3f));
    EXPECT_LT (processor.dynamicControl.detector.getLeadAmount(), 0.35f); // 0.1 s into a 1.05 s window
}
