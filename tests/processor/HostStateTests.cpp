#include "processor/ParameterIds.h"
#include "processor/StageModeController.h"
#include "processor/StageModeDocument.h"
#include "processor/StateDocument.h"
#include "support/DataFolderFixture.h"
#include "support/MessagePump.h"
#include "support/NoDescriptorsLeft.h"
#include "support/ProcessorFixture.h"
#include "support/StageModeFiles.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <locale.h>
#include <mutex>
#include <thread>

namespace
{
juce::MemoryBlock stateOf (QoPluginAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (QoPluginAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** Everything a state restore may change, to show that a bad block changes none of it. */
struct Snapshot
{
    explicit Snapshot (QoPluginAudioProcessor& processor)
        : width (processor.windowWidth), height (processor.windowHeight), ir (processor.cabinet.getCurrentIr()),
          preset (processor.activePresetFile), slot (processor.currentSlotIndex), page (processor.currentPage)
    {
        for (auto* parameter : processor.getParameters())
        {
            values.push_back (parameter->getValue());
            names.add (parameter->getName (100));
        }
    }

    bool operator== (const Snapshot& other) const
    {
        return width == other.width && height == other.height && ir == other.ir && preset == other.preset
               && slot == other.slot && page == other.page && values == other.values;
    }

    /** What differs from other, for a failure message. */
    std::string differencesFrom (const Snapshot& other) const
    {
        juce::StringArray lines;
        if (preset != other.preset)
            lines.add ("preset " + preset.getFileName() + " / " + other.preset.getFileName());
        if (slot != other.slot)
            lines.add ("slot " + juce::String (slot) + " / " + juce::String (other.slot));
        if (page != other.page)
            lines.add ("page " + juce::String (page) + " / " + juce::String (other.page));
        if (ir != other.ir)
            lines.add ("impulse response " + ir + " / " + other.ir);
        if (width != other.width || height != other.height)
            lines.add ("window size");
        for (size_t i = 0; i < values.size() && i < other.values.size(); ++i)
            if (values[i] != other.values[i])
                lines.add (names[(int) i] + " " + juce::String (values[i]) + " / " + juce::String (other.values[i]));
        return lines.joinIntoString ("; ").toStdString();
    }

    int width, height;
    juce::String ir;
    juce::File preset;
    int slot;
    int page;
    std::vector<float> values;
    juce::StringArray names;
};

/** Every switch of the processor, as the host sees it. */
juce::Array<juce::AudioProcessorParameter*> switchesOf (QoPluginAudioProcessor& processor)
{
    juce::Array<juce::AudioProcessorParameter*> switches;
    for (auto* parameter : processor.getParameters())
        if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
            switches.add (parameter);
    return switches;
}

juce::MemoryBlock rawBlock (const std::string& text, juce::uint32 magic = 0x21324356, int length = -1)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (length < 0 ? (int) text.size() : length);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

TEST (HostState, aSavedStateRestoresEverythingIntoAFreshProcessor)
{
    const auto folders = test::installShippedContent();
    const auto preset = folders.factoryFolder.getChildFile ("Jazz_Clean.xml");

    QoPluginAudioProcessor first;
    first.windowWidth = 1200;
    first.windowHeight = 900;
    first.cabinet.setIrFile (folders.irFolder.getChildFile ("CHP_BritClassic.wav").getFullPathName());
    first.setActivePreset (preset, false, true);
    test::setParameter (first, "gain_1", 0.77f);
    test::setParameter (first, "delayBpm", 133.0f);
    test::setParameter (first, "inputGaindB", -4.5f);
    test::setParameter (first, "isReverbOn", 0.0f);
    first.headphoneCorrection.selectHeadphoneProfileByModel ("HD650");
    const auto block = stateOf (first); // straight after the change: the values must be in it

    QoPluginAudioProcessor second;
    second.currentSlotIndex = 3;
    restore (second, block);

    for (int i = 0; i < first.getParameters().size(); ++i)
        EXPECT_FLOAT_EQ (second.getParameters()[i]->getValue(), first.getParameters()[i]->getValue())
            << first.getParameters()[i]->getName (100);
    EXPECT_EQ (second.windowWidth, 1200);
    EXPECT_EQ (second.windowHeight, 900);
    EXPECT_EQ (second.cabinet.getCurrentIr(), first.cabinet.getCurrentIr());
    EXPECT_EQ (second.activePresetFile, preset);
    EXPECT_EQ (second.currentSlotIndex, -1);
    EXPECT_EQ (second.headphoneCorrection.getHeadphoneModelName(), "HD650");
    EXPECT_EQ (test::valueOf (second, "gain_1"), test::valueOf (first, "gain_1")) << "the preset itself is not loaded";
    EXPECT_EQ (second.parameters.state.getType().toString(), "VESKA_STATE");
    EXPECT_FALSE (second.isLoadingState) << "cleared when the restore returns";
}

TEST (HostState, switchesReadBackExactlyWhatTheRestoredStateHolds)
{
    test::installShippedContent();
    QoPluginAudioProcessor processor;
    test::setParameter (processor, "isDelayOn", 0.0f);
    test::setParameter (processor, "isCompOn", 1.0f);
    const auto block = stateOf (processor);

    // A host (a validator, say) sets odd values near what the state holds: the parameter
    // tree already holds the rounded value, so the restore itself finds nothing to change.
    const auto switches = switchesOf (processor);
    std::vector<float> held;
    for (auto* toggle : switches)
    {
        held.push_back (toggle->getValue());
        toggle->setValueNotifyingHost (toggle->getValue() > 0.5f ? 0.81f : 0.19f);
    }

    restore (processor, block);

    for (int i = 0; i < switches.size(); ++i)
        EXPECT_EQ (switches[i]->getValue(), held[(size_t) i]) << switches[i]->getName (100);
}

TEST (HostState, theBlockHasTheFrameworkLayoutAndTheSixRootAttributes)
{
    test::installShippedContent();
    QoPluginAudioProcessor processor;
    const auto block = stateOf (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto document = test::documentOf (block);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "VESKA_STATE");
    EXPECT_EQ (document->getNumChildElements(), processor.getParameters().size());

    // After the default preset's load the tree carries "cab_IRid" and "verId" first.
    const juce::StringArray expectedOrder { "cab_IRid", "verId", "windowWidth", "windowHeight", "activePreset", "headphone_EQid" };
    ASSERT_EQ (document->getNumAttributes(), expectedOrder.size());
    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (document->getAttributeName (i), expectedOrder[i]);

    EXPECT_EQ (document->getStringAttribute ("cab_IRid"), processor.cabinet.getCurrentIr());
    EXPECT_TRUE (juce::File::isAbsolutePath (document->getStringAttribute ("cab_IRid")));
    EXPECT_EQ (document->getStringAttribute ("verId"), "1.4.2");
    EXPECT_EQ (document->getStringAttribute ("activePreset"), processor.getDefaultPresetFile().getFullPathName());
    EXPECT_EQ (document->getStringAttribute ("headphone_EQid"), "NONE");
    EXPECT_FALSE (juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9).containsChar ('\n'))
        << "the text is on a single line";
}

TEST (HostState, theStandaloneWritesTheOpenEditorsSizeAndElseTheStoredOne)
{
    test::ScopedStandaloneMode standalone;
    QoPluginAudioProcessor processor;
    processor.windowWidth = 1000;
    processor.windowHeight = 750;

    auto document = test::documentOf (stateOf (processor));
    EXPECT_EQ (document->getIntAttribute ("windowWidth"), 1000);
    EXPECT_EQ (document->getIntAttribute ("windowHeight"), 750);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setSize (640, 480);
    document = test::documentOf (stateOf (processor));
    EXPECT_EQ (document->getIntAttribute ("windowWidth"), 640);
    EXPECT_EQ (document->getIntAttribute ("windowHeight"), 480);

    processor.editorBeingDeleted (editor.get()); // as the wrapper does
    editor.reset();
}

TEST (HostState, rootAttributesFollowTheirRules)
{
    const auto folders = test::installShippedContent();
    const auto tweed = folders.irFolder.getChildFile ("CHP_TweedClassic.wav").getFullPathName();
    const auto defaultIr = folders.irFolder.getChildFile ("CHP_AmericanClassic.wav").getFullPathName();
    const auto outsidePreset = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Outside.xml");
    folders.factoryFolder.getChildFile ("Funky_Clean.xml").copyFileTo (outsidePreset);
    const auto notXml = folders.presetFolder.getChildFile ("User").getChildFile ("notes.txt");
    notXml.create();

    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> edit;
        std::function<void (QoPluginAudioProcessor&)> check;
    };

    const auto defaultPreset = folders.presetFolder.getChildFile ("Default.xml");
    const Case cases[] = {
        { "no window size", [] (auto& d) { d.removeAttribute ("windowWidth"); d.removeAttribute ("windowHeight"); },
          [] (auto& p) { EXPECT_EQ (p.windowWidth, 0); EXPECT_EQ (p.windowHeight, 0); } },
        { "an unknown headphone model", [] (auto& d) { d.setAttribute ("headphone_EQid", "hd650"); },
          [] (auto& p) { EXPECT_EQ (p.headphoneCorrection.getHeadphoneModelName(), "NONE"); } },
        { "no headphone model", [] (auto& d) { d.removeAttribute ("headphone_EQid"); },
          [] (auto& p) { EXPECT_EQ (p.headphoneCorrection.getHeadphoneModelName(), "NONE"); } },
        { "an IR path from another user's folder",
          [] (auto& d) { d.setAttribute ("cab_IRid", "/home/someone/Documents/VESKA/IRs/CHP_TweedClassic.wav"); },
          [tweed] (auto& p) { EXPECT_EQ (p.cabinet.getCurrentIr(), tweed); } },
        { "an IR path written on Windows",
          [] (auto& d) { d.setAttribute ("cab_IRid", "C:\\Users\\someone\\Documents\\VESKA\\IRs\\CHP_TweedClassic.wav"); },
          [tweed] (auto& p) { EXPECT_EQ (p.cabinet.getCurrentIr(), tweed); } },
        { "an IR that exists nowhere", [] (auto& d) { d.setAttribute ("cab_IRid", "/nowhere/Gone.wav"); },
          [defaultIr] (auto& p) { EXPECT_EQ (p.cabinet.getCurrentIr(), defaultIr); } },
        { "no IR at all", [] (auto& d) { d.removeAttribute ("cab_IRid"); },
          [defaultIr] (auto& p) { EXPECT_EQ (p.cabinet.getCurrentIr(), defaultIr); } },
        { "an active preset that no longer exists",
          [&] (auto& d) { d.setAttribute ("activePreset", folders.presetFolder.getChildFile ("Gone.xml").getFullPathName()); },
          [&] (auto& p) { EXPECT_EQ (p.activePresetFile, defaultPreset); EXPECT_EQ (p.currentSlotIndex, 2); } },
        { "an active preset outside the preset folder",
          [&] (auto& d) { d.setAttribute ("activePreset", outsidePreset.getFullPathName()); },
          [&] (auto& p) { EXPECT_EQ (p.activePresetFile, defaultPreset); EXPECT_EQ (p.currentSlotIndex, 2); } },
        { "an active preset that is not a preset file",
          [&] (auto& d) { d.setAttribute ("activePreset", notXml.getFullPathName()); },
          [&] (auto& p) { EXPECT_EQ (p.activePresetFile, defaultPreset); } },
        { "a factory preset", [&] (auto& d) { d.setAttribute ("activePreset", folders.factoryFolder.getChildFile ("Funky_Clean.xml").getFullPathName()); },
          [&] (auto& p) { EXPECT_EQ (p.activePresetFile, folders.factoryFolder.getChildFile ("Funky_Clean.xml")); EXPECT_EQ (p.currentSlotIndex, -1); } },
        { "a root tag in other letter case", [] (auto& d) { d.setTagName ("Veska_State"); },
          [] (auto& p) { EXPECT_EQ (p.parameters.state.getType().toString(), "VESKA_STATE");
                         EXPECT_EQ (test::valueOf (p, "gain_2"), 0.25f); } },
        { "a window size beyond an int", [] (auto& d) { d.setAttribute ("windowWidth", "-2147483648"); d.setAttribute ("windowHeight", "99999999999"); },
          [] (auto& p) { EXPECT_EQ (p.windowWidth, 0); EXPECT_EQ (p.windowHeight, 0); } },
        { "a parameter value that is not a number",
          [] (auto& d) { StateDocument::findParam (d, "gain_2")->setAttribute ("value", "nan"); },
          [] (auto& p) { EXPECT_TRUE (std::isfinite (test::valueOf (p, "gain_2"))); } },
        { "an unknown root attribute from an older version", [] (auto& d) { d.setAttribute ("legacy", "x"); d.removeAttribute ("verId"); },
          [] (auto& p) { EXPECT_EQ (p.parameters.state.getProperty ("legacy").toString(), "x"); } },
    };

    for (const auto& c : cases)
    {
        QoPluginAudioProcessor processor;
        processor.currentSlotIndex = 2;
        processor.headphoneCorrection.selectHeadphoneProfileByModel ("HD650");
        test::setParameter (processor, "gain_2", 0.25f);
        auto document = test::documentOf (stateOf (processor));
        ASSERT_NE (document, nullptr);
        c.edit (*document);

        restore (processor, test::blockOf (*document));
        SCOPED_TRACE (c.name);
        c.check (processor);
    }

    outsidePreset.deleteFile();
}

TEST (HostState, corruptBlocksChangeNothing)
{
    test::installShippedContent();
    QoPluginAudioProcessor processor;
    processor.windowWidth = 1111;
    test::setParameter (processor, "odDrive", 0.33f);
    const auto good = stateOf (processor);
    const auto goodText = test::documentOf (good)->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();

    auto truncated = good;
    truncated.setSize (good.getSize() / 2);
    auto negative = good;
    static_cast<juce::uint8*> (negative.getData())[7] = 0x80;

    struct Case { const char* name; juce::MemoryBlock block; };
    const Case cases[] = {
        { "empty", {} },
        { "shorter than the header", juce::MemoryBlock ("VC2!", 4) },
        { "nine bytes", rawBlock ({}, 0x21324356, 1) },
        { "wrong magic", rawBlock (goodText, 0x21324357) },
        { "zero length", rawBlock (goodText, 0x21324356, 0) },
        { "negative length", negative },
        { "oversized length, text cut off", truncated },
        { "text that is not XML", rawBlock ("this is not a document") },
        { "another product's state", rawBlock ("<OTHER_STATE><PARAM id=\"odDrive\" value=\"0.9\"/></OTHER_STATE>") },
        { "invalid UTF-8", rawBlock ("<VESKA_STATE a=\"\xc3\"/>") },
        { "a character cut off at the end", rawBlock ("<VESKA_STATE/>\xf0") },
    };

    // The tree before any restore: what a successful restore of the good block would give.
    for (const auto& c : cases)
    {
        test::setParameter (processor, "gain_1", 0.61f);
        const Snapshot before (processor);
        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_TRUE (Snapshot (processor) == before) << c.name;
        EXPECT_FALSE (processor.isLoadingState) << c.name;
    }

    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (processor.windowWidth, 1111);
}

// The framework's parameter tree takes a value from any child that carries a parameter's
// id, whatever its tag, and reads the number text with a reader that overflows on long
// exponents; NaN and absurd values silenced the output. Only PARAM elements with a finite
// value reach it, the first of an id; finite values outside a range are clamped to it.
TEST (HostState, onlyFiniteValuesOfParamElementsReachTheParametersAndOutOfRangeOnesAreClamped)
{
    const auto folders = test::installShippedContent();
    const auto userPreset = folders.presetFolder.getChildFile ("User").getChildFile ("Values.xml");
    userPreset.getParentDirectory().createDirectory();
    constexpr float volumeDefault = 0.0f, volumeMinimum = -12.0f, volumeMaximum = 12.0f;

    struct Case { const char* name; std::string body; float volume; };
    const auto param = [] (const char* value) { return std::string ("<PARAM id=\"volume_1\" value=\"") + value + "\"/>"; };
    const Case cases[] = {
        { "a value in range", param ("3.5"), 3.5f },
        { "spaces around the number", param (" 3.5 "), 3.5f },
        { "another element with the id before the PARAM", "<Q id=\"volume_1\" value=\"nan\"/>" + param ("3.5"), 3.5f },
        { "another element with the id alone", "<Q id=\"volume_1\" value=\"nan\"/>", volumeDefault },
        { "a PARAM inside another element", "<Q>" + param ("nan") + "</Q>", volumeDefault },
        { "two PARAMs of one id", param ("3.5") + param ("nan"), 3.5f },
        { "NaN", param ("nan"), volumeDefault },
        { "infinity", param ("-inf"), volumeDefault },
        { "an exponent too long for the framework's reader", param ("1e9999999999"), volumeDefault },
        { "beyond a double", param ("1e999"), volumeDefault },
        { "a hexadecimal number", param ("0x10"), volumeDefault },
        { "a word", param ("loud"), volumeDefault },
        { "no value", "<PARAM id=\"volume_1\"/>", volumeDefault },
        { "far above the range", param ("1e300"), volumeMaximum },
        { "far below the range", param ("-1e300"), volumeMinimum },
        { "just above the range", param ("12.5"), volumeMaximum },
    };

    test::PreparedProcessor prepared (48000.0, 256);
    auto& processor = prepared.processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto block = rawBlock ("<VESKA_STATE>" + c.body + "<PARAM id=\"gain_1\" value=\"0.3\"/></VESKA_STATE>");

        for (const bool asPreset : { false, true })
        {
            test::setParameter (processor, "volume_1", 7.0f);
            test::setParameter (processor, "gain_1", 0.9f);
            if (asPreset)
            {
                userPreset.replaceWithData (block.getData(), block.getSize());
                processor.setActivePreset (userPreset, true, true);
            }
            else
            {
                restore (processor, block);
            }

            EXPECT_FLOAT_EQ (test::valueOf (processor, "gain_1"), 0.3f) << "the document loads, as preset " << asPreset;
            EXPECT_FLOAT_EQ (test::valueOf (processor, "volume_1"), c.volume) << "as preset " << asPreset;
            for (auto* parameter : processor.getParameters())
                ASSERT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (100);
        }
    }

