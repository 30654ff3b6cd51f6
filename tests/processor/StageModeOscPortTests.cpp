// These tests take UDP port 9093 (their suite name holds "OscPort", which makes CTest run
// them one at a time) and talk to it with a real OSC client, Debian's oscsend.

#include "support/MessagePump.h"
#include "support/ProcessorFixture.h"
#include "support/StageModeFiles.h"
#include "processor/StageModeController.h"

namespace
{
/** Gives the processors made while alive the real OSC port. */
struct ScopedOscPort
{
    ScopedOscPort() { StageModeController::oscPort = 9093; }
    ~ScopedOscPort() { StageModeController::oscPort = 0; }
};

/** Sends one OSC message to 127.0.0.1:9093 with oscsend; arguments as oscsend takes them. */
bool oscsend (const juce::String& address, const juce::StringArray& typesAndValues = {})
{
    juce::StringArray command { "oscsend", "127.0.0.1", "9093", address };
    command.addArray (typesAndValues);

    juce::ChildProcess process;
    return process.start (command) && process.waitForProcessToFinish (5000) && process.getExitCode() == 0;
}

float rawValue (QoPluginAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

/** True when a socket made the framework's way (with address reuse) can bind the port. */
bool portCanBeTakenWithReuse()
{
    juce::DatagramSocket other (false);
    return other.bindToPort (9093);
}
} // namespace

TEST (StageModeOscPort, oscsendMessagesRunTheirActions)
{
    test::freshDataFolder (test::defaultStageModeText());
    ScopedOscPort port;
    QoPluginAudioProcessor processor;
    test::switchEverythingOff (processor);

    ASSERT_TRUE (oscsend ("/VESKA/delay", { "f", "1.0" }));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return rawValue (processor, "isDelayOn") == 1.0f; }));

    ASSERT_TRUE (oscsend ("/VESKA/slot_1"));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor.currentSlotIndex == 0; }));
    EXPECT_EQ (processor.activePresetFile, test::presetFolder().getChildFile ("Factory/Funky_Clean.xml"));
    const float delayOfThePreset = rawValue (processor, "isDelayOn");

    // Another case, a wildcard pattern or another prefix runs nothing.
    for (const auto* address : { "/VESKA/DELAY", "/VESKA/*", "/OTHER/delay" })
        ASSERT_TRUE (oscsend (address, { "i", "1" }));
    ASSERT_TRUE (oscsend ("/VESKA/next_scene"));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return processor.currentSceneIndex == 1; }));
    EXPECT_EQ (rawValue (processor, "isDelayOn"), delayOfThePreset);
}

TEST (StageModeOscPort, theFirstInstanceKeepsThePort)
{
    test::freshDataFolder (test::defaultStageModeText());
    ScopedOscPort port;
    auto first = std::make_unique<QoPluginAudioProcessor>();
    auto second = std::make_unique<QoPluginAudioProcessor>();
    test::switchEverythingOff (*first);
    test::switchEverythingOff (*second);

    // Neither a second instance nor another program allowing address reuse takes the port over.
    EXPECT_FALSE (portCanBeTakenWithReuse());

    ASSERT_TRUE (oscsend ("/VESKA/reverb"));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return rawValue (*first, "isReverbOn") == 1.0f; }));
    test::pumpMessages (100);
    EXPECT_EQ (rawValue (*second, "isReverbOn"), 0.0f);

    // Once the first instance is gone, the port is free again.
    first.reset();
    second.reset();
    EXPECT_TRUE (portCanBeTakenWithReuse());
}
