/*
 * Checks the processing chain's observable results with most stages off: gains, the input guard,
 * meters, prepare, the cabinet gain, long blocks, host tempo, delay sync and MIDI forwarding. Each
 * test builds a fresh processor, sets parameters through the test helpers, runs processBlock on a
 * buffer it filled, and compares the buffer or the processor's own fields with values worked out
 * here. Standalone mode, where used, is switched on before the processor is built and stays on for
 * that loop pass. The MIDI tests then pump the message loop, because the events reach the
 * collector and the listeners only after processBlock has returned.
 */
#include "support/DataFolderFixture.h"
#include "support/MessagePump.h"
#include "support/ProcessorFixture.h"
#include "support/TestPlayHead.h"

#include <optional>

namespace
{
// Puts a slow sine scaled by leftStart on the left and a constant on the right, so a test can tell
// whether the right input reaches the output.
void fill (juce::AudioBuffer<float>& buffer, float leftStart, float rightValue)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, leftStart * std::sin (0.01f * (float) i));
        buffer.setSample (1, i, rightValue);
    }
}
} // namespace

TEST (ProcessingChain, withEverythingOffTheLeftInputPassesWithBothGains)
{
    struct Case { float inputDb, outputDb; };
    // Whole and fractional, positive and negative gains; for {6, -3} the expected factor is 10^0.3
    // × 10^-0.15, about 1.995 × 0.708 = 1.413.
    for (const auto c : { Case { 0, 0 }, Case { 6, -3 }, Case { -20, 20 }, Case { 12.5f, -12.5f } })
    {
        test::PreparedProcessor prepared;
        auto& processor = prepared.processor;
        test::switchEverythingOff (processor);
        test::setParameter (processor, "inputGaindB", c.inputDb);
        test::setParameter (processor, "outputGaindB", c.outputDb);
        test::openNoiseGate (processor);

        juce::AudioBuffer<float> buffer (2, 256);
        fill (buffer, 0.5f, 0.9f);
        // A copy taken before processing, because processBlock overwrites the buffer in place.
        juce::AudioBuffer<float> input (buffer);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        // dB to linear as 10^(dB/20), written as a factor of 0.05.
        const float gain = std::pow (10.0f, 0.05f * c.inputDb) * std::pow (10.0f, 0.05f * c.outputDb);
        for (int i = 0; i < 256; ++i)
        {
            // The open gate's gain settles within 2.3e-5 of 1 in single precision.
            EXPECT_NEAR (buffer.getSample (0, i), input.getSample (0, i) * gain, 5.0e-5f);
            // The right output must equal the left, so the 0.9 on the right input never shows.
            EXPECT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
        }
    }
}

TEST (ProcessingChain, gainParametersBecomeLinearGains)
{
    QoPluginAudioProcessor processor;
    test::setParameter (processor, "inputGaindB", 6.0f);
    // inputGainLinear is read only after applyParameterChanges has run; 6 dB gives 10^0.3 =
    // 1.9952623 and -20 dB gives 0.1.
    processor.applyParameterChanges();
    EXPECT_NEAR (processor.inputGainLinear, 1.9952623f, 1.0e-6f);
    test::setParameter (processor, "inputGaindB", -20.0f);
    processor.applyParameterChanges();
    EXPECT_NEAR (processor.inputGainLinear, 0.1f, 1.0e-7f);
    test::setParameter (processor, "outputGaindB", 20.0f);
    processor.applyParameterChanges();
    EXPECT_NEAR (processor.outputGainLinear, 10.0f, 1.0e-5f);
}

TEST (ProcessingChain, thePageIsTakenFromFxVisible)
{
    QoPluginAudioProcessor processor;
    test::setParameter (processor, "fxVisible", 2.7f);
    // 2.7 must give page 2, so the value is truncated rather than rounded.
    processor.takePageFromState();
    EXPECT_EQ (processor.currentPage, 2);
}