    userPreset.deleteFile();
}

namespace
{
/** A random decimal text of the form state documents hold (a sign, digits around a point,
    an exponent of up to four digits), mostly of a value near the parameters' ranges, with
    leading and trailing zeros, long mantissas, and zeros with huge exponents. */
std::string randomNumberText (juce::Random& random)
{
    for (;;)
    {
        std::string mantissa;
        for (int i = random.nextInt (4) == 0 ? random.nextInt (25) : 0; --i >= 0;)
            mantissa += '0';
        const bool zero = random.nextInt (10) == 0;
        for (int i = 1 + random.nextInt (25); --i >= 0;)
            mantissa += zero ? '0' : (char) ('0' + random.nextInt (10));
        for (int i = random.nextInt (4) == 0 ? random.nextInt (10) : 0; --i >= 0;)
            mantissa += '0';
        if (random.nextInt (4) != 0)
            mantissa.insert ((size_t) random.nextInt ((int) mantissa.size() + 1), ".");

        // An exponent that brings the value near 1, or any other.
        const auto magnitude = std::strtod (mantissa.c_str(), nullptr);
        int exponent = magnitude > 0.0 ? (int) -std::floor (std::log10 (magnitude)) + random.nextInt (5) - 2
                                       : random.nextInt (19999) - 9999;
        if (random.nextInt (8) == 0)
            exponent = random.nextInt (19999) - 9999;

        std::string text = std::string (random.nextInt (3) == 0 ? (random.nextBool() ? "-" : "+") : "") + mantissa;
        if (exponent != 0 || random.nextBool())
            text += (random.nextBool() ? "e" : "E") + std::to_string (exponent);

        if (text.size() <= 64)
            return text;
    }
}

/** The value a text stands for, read by the C library in the "C" locale: the nearest
    double, 0 for a value too small, infinity beyond the largest. */
double cLibraryValue (const std::string& text)
{
    static const auto cLocale = newlocale (LC_ALL_MASK, "C", nullptr);
    return strtod_l (text.c_str(), nullptr, cLocale);
}
} // namespace

