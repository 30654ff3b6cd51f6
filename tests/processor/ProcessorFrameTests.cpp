/*
 * Checks what the processor reports to a host: its name, its 21 programs and their names, its MIDI
 * flags, its editor size and its default tempo. It also checks which bus layouts it accepts as a
 * plug-in and standalone, and how the current logger follows instances being created and
 * destroyed.
 */
#include "support/ProcessorFixture.h"

TEST (ProcessorFrame, describesItselfToTheHost)
{
    QoPluginAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "VESKA");
    EXPECT_EQ (processor.getNumPrograms(), 21);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.windowWidth, 910);
    EXPECT_EQ (processor.windowHeight, 700);
    EXPECT_EQ (processor.hostBpm, 80);
}

TEST (ProcessorFrame, programNames)
{
    QoPluginAudioProcessor processor;
    // Indices 21 and -1 lie outside the 21 programs (0 to 20), so each is expected to have an
    // empty name.
    const std::vector<std::pair<int, juce::String>> cases {
        { 0, "Default" }, { 1, "Next Scene" }, { 11, "Tuner" }, { 20, "Tap Tempo" }, { 21, "" }, { -1, "" },
    };
    for (const auto& [index, name] : cases)
        EXPECT_EQ (processor.getProgramName (index), name) << index;
}

TEST (ProcessorFrame, pluginsAcceptOnlyStereoInAndOut)
{
    QoPluginAudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto three = juce::AudioChannelSet::discreteChannels (3);
    // Two channels, but not left and right.
    using Set = juce::AudioChannelSet;
    const auto surroundPair = Set::channelSetWithChannels ({ Set::leftSurround, Set::rightSurround });
    const auto centrePair = Set::channelSetWithChannels ({ Set::left, Set::centre });
    const auto centreAndLfe = Set::channelSetWithChannels ({ Set::centre, Set::LFE });
    const auto discretePair = Set::discreteChannels (2);

    // Each case is one input bus and one output bus; of these, only stereo to stereo is expected
    // to pass.
    struct Case { juce::AudioChannelSet in, out; bool accepted; };
    const std::vector<Case> cases {
        { mono, stereo, false }, { stereo, stereo, true }, { mono, mono, false }, { stereo, three, false }, { three, stereo, false },
        { surroundPair, stereo, false }, { centrePair, stereo, false }, { discretePair, stereo, false },
        { stereo, surroundPair, false }, { stereo, centreAndLfe, false }, { stereo, discretePair, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // A layout with a stereo output and no input bus at all is refused.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (stereo);
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInput));
}

TEST (ProcessorFrame, standaloneAcceptsOnlyMonoIn)
{
    // The standalone guard is created before the processor, so the processor's input bus already
    // starts out mono.
    test::ScopedStandaloneMode standalone;
    QoPluginAudioProcessor processor;
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::mono());

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));
    // Even with a mono input, a two-channel output that is not left and right is still refused.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::discreteChannels (2);
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
}

TEST (ProcessorFrame, isTheCurrentLoggerWhileAlive)
{
    auto first = std::make_unique<QoPluginAudioProcessor>();
    EXPECT_EQ (juce::Logger::getCurrentLogger(), first.get());

    // The newest instance becomes the current logger, replacing the first.
    auto second = std::make_unique<QoPluginAudioProcessor>();
    EXPECT_EQ (juce::Logger::getCurrentLogger(), second.get());

    // Destroying the older instance leaves no current logger, even though the second one is still
    // alive.
    first.reset();
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
}