TEST (ProcessingChain, guardSilencesABlockWithNanOrInfinityAndResetsTheChain)
{
    for (const bool standalone : { false, true })
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity() })
        {
            // Labels failures with the bad value and the mode, since the loops run six
            // combinations.
            SCOPED_TRACE (testing::Message() << bad << (standalone ? ", standalone" : ", plug-in"));
            // Declared before the processor, so standalone mode is on while it is built and is
            // turned off only after it is destroyed.
            std::optional<test::ScopedStandaloneMode> standaloneMode;
            if (standalone)
                standaloneMode.emplace();

            test::PreparedProcessor prepared;
            auto& processor = prepared.processor;
            test::switchEverythingOff (processor);
            test::openNoiseGate (processor, 64);
            juce::MidiBuffer midi;

            juce::AudioBuffer<float> withBadSample (2, 64);
            fill (withBadSample, 0.5f, 0.0f);
            // One bad sample at index 10 of the left channel; the whole block on both channels
            // must come out silent.
            withBadSample.setSample (0, 10, bad);
            processor.processBlock (withBadSample, midi);

            EXPECT_EQ (withBadSample.getMagnitude (0, 0, 64), 0.0f);
            EXPECT_EQ (withBadSample.getMagnitude (1, 0, 64), 0.0f);
            // A gate gain of 0 after the bad block is what shows the chain was reset, not just the
            // block muted.
            EXPECT_EQ (processor.noiseGate.gain, 0.0f) << "the chain was reset";
            EXPECT_TRUE (std::isfinite (processor.outputLimiter.envelope[0]));

            // The chain carries signal again afterwards (limited in the standalone program).
            test::openNoiseGate (processor, 64);
            juce::AudioBuffer<float> normal (2, 64);
            fill (normal, 20.0f, 0.0f); // rising through 3.9 at sample 20
            // Sample 20 is about 20 × sin 0.2 ≈ 3.97: standalone it is expected at the limiter's
            // ceiling, as a plug-in unchanged at 0 dB gains.
            const auto expected = standalone ? processor.outputLimiter.ceiling : normal.getSample (0, 20);
            processor.processBlock (normal, midi);
            EXPECT_NEAR (normal.getSample (0, 20), expected, 1.0e-3f);
        }
}

TEST (ProcessingChain, metersFollowPeaksWithInstantAttackAndRelease)
{
    test::PreparedProcessor prepared (48000.0, 64);
    auto& processor = prepared.processor;
    test::switchEverythingOff (processor);
    test::openNoiseGate (processor, 64);
    // The same coefficient the prepare test expects at 48 kHz; it does not depend on the block
    // size.
    EXPECT_NEAR (processor.meterReleaseCoefficient, 0.99995637f, 1.0e-7f);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    // The only peak sits on the last sample, so no release has acted yet when the block ends, and
    // the meters show its magnitude without the sign.
    buffer.setSample (0, 63, -0.8f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (processor.meterLevels[0], 0.8f);
    EXPECT_FLOAT_EQ (processor.meterLevels[1], 0.8f);
    EXPECT_NEAR (processor.meterLevels[2], 0.8f, 1.0e-4f); // after the open gate's gain
    EXPECT_NEAR (processor.meterLevels[3], 0.8f, 1.0e-4f);

    buffer.clear();
    processor.processBlock (buffer, midi);
    // A silent block of 64 samples multiplies the level by the coefficient 64 times: 0.8 ×
    // 0.99995637^64 ≈ 0.7978.
    const float expected = 0.8f * std::pow (processor.meterReleaseCoefficient, 64.0f);
    EXPECT_NEAR (processor.meterLevels[0], expected, 1.0e-5f);
}

TEST (ProcessingChain, prepareRecomputesOnRateOrBlockChangeOnly)
{
    QoPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 1);   // matches the placeholders, still computed
    EXPECT_NEAR (processor.meterReleaseCoefficient, 0.99995637f, 1.0e-7f);

    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor.currentSampleRate, 44100.0);
    // Half a hertz more leaves the stored rate at 44100, so a change that small counts as no
    // change, while the block-size change alone below is taken.
    processor.prepareToPlay (44100.5, 512);
    EXPECT_EQ (processor.currentSampleRate, 44100.0);
    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor.currentBlockSize, 256);
}

TEST (ProcessingChain, cabinetGainDependsOnTheRate)
{
    // 2.8 up to 88.2 kHz and 2.0 from 96 kHz, so the switch lies between those two rates.
    for (const auto& [rate, gain] : { std::pair { 48000.0, 2.8f }, { 88200.0, 2.8f }, { 96000.0, 2.0f }, { 192000.0, 2.0f } })
    {
        test::PreparedProcessor prepared (rate, 128);
        EXPECT_EQ (prepared.processor.cabinet.cabGain, gain) << rate;
    }
}