// A value is judged once and the parameter gets what was judged: the framework's reader,
// which the parameter tree reads a value with, takes 0e400 as infinity (the output gain went
// to +20 dB) and 0.0000000000000000001e19 as 0 (a preset's gain 0.41 went to 0).
TEST (HostState, eachParameterGetsTheValueItsTextStandsFor)
{
    const auto folders = test::installShippedContent();
    const auto userPreset = folders.presetFolder.getChildFile ("User").getChildFile ("Numbers.xml");
    userPreset.getParentDirectory().createDirectory();
    test::PreparedProcessor prepared (48000.0, 256);
    auto& processor = prepared.processor;

    struct Case { const char* id; const char* text; float value; };
    const Case cases[] {
        { "outputGaindB", "0e400", 0.0f }, { "outputGaindB", "-0e400", 0.0f }, { "outputGaindB", "1e-400", 0.0f },
        { "outputGaindB", "0.0000000000000000001e19", 1.0f }, { "outputGaindB", "+.5e1", 5.0f },
        { "outputGaindB", "1e400", 0.0f }, // beyond a double: no value, so the default
        { "gain_1", "0.41", 0.41f }, { "gain_1", "0.0000000000000000041e17", 0.41f }, { "gain_1", "41000000000000000000000e-23", 0.41f },
        { "gain_1", "0.00000000000000000000000000000000000000041e39", 0.41f }, { "gain_1", "4100000000000000000000000000000000000e-37", 0.41f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + "=\"" + c.text + "\"");
        const auto block = rawBlock (std::string ("<VESKA_STATE><PARAM id=\"") + c.id + "\" value=\"" + c.text + "\"/></VESKA_STATE>");
        for (const bool asPreset : { false, true })
        {
            // The output gain is the player's set-up, which presets leave alone.
            if (asPreset && processor.NonPresetParameterIds.contains (c.id))
                continue;

            test::setParameter (processor, c.id, 7.0f);
            if (asPreset)
            {
                userPreset.replaceWithData (block.getData(), block.getSize());
                processor.setActivePreset (userPreset, true, true);
                EXPECT_TRUE (processor.isActivePresetUnchanged()) << "the preset is what plays";
            }
            else
            {
                restore (processor, block);
            }

            EXPECT_FLOAT_EQ (test::valueOf (processor, c.id), c.value) << (asPreset ? "as a preset" : "as a host state");
        }
    }

    // A table of random texts: every float parameter of one state gets its own, and holds
    // what the text stands for (as the C library reads it), brought into its range.
    juce::Random random (20261219);
    int texts = 0, readOtherwiseByTheFramework = 0;
    for (int round = 0; round < 400; ++round)
    {
        std::string document = "<VESKA_STATE>";
        std::vector<std::pair<juce::AudioParameterFloat*, std::string>> given;
        for (auto* parameter : processor.getParameters())
        {
            if (auto* ranged = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            {
                given.emplace_back (ranged, randomNumberText (random));
                document += "<PARAM id=\"" + ranged->paramID.toStdString() + "\" value=\"" + given.back().second + "\"/>";
            }
        }
        restore (processor, rawBlock (document + "</VESKA_STATE>"));

        for (const auto& [parameter, text] : given)
        {
            const auto& range = parameter->getNormalisableRange();
            const auto held = [&] (double value)
            {
                if (! std::isfinite (value))
                    return parameter->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue());
                const auto inRange = (float) juce::jlimit ((double) range.start, (double) range.end, value);
                return parameter->convertFrom0to1 (parameter->convertTo0to1 (inRange));
            };

            const auto expected = held (cLibraryValue (text));
            ASSERT_EQ (test::valueOf (processor, parameter->paramID), expected) << parameter->paramID << " = " << text;
            ++texts;
            if (held (juce::String (text).getDoubleValue()) != expected)
                ++readOtherwiseByTheFramework;
        }
    }

    std::cout << "[ NOTE ] " << readOtherwiseByTheFramework << " of " << texts
              << " texts would have given their parameter another value through the framework's reader\n";
    EXPECT_GT (readOtherwiseByTheFramework, 0) << "the table reaches the texts that reader misreads";
    userPreset.deleteFile();
}

