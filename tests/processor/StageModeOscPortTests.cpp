// These tests take UDP ports and talk to them with a real OSC client, Debian's oscsend.
// They use a free port the system hands out, so another program holding the real port
// (a running VESKA, say) never stops them.

#include "support/MessagePump.h"
#include "support/OscTestPort.h"
#include "support/ProcessorFixture.h"
#include "support/StageModeFiles.h"

namespace
{
/** Sends one OSC message to 127.0.0.1:port with oscsend; arguments as oscsend takes them. */
bool oscsend (int port, const juce::String& address, const juce::StringArray& typesAndValues = {})
{
    juce::StringArray command { "oscsend", "127.0.0.1", juce::String (port), address };
    command.addArray (typesAndValues);

    juce::ChildProcess process;
    return process.start (command) && process.waitForProcessToFinish (5000) && process.getExitCode() == 0;
}

float rawValue (QoPluginAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

/** True when a socket made the framework's way (with address reuse) can bind the port. */
bool portCanBeTakenWithReuse (int port)
{
    juce::DatagramSocket other (false);
    return other.bindToPort (port);
}
} // namespace

TEST (StageModeOscPort, oscsendMessagesRunTheirActions)
{
    // Users' controllers and peers send to this port.
    EXPECT_EQ (test::shippedOscPort, 9093);

    const int oscPort = test::findFreeUdpPort();
    ASSERT_GT (oscPort, 0);
    test::freshDataFolder (test::defaultStageModeText());
    test::ScopedOscPort port (oscPort);
    QoPluginAudioProcessor processor;
    test::switchEverythingOff (processor);
    ASSERT_TRUE (processor.isOscConnected()) << "the instance did not take the free port " << oscPort;

    ASSERT_TRUE (oscsend (oscPort, "/VESKA/delay", { "f", "1.0" }));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return rawValue (processor, "isDelayOn") == 1.0f; }));

    ASSERT_TRUE (oscsend (oscPort, "/VESKA/slot_1"));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor.currentSlotIndex == 0; }));
    EXPECT_EQ (processor.activePresetFile, test::presetFolder().getChildFile ("Factory/Funky_Clean.xml"));
    const float delayOfThePreset = rawValue (processor, "isDelayOn");

    // Another case, a wildcard pattern or another prefix runs nothing; arguments of any
    // type are ignored.
    for (const auto* address : { "/VESKA/DELAY", "/VESKA/*", "/OTHER/delay" })
        ASSERT_TRUE (oscsend (oscPort, address, { "i", "1" }));
    ASSERT_TRUE (oscsend (oscPort, "/VESKA/next_scene", { "sdT", "text", "2.5" }));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return processor.currentSceneIndex == 1; }));
    EXPECT_EQ (rawValue (processor, "isDelayOn"), delayOfThePreset);
}

TEST (StageModeOscPort, theFirstInstanceKeepsThePortAndALaterOneTakesItOver)
{
    const int oscPort = test::findFreeUdpPort();
    ASSERT_GT (oscPort, 0);
    test::freshDataFolder (test::defaultStageModeText());
    test::ScopedOscPort port (oscPort);

    auto first = std::make_unique<QoPluginAudioProcessor>();
    auto second = std::make_unique<QoPluginAudioProcessor>();
    test::switchEverythingOff (*first);
    test::switchEverythingOff (*second);
    ASSERT_TRUE (first->isOscConnected());

    // Neither the second instance, retrying all along, nor another program allowing
    // address reuse takes the port over.
    EXPECT_FALSE (portCanBeTakenWithReuse (oscPort));
    ASSERT_TRUE (oscsend (oscPort, "/VESKA/reverb"));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return rawValue (*first, "isReverbOn") == 1.0f; }));
    test::pumpMessages (200);
    EXPECT_FALSE (second->isOscConnected());
    EXPECT_EQ (rawValue (*second, "isReverbOn"), 0.0f);

    // Once the first instance is gone, the second takes the port at its next retry.
    first.reset();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return second->isOscConnected(); }));
    ASSERT_TRUE (oscsend (oscPort, "/VESKA/reverb"));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return rawValue (*second, "isReverbOn") == 1.0f; }));

    second.reset();
    EXPECT_TRUE (portCanBeTakenWithReuse (oscPort));
}