TEST (ProcessingChain, blocksLongerThanPreparedAreProcessedWhole)
{
    // One sample, one past the prepared 64, and far beyond it; the last sample is checked so the
    // whole tail must have been processed.
    for (const int length : { 1, 65, 9000, 20000 })
    {
        test::PreparedProcessor prepared (48000.0, 64);
        auto& processor = prepared.processor;
        test::switchEverythingOff (processor);
        test::setParameter (processor, "outputGaindB", -6.0f);
        test::openNoiseGate (processor, 64);

        juce::AudioBuffer<float> buffer (2, length);
        for (int i = 0; i < length; ++i)
            buffer.setSample (0, i, 0.25f);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        // -6 dB is 10^-0.3 ≈ 0.501, so 0.25 becomes about 0.1253 on both channels.
        const float expected = 0.25f * std::pow (10.0f, -0.3f);
        EXPECT_NEAR (buffer.getSample (0, length - 1), expected, 1.0e-5f) << length;
        EXPECT_NEAR (buffer.getSample (1, length - 1), expected, 1.0e-5f) << length;
    }
}

TEST (ProcessingChain, hostTransportTempoIsTruncatedAndKeptWithoutTempo)
{
    test::PreparedProcessor prepared;
    auto& processor = prepared.processor;
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;

    processor.setPlayHead (nullptr);   // offline renders: no play head at all
    processor.processBlock (buffer, midi);
    // With no play head ever set, hostBpm reads 80.
    EXPECT_EQ (processor.hostBpm, 80);

    test::TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    playHead.position.setBpm (120.7);
    playHead.position.setIsPlaying (true);
    processor.processBlock (buffer, midi);
    // 120.7 must become 120, so the host tempo is truncated, not rounded.
    EXPECT_EQ (processor.hostBpm, 120);
    EXPECT_TRUE (processor.wasPlaying);

    // An empty position has neither a tempo nor a playing flag: the tempo of 120 holds and
    // wasPlaying turns false.
    playHead.position = {};
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.hostBpm, 120);
    EXPECT_FALSE (processor.wasPlaying);
    processor.setPlayHead (nullptr);
}

TEST (ProcessingChain, underSyncThePluginsDelayFollowsTheHostTempoWithoutAnEditor)
{
    // A "1/16" echo at level 1 without feedback: the output is the input plus the input of
    // 15 / tempo seconds ago. delayBpm stays at 100 throughout.
    struct Case
    {
        const char* name;
        bool standalone, sync;
        // Blocks starting before sample 4800 use firstTempo and the rest laterTempo.
        std::optional<double> firstTempo, laterTempo; // none: the position carries no tempo
        bool playHead;
        double expectedBpm;
    };
    // The last field is the tempo the echo must follow: 300 is held at 180, and the cases without
    // a play head, without sync or standalone keep delayBpm's 100.
    const Case cases[] {
        { "host at 60", false, true, 60.0, 60.0, true, 60.0 },
        { "host at 120", false, true, 120.0, 120.0, true, 120.0 },
        { "host at 120.7", false, true, 120.7, 120.7, true, 120.7 },
        { "host at 300, beyond the knob", false, true, 300.0, 300.0, true, 180.0 },
        { "host tempo gone: the last one holds", false, true, 120.0, std::nullopt, true, 120.0 },
        { "no tempo ever", false, true, std::nullopt, std::nullopt, true, 100.0 },
        { "no play head", false, true, 120.0, 120.0, false, 100.0 },
        { "sync off", false, false, 120.0, 120.0, true, 100.0 },
        { "standalone", true, true, 120.0, 120.0, true, 100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::optional<test::ScopedStandaloneMode> standalone;
        if (c.standalone)
            standalone.emplace();

        test::PreparedProcessor prepared;
        auto& processor = prepared.processor;
        test::switchEverythingOff (processor);
        for (const auto& [id, value] : { std::pair { "delayBpm", 100.0f }, { "delayTimeDivision", 2.0f }, { "delayLevel", 1.0f },
                                         { "delayFeedback", 0.0f }, { "isDelayMonoStereo", 0.0f },
                                         { "isDelaySyncOn", c.sync ? 1.0f : 0.0f }, { "isDelayOn", 1.0f } })
            test::setParameter (processor, id, value);

        test::TestPlayHead playHead;
        if (c.playHead)
            processor.setPlayHead (&playHead);

        juce::Random random (3);
        // 188 × 256 = 48128 samples, just over a second at 48 kHz, so the last samples lie well
        // past the tempo change.
        const int length = 188 * 256; // a second
        juce::AudioBuffer<float> input (1, length), buffer (2, 256);
        std::vector<float> output ((size_t) length);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += 256)
        {
            // Reset every block, so a case without a tempo sends a position carrying none.
            playHead.position = {};
            if (const auto tempo = start < 4800 ? c.firstTempo : c.laterTempo)
                playHead.position.setBpm (*tempo);

            for (int i = 0; i < 256; ++i)
            {
                // Seeded noise between -0.25 and 0.25 gives each lag its own signature, so only
                // the true echo lag fits; the right input stays silent.
                input.setSample (0, start + i, 0.5f * random.nextFloat() - 0.25f);
                buffer.setSample (0, i, input.getSample (0, start + i));
                buffer.setSample (1, i, 0.0f);
            }
            processor.processBlock (buffer, midi);
            std::copy_n (buffer.getReadPointer (0), 256, output.begin() + start);
        }
        processor.setPlayHead (nullptr);

        // The echo: the lag at which the last samples' additions best match the input.
        const double expectedLag = 48000.0 * 15.0 / c.expectedBpm;
        int foundLag = 0;
        double leastError = std::numeric_limits<double>::max();
        for (int lag = 1000; lag < 30000; ++lag)
        {
            double error = 0.0;
            // With level 1 and no feedback the output minus the input is just the lagged input, so
            // at the true lag the error over the last 64 samples is about zero.
            for (int i = length - 64; i < length; ++i)
                error += juce::square (output[(size_t) i] - input.getSample (0, i) - input.getSample (0, i - lag));
            if (error < leastError)
            {
                leastError = error;
                foundLag = lag;
            }
        }
        EXPECT_NEAR (foundLag, expectedLag, 1.0);
        // Following the host must not write the host's tempo into the delayBpm parameter.
        EXPECT_EQ (test::valueOf (processor, "delayBpm"), 100.0f);
    }
}