// A home folder copied to a new place while the old one still exists: the restored state
// names the old home's files. This user's own copies play (and the cabinet panel lists
// them), the active preset is this user's; a file only the other place has still plays.
TEST (HostState, aStateFromAnotherHomeTakesThisHomesFilesFirst)
{
    const auto folders = test::installShippedContent();
    const auto oldHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("old-home");
    const auto oldData = oldHome.getChildFile ("Documents").getChildFile ("VESKA");
    const auto oldIrs = oldData.getChildFile ("IRs");
    const auto defaultIr = folders.irFolder.getChildFile ("CHP_AmericanClassic.wav").getFullPathName();

    // The copy: the same files in both homes; one IR only in the old one.
    for (const auto* relative : { "CHP_TweedClassic.wav", "Cabs/Mine.wav" })
    {
        test::writeImpulseWav (oldIrs.getChildFile (relative), 4);
        test::writeImpulseWav (folders.irFolder.getChildFile (relative), 4);
    }
    test::writeImpulseWav (folders.irFolder.getChildFile ("Mine.wav"), 9); // a namesake, not the same place
    test::writeImpulseWav (oldIrs.getChildFile ("OnlyThere.wav"), 4);
    const auto oldLead = oldData.getChildFile ("Presets").getChildFile ("User").getChildFile ("Lead.xml");
    const auto lead = folders.presetFolder.getChildFile ("User").getChildFile ("Lead.xml");
    for (const auto& file : { oldLead, lead })
    {
        file.getParentDirectory().createDirectory();
        folders.factoryFolder.getChildFile ("Funky_Clean.xml").copyFileTo (file);
    }
    const auto oldFactoryPreset = oldData.getChildFile ("Presets").getChildFile ("Factory").getChildFile ("Jazz_Clean.xml");

    struct Case { const char* name; juce::String storedIr; juce::String ir; juce::String storedPreset; juce::File preset; };
    const auto here = [&] (const char* relative) { return folders.irFolder.getChildFile (relative).getFullPathName(); };
    const Case cases[] = {
        { "a factory IR and a user preset", oldIrs.getChildFile ("CHP_TweedClassic.wav").getFullPathName(),
          here ("CHP_TweedClassic.wav"), oldLead.getFullPathName(), lead },
        { "an IR in a sub-folder", oldIrs.getChildFile ("Cabs/Mine.wav").getFullPathName(), here ("Cabs/Mine.wav"),
          oldFactoryPreset.getFullPathName(), folders.factoryFolder.getChildFile ("Jazz_Clean.xml") },
        { "paths written on Windows", "C:\\Users\\me\\Documents\\VESKA\\IRs\\Cabs\\Mine.wav", here ("Cabs/Mine.wav"),
          "C:\\Users\\me\\Documents\\VESKA\\Presets\\User\\Lead.xml", lead },
        { "an IR only the old home has", oldIrs.getChildFile ("OnlyThere.wav").getFullPathName(),
          oldIrs.getChildFile ("OnlyThere.wav").getFullPathName(), "/elsewhere/Other.xml", {} },
        { "files that exist nowhere", "/gone/Documents/VESKA/IRs/Gone.wav", defaultIr,
          "/gone/Documents/VESKA/Presets/User/Gone.xml", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QoPluginAudioProcessor processor;
        processor.setActivePreset (folders.factoryFolder.getChildFile ("Heavy_Crunch.xml"), false, true);
        processor.cabinet.setIrFile (here ("CHP_BritClassic.wav"));
        const auto before = processor.activePresetFile;

        auto document = test::documentOf (stateOf (processor));
        document->setAttribute ("cab_IRid", c.storedIr);
        document->setAttribute ("activePreset", c.storedPreset);
        restore (processor, test::blockOf (*document));

        EXPECT_EQ (processor.cabinet.getCurrentIr(), c.ir);
        EXPECT_EQ (processor.activePresetFile, c.preset == juce::File() ? before : c.preset);

        // Written back as it always was: full paths, now this home's.
        const auto saved = test::documentOf (stateOf (processor));
        EXPECT_EQ (saved->getStringAttribute ("cab_IRid"), c.ir);
        EXPECT_EQ (saved->getStringAttribute ("activePreset"), processor.activePresetFile.getFullPathName());
    }

    oldHome.deleteRecursively();
    folders.irFolder.getChildFile ("Cabs").deleteRecursively();
    folders.irFolder.getChildFile ("Mine.wav").deleteFile();
    lead.deleteFile();
}

// A session restored while its impulse response cannot be read (no descriptor left, as in
// a host out of them) keeps naming it: the default plays meanwhile, and the next restore
// or choice reads it again.
TEST (HostState, aSessionRestoredWhileItsImpulseResponseCannotBeReadKeepsNamingIt)
{
    const auto folders = test::installShippedContent();
    const auto mine = folders.irFolder.getChildFile ("MyCab.wav");
    test::writeImpulseWav (mine, 9);
    juce::MemoryBlock state;
    {
        QoPluginAudioProcessor saved;
        saved.cabinet.setIrFile (mine.getFullPathName());
        state = stateOf (saved);
    }

    QoPluginAudioProcessor processor;
    {
        const test::ScopedNoDescriptorsLeft none;
        restore (processor, state);
    }
    EXPECT_TRUE (processor.cabinet.isCurrentIrUnread());
    EXPECT_EQ (test::documentOf (stateOf (processor))->getStringAttribute ("cab_IRid"), mine.getFullPathName());

    restore (processor, state);
    EXPECT_FALSE (processor.cabinet.isCurrentIrUnread());
    EXPECT_EQ (processor.cabinet.getCurrentIr(), mine.getFullPathName());
    mine.deleteFile();
}

// Paths longer than the system allows are refused before any work: the framework's test
// of whether a file lies in a folder recurses once per path element.
TEST (HostState, storedPathsLongerThanTheSystemAllowsAreRefused)
{
    const auto folders = test::installShippedContent();
    const auto defaultIr = folders.irFolder.getChildFile ("CHP_AmericanClassic.wav").getFullPathName();
    QoPluginAudioProcessor processor;
    processor.cabinet.setIrFile (folders.irFolder.getChildFile ("CHP_BritClassic.wav").getFullPathName());
    const auto preset = processor.activePresetFile;

    juce::String deep;
    for (int i = 0; i < PATH_MAX / 2 + 1; ++i)
        deep << "a/";
    const juce::String longPaths[] = { folders.irFolder.getFullPathName() + "/" + deep + "CHP_TweedClassic.wav",
                                       "/" + deep, deep + "x.wav" };

    for (const auto& path : longPaths)
    {
        auto document = test::documentOf (stateOf (processor));
        document->setAttribute ("cab_IRid", path);
        document->setAttribute ("activePreset", folders.presetFolder.getFullPathName() + "/" + deep + "x.xml");
        restore (processor, test::blockOf (*document));
        EXPECT_EQ (processor.cabinet.getCurrentIr(), defaultIr) << path.length();
        EXPECT_EQ (processor.activePresetFile, preset);
        processor.cabinet.setIrFile (folders.irFolder.getChildFile ("CHP_BritClassic.wav").getFullPathName());
    }

    EXPECT_EQ (StateDocument::fileInside (folders.irFolder, deep + "x.wav"), juce::File());
    EXPECT_EQ (StateDocument::fileFromStoredPath ("/" + deep), juce::File());
}

//==============================================================================
// A host's program change and a state restore after it, as pluginval and hosts on Linux make
// them. The change comes from the host's interface thread, which in a plug-in on Linux is not
// the framework's message thread until an editor is shown, or from its audio thread, whose
// change the message thread carries out later. The restore comes from the host's thread or
// the message thread.
namespace
{
/** A host's audio thread: processes a block before each call it makes, so the processor
    knows the thread as its audio thread. Lives as long as the test, so no other thread of
    the test takes its id. */
class AudioThreadStandIn final
{
public:
    explicit AudioThreadStandIn (QoPluginAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioThreadStandIn()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    /** Runs call on the audio thread after a block; returns once it has run. */
    void call (std::function<void()> task)
    {
        std::unique_lock<std::mutex> lock (mutex);
        pending = std::move (task);
        wake.notify_all();
        wake.wait (lock, [this] { return pending == nullptr; });
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            wake.wait (lock, [this] { return stopping || pending != nullptr; });
            if (stopping)
                return;

            buffer.clear();
            processor.processBlock (buffer, midi);
            pending();
            pending = nullptr;
            wake.notify_all();
        }
    }

    QoPluginAudioProcessor& processor;
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> pending;
    bool stopping = false;
    std::thread thread;
};

/** A processor prepared for blocks, with a stand-in for the host's audio thread. */
struct HostedProcessor
{
    HostedProcessor()
    {
        processor.setPlayConfigDetails (2, 2, 48000.0, 64);
        processor.prepareToPlay (48000.0, 64);
    }

    /** Lets the message thread carry out every program change handed to it so far: hands
        over a scene change behind them from the audio thread (no parameter, no preset) and
        waits until it has run, since they run in order. False when it never ran. */
    bool runHandedOverPrograms()
    {
        const auto scene = processor.currentSceneIndex;
        audioThread.call ([this] { processor.setCurrentProgram (1); });
        return test::pumpMessagesUntil ([&] { return processor.currentSceneIndex != scene; }, 10000);
    }

    QoPluginAudioProcessor processor;
    AudioThreadStandIn audioThread { processor };
};

enum class Caller
{
    interfaceThread,
    audioThread
};

void setProgram (HostedProcessor& hosted, Caller caller, int program)
{
    const auto change = [&hosted, program] { hosted.processor.setCurrentProgram (program); };
    if (caller == Caller::audioThread)
        hosted.audioThread.call (change);
    else
        std::thread (change).join();
}

juce::File factoryPreset (const char* name)
{
    return test::installShippedContent().factoryFolder.getChildFile (name);
}

/** Host programs whose actions change what a state holds: the tuner page, slots (scene 1
    holds a preset in each), switches. */
struct ProgramCase
{
    const char* name;
    int program;
};

const ProgramCase statefulPrograms[] = { { "Tuner", 11 },        { "Slot 1", 3 },  { "Slot 3", 5 },
                                         { "Slot 6", 8 },        { "Compressor", 12 }, { "Delay", 16 },
                                         { "Dyn Control", 19 } };
} // namespace

TEST (HostState, aRestoreWinsOverAProgramChangeTheHostMadeBeforeIt)
{
    for (const auto caller : { Caller::interfaceThread, Caller::audioThread })
    {
        for (const bool restoreOnMessageThread : { false, true })
        {
            for (const auto& c : statefulPrograms)
            {
                const auto label = std::string (c.name) + (caller == Caller::audioThread ? " from the audio thread" : " from the host's interface thread")
                                   + (restoreOnMessageThread ? ", restored on the message thread" : ", restored on the host's thread");
                test::freshDataFolder();
                HostedProcessor hosted;
                auto& processor = hosted.processor;
                processor.setActivePreset (factoryPreset ("Very_Clean.xml"), true, true);
                test::setParameter (processor, "gain_1", 0.37f);
                const auto saved = stateOf (processor);
                const Snapshot expected (processor);

                setProgram (hosted, caller, c.program);
                if (restoreOnMessageThread)
                    restore (processor, saved);
                else
                    std::thread ([&] { restore (processor, saved); }).join();
                ASSERT_TRUE (hosted.runHandedOverPrograms()) << label;
                processor.previousScene();

                const Snapshot result (processor);
                EXPECT_TRUE (result == expected) << label << ": " << result.differencesFrom (expected);
            }
        }
    }
}

TEST (HostState, aProgramChangeAfterARestoreIsCarriedOutAfterIt)
{
    // The order the host made them in holds the other way round too, and a block that does
    // not restore drops no program change.
    test::freshDataFolder();
    HostedProcessor hosted;
    auto& processor = hosted.processor;
    const auto saved = stateOf (processor);
    ASSERT_NE (processor.currentPage, 0);

    for (const auto caller : { Caller::interfaceThread, Caller::audioThread })
    {
        restore (processor, saved);
        setProgram (hosted, caller, 11);
        ASSERT_TRUE (hosted.runHandedOverPrograms());
        EXPECT_EQ (processor.currentPage, 0) << "the tuner page is shown";

        restore (processor, saved);
        setProgram (hosted, caller, 11);
        const auto damaged = rawBlock ("this is not a document");
        std::thread ([&] { restore (processor, damaged); }).join();
        ASSERT_TRUE (hosted.runHandedOverPrograms());
        EXPECT_EQ (processor.currentPage, 0) << "a block that restores nothing drops nothing";
    }
}

TEST (HostState, aProgramChangeRacingARestoreEndsInOneOrderOrTheOtherNeverAMix)
{
    // The program change (from the audio thread or the host's interface thread) and the
    // restore (from another thread) at once, while the message thread runs: the result is the
    // restored state, or the restored state with the program's action done after it. A
    // reference processor, driven in each order on the message thread, gives the two.
    test::freshDataFolder();
    HostedProcessor hosted;
    auto& processor = hosted.processor;
    QoPluginAudioProcessor reference;
    const auto start = stateOf (processor);
    reference.setActivePreset (factoryPreset ("Very_Clean.xml"), true, true);
    test::setParameter (reference, "gain_1", 0.37f);
    test::setParameter (reference, "isCompOn", 0.0f);
    const auto saved = stateOf (reference);

    constexpr int roundsPerCase = 10;
    juce::Random random (37);

    for (const auto caller : { Caller::interfaceThread, Caller::audioThread })
    {
        for (const auto& c : { ProgramCase { "Tuner", 11 }, ProgramCase { "Slot 1", 3 }, ProgramCase { "Compressor", 12 } })
        {
            const auto label = std::string (c.name) + (caller == Caller::audioThread ? " from the audio thread" : " from the host's interface thread");

            // Both end with the scene change that tells the test the message thread is done.
            restore (reference, saved);
            reference.nextScene();
            const Snapshot restoredOnly (reference);
            reference.previousScene();
            restore (reference, saved);
            reference.setCurrentProgram (c.program);
            reference.nextScene();
            const Snapshot programAfterRestore (reference);
            reference.previousScene();
            ASSERT_FALSE (restoredOnly == programAfterRestore) << label;

            int outcomes[2] = { 0, 0 };
            for (int round = 0; round < roundsPerCase; ++round)
            {
                restore (processor, start);

                // Either call may come first, by up to 15 ms; the message thread polls every 10.
                const auto programDelay = std::chrono::microseconds (random.nextInt (15000));
                const auto restoreDelay = std::chrono::microseconds (random.nextInt (15000));
                std::atomic<int> finished { 0 };

                std::thread programThread ([&] {
                    std::this_thread::sleep_for (programDelay);
                    setProgram (hosted, caller, c.program);
                    ++finished;
                });
                std::thread restoreThread ([&] {
                    std::this_thread::sleep_for (restoreDelay);
                    restore (processor, saved);
                    ++finished;
                });

                const bool bothReturned = test::pumpMessagesUntil ([&] { return finished == 2; }, 20000);
                programThread.join();
                restoreThread.join();
                ASSERT_TRUE (bothReturned) << label;
                ASSERT_TRUE (hosted.runHandedOverPrograms()) << label;

                const Snapshot result (processor);
                processor.previousScene();
                if (result == restoredOnly)
                    ++outcomes[0];
                else if (result == programAfterRestore)
                    ++outcomes[1];
                else
                    ADD_FAILURE() << label << ", round " << round << ": a mix of the two orders. Against the restored state: "
                                  << result.differencesFrom (restoredOnly)
                                  << ". Against the program after it: " << result.differencesFrom (programAfterRestore);
            }
            std::cout << label << ": restored state " << outcomes[0] << ", program after it " << outcomes[1] << " of "
                      << roundsPerCase << "\n";
        }
    }
}

//==============================================================================
// The one rule for threads: a thread that has processed a block never waits for the state,
// and the plug-in's own changes (its timers, OSC) never interleave with the host's calls.
namespace
{
/** Calls inside() from within the first change gesture of one parameter made on the thread
    that creates this: a change stopped halfway, with the state lock held by whoever makes it. */
class GestureHook final : private juce::AudioProcessorListener
{
public:
    GestureHook (QoPluginAudioProcessor& p, const char* parameterId, std::function<void()> inside)
        : processor (p), index (p.parameters.getParameter (parameterId)->getParameterIndex()), call (std::move (inside))
    {
        processor.addListener (this);
    }

    ~GestureHook() override { processor.removeListener (this); }

    bool hasRun() const noexcept { return ran; }

private:
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override
    {
        if (parameterIndex != index || std::this_thread::get_id() != thread || ran.exchange (true))
            return;
        call();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    QoPluginAudioProcessor& processor;
    const int index;
    const std::thread::id thread = std::this_thread::get_id();
    std::function<void()> call;
    std::atomic<bool> ran { false };
};

/** A host call under way on the host's interface thread, holding the state lock: a program
    change (the reverb switch) held in its gesture until released. */
class HeldHostCall final
{
public:
    explicit HeldHostCall (QoPluginAudioProcessor& processor)
        : thread ([this, &processor] {
              const GestureHook hook (processor, "isReverbOn", [this] {
                  std::unique_lock<std::mutex> lock (mutex);
                  held = true;
                  changed.notify_all();
                  changed.wait_for (lock, std::chrono::seconds (60), [this] { return released; });
                  held = false;
              });
              processor.setCurrentProgram (16);
          })
    {
    }

    ~HeldHostCall()
    {
        release();
        thread.join();
    }

    /** True once the call is held; false when it never got there. */
    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (20), [this] { return held; });
    }

    void release()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        released = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false;
    std::thread thread;
};

/** Counts the message thread's timer ticks at an interval: while the test waits for some,
    every timer of the processor with that interval has had its turns too. */
struct TickCounter final : juce::Timer
{
    explicit TickCounter (int intervalMs) { startTimer (intervalMs); }
    ~TickCounter() override { stopTimer(); }
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

bool isOn (QoPluginAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load() != 0.0f;
}

/** Switches the dynamic control on with one band, the first channel's gain, whose rhythm and
    lead values are both value: every tick writes value into the gain. */
void driveGainWithDynamicControl (QoPluginAudioProcessor& processor, float value)
{
    test::setParameter (processor, "isDynControlOn", 1.0f);
    for (int band = 0; band < QoDynamicControl_I::numTargets; ++band)
        test::setParameter (processor, ParameterIds::isDynOn (band).toRawUTF8(), band == 0 ? 1.0f : 0.0f);
    test::setParameter (processor, "dynRhytmVal_0", value);
    test::setParameter (processor, "dynLeadVal_0", value);
}
} // namespace

TEST (HostState, aProgramChangeOnAThreadThatHasProcessedABlockNeverWaitsAndRunsLater)
{
    // Hosts run one plug-in's blocks on whichever process thread is free, and make program
    // changes from inside processing, also before an instance's first block: a thread that
    // has processed a block of any instance never waits for the state (here held by a host
    // call on its interface thread) nor loads a preset; the change runs on the message thread.
    struct Case
    {
        const char* name;
        std::function<void (QoPluginAudioProcessor& processor, QoPluginAudioProcessor& other)> processBlocks;
    };

    const auto block = [] (QoPluginAudioProcessor& p, bool bypassed) {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        if (bypassed)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
    };
    const Case cases[] = {
        { "another instance's block", [&] (auto&, auto& other) { block (other, false); } },
        { "another instance's bypassed block", [&] (auto&, auto& other) { block (other, true); } },
        { "this instance's block, its last one on another thread",
          [&] (auto& processor, auto&) {
              block (processor, false);
              std::thread ([&] { block (processor, false); }).join();
          } },
    };

    for (const auto& c : cases)
    {
        test::freshDataFolder();
        test::PreparedProcessor prepared, other;
        auto& processor = prepared.processor;
        const bool delayBefore = isOn (processor, "isDelayOn");

        HeldHostCall hostCall (processor);
        ASSERT_TRUE (hostCall.waitUntilHeld()) << c.name;

        std::atomic<bool> returned { false };
        std::thread audio ([&] {
            c.processBlocks (processor, other.processor);
            processor.setCurrentProgram (15); // the delay switch
            returned = true;
        });

        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return returned.load(); }, 10000)) << c.name << ": waited for the state";
        EXPECT_EQ (isOn (processor, "isDelayOn"), delayBefore) << c.name << ": ran beside the host's call";

        hostCall.release();
        audio.join();
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return isOn (processor, "isDelayOn") != delayBefore; }))
            << c.name << ": the change is lost";
    }
}

