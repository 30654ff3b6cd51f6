#include <gtest/gtest.h>
#include "disk/TextLimits.h"
#include "processor/QoPluginAudioProcessor.h"
#include "processor/StateDocument.h"
#include "standalone/SettingsFileCheck.h"
#include "support/ProcessorFixture.h"
#include "FakeAudioDevices.h"

namespace
{
const juce::String properties = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"40\"/>\n";

/** XML of levels elements with content, one inside the other, with an empty one innermost. */
juce::String nestedXml (int levels)
{
    return juce::String::repeatedString ("<a>", levels) + "<b/>" + juce::String::repeatedString ("</a>", levels);
}

juce::String escaped (const juce::String& text)
{
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

std::optional<juce::StringPairArray> readText (const juce::String& text)
{
    return SettingsFileCheck::readText (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** True when the settings, written, read back as the same settings. */
::testing::AssertionResult writtenAndReadBack (const juce::StringPairArray& settings)
{
    const auto text = SettingsFileCheck::textOf (settings);
    const auto again = readText (text);
    if (! again.has_value())
        return ::testing::AssertionFailure() << "refused when read again: " << text.substring (0, 400);
    if (*again != settings)
        return ::testing::AssertionFailure() << "read back otherwise: " << text.substring (0, 400);
    return ::testing::AssertionSuccess();
}
} // namespace

// A value's XML is written as elements inside the file's PROPERTIES and VALUE, two levels
// deeper than it stands alone, and together with the other values: the file once took a
// value 32 levels deep, wrote it 34 deep and refused what it wrote ("not saved" at every
// quit). What the reader takes, the writer writes within the reader's limits.
TEST (SettingsFileCheck, whatIsTakenIsWrittenWithinTheLimitsItIsReadWith)
{
    const auto deepestValue = TextLimits::maximumNesting - 2;

    for (int levels = deepestValue - 2; levels <= TextLimits::maximumNesting + 1; ++levels)
    {
        for (const bool asElement : { false, true })
        {
            SCOPED_TRACE (juce::String (levels) + (asElement ? " levels as elements" : " levels as an escaped text"));
            const auto value = nestedXml (levels);
            const auto file = properties + "  <VALUE name=\"audioSetup\""
                              + (asElement ? ">" + value + "</VALUE>" : " val=\"" + escaped (value) + "\"/>") + "\n</PROPERTIES>\n";

            const auto settings = readText (file);
            EXPECT_EQ (settings.has_value(), levels <= deepestValue);
            if (settings.has_value())
            {
                EXPECT_TRUE (writtenAndReadBack (*settings));
            }
        }
    }

    // Values that each fit, and together would not, as elements of one file.
    const auto elements = [] (int count) { return "<e>" + juce::String::repeatedString ("<f/>", count - 1) + "</e>"; };
    const auto together = [&] (int count)
    {
        return properties + "  <VALUE name=\"audioSetup\" val=\"" + escaped (elements (count)) + "\"/>\n"
               + "  <VALUE name=\"lastStateFile\" val=\"" + escaped (elements (count)) + "\"/>\n</PROPERTIES>\n";
    };
    const auto half = TextLimits::maximumXmlElements / 2;
    EXPECT_FALSE (readText (together (half + 10)).has_value());
    const auto fits = readText (together (half - 10));
    ASSERT_TRUE (fits.has_value());
    EXPECT_TRUE (writtenAndReadBack (*fits));
}

// The settings the program itself keeps: its state (here with every parameter moved and the
// largest root attributes it keeps from another version's state), the device set-up as the
// device manager makes it, a path, the window's place and the mute switch.
TEST (SettingsFileCheck, theSettingsTheProgramKeepsAreWrittenAndReadBackAsTheyAre)
{
    QoPluginAudioProcessor processor;

    std::string foreign;
    for (int i = 0; i < StateDocument::maximumForeignRootAttributes; ++i)
        foreign += " foreign" + std::to_string (i) + "='" + std::string ((size_t) StateDocument::maximumRootAttributeLength, '"') + "'";
    const std::string text = "<VESKA_STATE" + foreign + "/>";
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356); // "VC2!"
    block.writeInt ((int) text.size());
    block << text.c_str();
    block.writeByte (0);
    processor.setStateInformation (block.getData(), (int) block.getDataSize());

    juce::Random random (20261217);
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->isBoolean() ? (float) random.nextInt (2) : random.nextFloat());

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto written = StateDocument::read (state.getData(), (int) state.getSize(), processor.parameters);
    ASSERT_NE (written, nullptr);
    ASSERT_EQ (written->getNumAttributes(), 6 + StateDocument::maximumForeignRootAttributes);

    test::FakeDeviceSpec card;
    card.name = juce::String::fromUTF8 ("A \"quoted\" & <odd> \xf0\x9f\x8e\xb8 card");
    std::vector<std::unique_ptr<test::FakeDeviceType>> types;
    types.push_back (std::make_unique<test::FakeDeviceType> ("Fake ALSA", std::vector<test::FakeDeviceSpec> { card }, true));
    test::FakeDeviceManager devices (std::move (types));
    auto chosen = devices.manager.getAudioDeviceSetup();
    chosen.bufferSize = 512; // as the user chooses one: the manager keeps what it is to save
    ASSERT_EQ (devices.manager.setAudioDeviceSetup (chosen, true), juce::String());
    const auto setup = devices.manager.createStateXml();
    ASSERT_NE (setup, nullptr);

    juce::StringPairArray settings (false);
    settings.set ("filterState", state.toBase64Encoding());
    settings.set ("audioSetup", setup->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    settings.set ("lastStateFile", juce::String::fromUTF8 ("/home/me/Caf\xc3\xa9 & \"sets\"/<gig>.xml"));
    settings.set ("windowX", "-40");
    settings.set ("windowY", "1200");
    settings.set ("shouldMuteInput", "1");
    EXPECT_TRUE (writtenAndReadBack (settings));

    // The state in it restores every parameter as it was.
    const auto read = readText (SettingsFileCheck::textOf (settings));
    ASSERT_TRUE (read.has_value());
    juce::MemoryBlock restoredState;
    ASSERT_TRUE (restoredState.fromBase64Encoding ((*read)["filterState"]));
    QoPluginAudioProcessor restored;
    restored.setStateInformation (restoredState.getData(), (int) restoredState.getSize());
    for (int i = 0; i < processor.getParameters().size(); ++i)
        EXPECT_EQ (restored.getParameters()[i]->getValue(), processor.getParameters()[i]->getValue())
            << processor.getParameters()[i]->getName (100);
}