TEST (ProcessingChain, midiOfOneBlockReachesTheMessageThreadInOrder)
{
    test::PreparedProcessor prepared;
    auto& processor = prepared.processor;
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 3), 17);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 40);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 99);

    processor.processBlock (buffer, midi);
    EXPECT_EQ (midi.getNumEvents(), 3);   // the host's buffer is left as it was

    // The events reach the collector on the message thread, so messages are pumped until all three
    // have arrived.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return processor.midiCollector.getNumEvents() == 3; }));
    int k = 0;
    for (const auto metadata : processor.midiCollector)
    {
        // The offsets 17, 40 and 99 arrive as 0, 1 and 2: only the order of the events is kept.
        EXPECT_EQ (metadata.samplePosition, k);
        ++k;
    }
    auto it = processor.midiCollector.begin();
    EXPECT_TRUE ((*it).getMessage().isProgramChange());
    EXPECT_TRUE ((*++it).getMessage().isController());
    EXPECT_TRUE ((*++it).getMessage().isNoteOn());
}

TEST (ProcessingChain, midiArrivingDuringADispatchWaitsForTheNextOne)
{
    test::PreparedProcessor prepared;
    auto& processor = prepared.processor;
    test::switchEverythingOff (processor);

    // While "next scene" (program change 1) is being dispatched, the audio thread brings a second
    // one: the collector keeps only the events of the running dispatch, and the second
    // follows in a dispatch of its own.
    struct BlockDuringDispatch final : QoPluginAudioProcessor::StageModeListener
    {
        explicit BlockDuringDispatch (QoPluginAudioProcessor& p) : processor (p) {}

        // The first call runs on the message thread during the dispatch and processes a block with
        // a second program change; the collector must still hold only the running dispatch's
        // event.
        void stageModeChanged() override
        {
            ++calls;
            if (calls > 1)
                return;

            EXPECT_TRUE (processor.isDispatchingMidi.load());
            juce::AudioBuffer<float> buffer (2, 16);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::programChange (1, 1), 0);
            processor.processBlock (buffer, midi);
            EXPECT_EQ (processor.midiCollector.getNumEvents(), 1);
        }

        QoPluginAudioProcessor& processor;
        int calls = 0;
    } listener (processor);
    processor.addStageModeListener (&listener);

    juce::AudioBuffer<float> buffer (2, 16);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 1), 0);
    processor.processBlock (buffer, midi);

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.calls == 2; }));
    // Both program changes were dispatched, one after the other, leaving the scene index at 2.
    EXPECT_EQ (processor.currentSceneIndex, 2);
    EXPECT_FALSE (processor.isDispatchingMidi.load());
    // Removed before the listener leaves scope, so the processor does not keep a pointer to it.
    processor.removeStageModeListener (&listener);
}