TEST (HostState, whileAHostCallHoldsTheStateThePluginsOwnChangesWaitAndThenRun)
{
    // The plug-in's own changes on the message thread (OSC, its timers) never run beside a
    // host call that holds the state, and are not lost: they run once it has ended.
    const auto savedRetryInterval = StageModeController::retryIntervalMs;
    StageModeController::retryIntervalMs = 20;

    struct Case
    {
        const char* name;
        int tickIntervalMs;   // 0: the change is made at once, no timer
        std::function<void (QoPluginAudioProcessor&)> prepare;
        std::function<void (QoPluginAudioProcessor&)> start;
        std::function<bool (QoPluginAudioProcessor&)> hasRun;
    };

    const auto slotName = [] (QoPluginAudioProcessor& p) {
        return StageModeDocument::getSceneText (p.stageModeDocument, 0, StageModeDocument::slotNameKey (0));
    };
    bool delayBefore = false;

    const Case cases[] = {
        { "an OSC action", 0, [&] (auto& p) { delayBefore = isOn (p, "isDelayOn"); },
          [] (auto& p) { p.oscMessageReceived (p.oscAddresses[14]); },
          [&] (auto& p) { return isOn (p, "isDelayOn") != delayBefore; } },
        { "the dynamic control's timer", QoDynamicControl_I::timerIntervalMs,
          [] (auto& p) {
              test::setParameter (p, "gain_1", 0.41f);
              driveGainWithDynamicControl (p, 0.99f);
              test::setParameter (p, "gain_1", 0.41f);
          },
          [] (auto&) {}, [] (auto& p) { return std::abs (p.parameters.getRawParameterValue ("gain_1")->load() - 0.99f) < 1.0e-4f; } },
        { "the stage-mode file's retry timer", StageModeController::retryIntervalMs,
          [] (auto& p) {
              // A folder in the file's place: the edit is held and written again every beat.
              test::stageModeFile().deleteFile();
              ASSERT_TRUE (test::stageModeFile().createDirectory());
              p.setSceneName ("Mine");
              ASSERT_TRUE (p.hasUnwrittenStageModeEdits());
          },
          [] (auto&) {
              // The user puts a file back, another instance's: the next write takes it up.
              ASSERT_TRUE (test::stageModeFile().deleteRecursively());
              ASSERT_TRUE (test::stageModeFile().replaceWithText (test::defaultStageModeText().replace ("\"SLOT 1\"", "\"Theirs\"")));
          },
          [&] (auto& p) { return slotName (p) == "Theirs"; } },
    };

    for (const auto& c : cases)
    {
        test::freshDataFolder();
        QoPluginAudioProcessor processor;
        c.prepare (processor);
        ASSERT_FALSE (c.hasRun (processor)) << c.name;

        {
            HeldHostCall hostCall (processor);
            ASSERT_TRUE (hostCall.waitUntilHeld()) << c.name;
            c.start (processor);

            if (c.tickIntervalMs > 0)
            {
                const TickCounter counter (c.tickIntervalMs);
                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return counter.ticks >= 4; }, 20000)) << c.name;
            }
            EXPECT_FALSE (c.hasRun (processor)) << c.name << ": ran beside the host's call";
        }

        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return c.hasRun (processor); })) << c.name << ": never ran after it";
    }

    StageModeController::retryIntervalMs = savedRetryInterval;
}

