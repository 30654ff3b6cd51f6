#include "processor/StateDocument.h"
#include "support/DataFolderFixture.h"
#include "support/MessagePump.h"
#include "support/ProcessorFixture.h"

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
        : width (processor.windowWidth), height (processor.windowHeight), ir (processor.cabinet.currentIr),
          preset (processor.activePresetFile), slot (processor.currentSlotIndex)
    {
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
    }

    bool operator== (const Snapshot& other) const
    {
        return width == other.width && height == other.height && ir == other.ir && preset == other.preset
               && slot == other.slot && values == other.values;
    }

    int width, height;
    juce::String ir;
    juce::File preset;
    int slot;
    std::vector<float> values;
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
    EXPECT_EQ (second.cabinet.currentIr, first.cabinet.currentIr);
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

    EXPECT_EQ (document->getStringAttribute ("cab_IRid"), processor.cabinet.currentIr);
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
          [tweed] (auto& p) { EXPECT_EQ (p.cabinet.currentIr, tweed); } },
        { "an IR path written on Windows",
          [] (auto& d) { d.setAttribute ("cab_IRid", "C:\\Users\\someone\\Documents\\VESKA\\IRs\\CHP_TweedClassic.wav"); },
          [tweed] (auto& p) { EXPECT_EQ (p.cabinet.currentIr, tweed); } },
        { "an IR that exists nowhere", [] (auto& d) { d.setAttribute ("cab_IRid", "/nowhere/Gone.wav"); },
          [defaultIr] (auto& p) { EXPECT_EQ (p.cabinet.currentIr, defaultIr); } },
        { "no IR at all", [] (auto& d) { d.removeAttribute ("cab_IRid"); },
          [defaultIr] (auto& p) { EXPECT_EQ (p.cabinet.currentIr, defaultIr); } },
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

// The parameter tree has no place for text; text between a host state's elements (an
// edited or foreign-indented document) is dropped, and the elements around it still load.
TEST (HostState, textBetweenElementsIsDroppedAndTheParametersStillLoad)
{
    test::installShippedContent();
    QoPluginAudioProcessor processor;
    const auto block = rawBlock ("<VESKA_STATE>a note<PARAM id=\"gain_1\" value=\"0.3\"/><![CDATA[more]]>"
                                 "<PARAM id=\"odDrive\" value=\"0.7\">inside &amp; out</PARAM>\n</VESKA_STATE>");

    const auto document = StateDocument::read (block.getData(), (int) block.getSize(), "VESKA_STATE");
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getNumChildElements(), 2);
    for (auto* child : document->getChildIterator())
    {
        EXPECT_FALSE (child->isTextElement());
        EXPECT_EQ (child->getNumChildElements(), 0) << child->getStringAttribute ("id");
    }

    restore (processor, block);
    EXPECT_FLOAT_EQ (test::valueOf (processor, "gain_1"), 0.3f);
    EXPECT_FLOAT_EQ (test::valueOf (processor, "odDrive"), 0.7f);
}