TEST (HostState, theEditorsQuestionsAreAnsweredWhileAHostCallHoldsTheState)
{
    // The editor's timer asks every second whether the preset is unchanged and why one did
    // not load: a host call that holds the state meanwhile is not waited for, and the answer
    // last given stands. (Asked here on a thread of its own, so that a wait shows as one.)
    struct Case
    {
        const char* name;
        std::function<juce::String (QoPluginAudioProcessor&)> ask;
    };
    const Case cases[] = {
        { "why a preset did not load", [] (auto& p) { return p.getPresetProblem(); } },
        { "whether the preset is unchanged", [] (auto& p) { return juce::String ((int) p.isActivePresetUnchanged()); } },
    };

    for (const auto& c : cases)
    {
        test::freshDataFolder();
        QoPluginAudioProcessor processor;
        const auto damaged = processor.inPresetFolder ("Damaged.xml");
        ASSERT_TRUE (damaged.replaceWithText ("not a preset"));
        ASSERT_TRUE (processor.setActivePreset (damaged, true, true).failed());
        const auto before = c.ask (processor);

        HeldHostCall hostCall (processor);
        ASSERT_TRUE (hostCall.waitUntilHeld()) << c.name;

        std::atomic<bool> returned { false };
        juce::String answer;
        std::thread editor ([&] {
            answer = c.ask (processor);
            returned = true;
        });

        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return returned.load(); }, 10000)) << c.name << ": waited for the host's call";
        hostCall.release();
        editor.join();
        EXPECT_EQ (answer, before) << c.name;
    }
}

TEST (HostState, aRestoreWhileThePluginsOwnChangeIsUnderWayEndsWithExactlyTheRestoredState)
{
    // A host restores the state on its own thread just as the plug-in changes it on the
    // message thread (a dynamic-control tick, an OSC action): the restore comes after the
    // change, never inside it, so nothing of the change is left over the restored state.
    struct Case
    {
        const char* name;
        const char* changedParameter;
        std::function<void (QoPluginAudioProcessor&)> start;
    };
    const Case cases[] = {
        { "a dynamic-control tick", "gain_1", [] (auto&) {} },
        { "an OSC action", "isDelayOn", [] (auto& p) { p.oscMessageReceived (p.oscAddresses[14]); } },
    };

    for (const auto& c : cases)
    {
        test::freshDataFolder();
        QoPluginAudioProcessor processor;
        test::setParameter (processor, "isDynControlOn", 0.0f);
        test::setParameter (processor, "gain_1", 0.41f);
        const auto saved = stateOf (processor);
        const Snapshot restored (processor);

        driveGainWithDynamicControl (processor, 0.99f);
        if (std::string (c.changedParameter) != "gain_1")
            test::setParameter (processor, "isDynControlOn", 0.0f);

        // Inside the change, the restore gets the time it needs to finish, if it can.
        std::atomic<bool> restoreDone { false };
        std::thread host;
        const GestureHook hook (processor, c.changedParameter, [&] {
            host = std::thread ([&] {
                restore (processor, saved);
                restoreDone = true;
            });
            const auto end = juce::Time::getMillisecondCounter() + 1500;
            while (! restoreDone && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (1);
        });

        c.start (processor);
        const bool bothRan = test::pumpMessagesUntil ([&] { return hook.hasRun() && restoreDone; }, 20000);
        if (host.joinable())
            host.join();
        ASSERT_TRUE (bothRan) << c.name;

        // A few more ticks: the dynamic control now works from the restored state.
        const TickCounter counter (QoDynamicControl_I::timerIntervalMs);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return counter.ticks >= 4; }, 20000)) << c.name;

        const Snapshot result (processor);
        EXPECT_TRUE (result == restored) << c.name << ": " << result.differencesFrom (restored);
    }
}
