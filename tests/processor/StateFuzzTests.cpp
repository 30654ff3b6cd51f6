#include "disk/XmlReader.h"
#include "processor/StateDocument.h"
#include "standalone/SettingsFileCheck.h"
#include "support/ByteMutations.h"
#include "support/DataFolderFixture.h"
#include "support/HangWatchdog.h"
#include "support/HiddenMarkup.h"
#include "support/ProcessorFixture.h"

#include <climits>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace
{
/** A block derived from a valid one: random bytes changed, inserted, cut, the length field
    rewritten, or whole random noise. */
juce::MemoryBlock mutate (const juce::MemoryBlock& seed, juce::Random& random)
{
    juce::MemoryBlock block (seed);
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    switch (random.nextInt (7))
    {
        case 0: // flip bytes
            for (int i = random.nextInt (8) + 1; --i >= 0;)
                bytes[random.nextInt ((int) block.getSize())] = (juce::uint8) random.nextInt (256);
            break;

        case 1: // cut
            block.setSize ((size_t) random.nextInt ((int) block.getSize()));
            break;

        case 2: // a random length field
        {
            if (block.getSize() < 8)
                break;
            const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) random.nextInt());
            std::memcpy (bytes + 4, &length, 4);
            break;
        }

        case 3: // noise behind a good header
            for (size_t i = 8; i < block.getSize(); ++i)
                if (random.nextInt (20) == 0)
                    bytes[i] = (juce::uint8) random.nextInt (256);
            break;

        case 4: // pure noise, sometimes with the magic
        {
            block.setSize ((size_t) random.nextInt (300));
            random.fillBitsRandomly (block.getData(), block.getSize());
            if (block.getSize() >= 4 && random.nextBool())
                std::memcpy (block.getData(), "VC2!", 4);
            break;
        }

        case 5: // a root attribute we do not own, of any length, quoting and content
        {
            const auto at = std::string_view (static_cast<const char*> (block.getData()), block.getSize()).find ("<VESKA_STATE");
            if (at == std::string_view::npos)
                break;
            const char* characters[] { "x", "\"", "&quot;", "\xf4\x8f\xbf\xbf", "&#10;" };
            const auto quote = random.nextBool() ? '\'' : '"';
            std::string attribute = " foreign" + std::to_string (random.nextInt (40)) + "=" + quote;
            for (int i = random.nextInt (random.nextBool() ? 300 : 40000); --i >= 0;)
            {
                const auto* character = characters[random.nextInt ((int) std::size (characters))];
                attribute += *character == quote ? "&#34;" : character;
            }
            attribute += quote;
            block.insert (attribute.data(), attribute.size(), at + std::strlen ("<VESKA_STATE"));
            break;
        }

        default: // damaged text inside an element: quotes, angle brackets, numbers
        {
            const char* pieces[] = { "\"", "<", ">", "/>", "nan", "1e999", "-", "&", "\xc3", "\xf0\x9f" };
            const auto at = (size_t) random.nextInt ((int) block.getSize());
            const auto* piece = pieces[random.nextInt ((int) std::size (pieces))];
            block.insert (piece, std::strlen (piece), at);
            break;
        }
    }

    return block;
}

/** The state the processor writes now is one its reader takes, with the values it has. */
void expectWrittenStateReadsBack (QoPluginAudioProcessor& processor, int round)
{
    juce::MemoryBlock written;
    processor.getStateInformation (written);
    const auto document = StateDocument::read (written.getData(), (int) written.getSize(), processor.parameters);
    ASSERT_NE (document, nullptr) << "round " << round << ": " << written.getSize() << " bytes";

    for (auto* param : document->getChildWithTagNameIterator ("PARAM"))
    {
        // A PARAM without a value stands for the parameter's default.
        const auto id = param->getStringAttribute ("id");
        const auto* parameter = processor.parameters.getParameter (id);
        const auto value = param->hasAttribute ("value") ? (float) param->getDoubleAttribute ("value")
                                                          : parameter->convertFrom0to1 (parameter->getDefaultValue());
        ASSERT_FLOAT_EQ (value, test::valueOf (processor, id)) << id << ", round " << round;
    }
}

void expectFiniteParameters (QoPluginAudioProcessor& processor, int round)
{
    for (auto* parameter : processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            ASSERT_TRUE (std::isfinite (processor.parameters.getRawParameterValue (ranged->paramID)->load()))
                << ranged->paramID << " after round " << round;
        }
    }
}
} // namespace

TEST (StateFuzz, randomAndMutatedBlocksNeverCrashTheRestoreOrThePresetLoader)
{
    const auto folders = test::installShippedContent();
    test::PreparedProcessor prepared (48000.0, 128);
    auto& processor = prepared.processor;

    juce::MemoryBlock hostState;
    processor.getStateInformation (hostState);
    juce::MemoryBlock preset;
    folders.factoryFolder.getChildFile ("Eighties_Vibez.xml").loadFileAsData (preset);

    juce::Random random (20261213);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    const auto presetFile = folders.presetFolder.getChildFile ("User").getChildFile ("Fuzzed.xml");
    presetFile.getParentDirectory().createDirectory();

    const auto savedPreset = presetFile.getSiblingFile ("Saved.xml");
    int accepted = 0;

    for (int round = 0; round < 3000; ++round)
    {
        const auto block = mutate (random.nextBool() ? hostState : preset, random);
        const bool readable = StateDocument::read (block.getData(), (int) block.getSize(), processor.parameters) != nullptr;
        accepted += readable ? 1 : 0;
        processor.setStateInformation (block.getData(), (int) block.getSize());

        // Whatever was read is written back as a state and a preset that read again.
        if (readable)
            expectWrittenStateReadsBack (processor, round);

        if (round % 10 == 0)
        {
            presetFile.replaceWithData (block.getData(), block.getSize());
            processor.setActivePreset (presetFile, true, false);
            processor.isActivePresetUnchanged();

            if (readable)
            {
                expectWrittenStateReadsBack (processor, round);
                ASSERT_TRUE (processor.savePresetTo (savedPreset));
                ASSERT_NE (StateDocument::readFile (savedPreset, processor.parameters), nullptr) << "round " << round;
            }
        }

        if (round % 50 == 0)
        {
            expectFiniteParameters (processor, round);
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    EXPECT_GT (accepted, 100) << "the damage leaves enough documents readable to test their writing";
    presetFile.deleteFile();
    savedPreset.deleteFile();
}

namespace
{
/** A state document whose root holds a body repeated count times: nesting as deep as the
    count for a parser that reads the body as one more open element. */
std::string repeatedInRoot (const std::string& prolog, const std::string& body, int count, const std::string& closing = {})
{
    std::string text = prolog + "<VESKA_STATE><PARAM id=\"gain_1\" value=\"0.9\"/>";
    text.reserve (text.size() + (body.size() + closing.size()) * (size_t) count + 20);
    for (int i = 0; i < count; ++i)
        text += body;
    for (int i = 0; i < count; ++i)
        text += closing;
    return text + "</VESKA_STATE>";
}

juce::MemoryBlock blockOfText (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

// The framework's parser recurses once per nesting level and overflows the stack after a
// few thousand (under the sanitizers) to some tens of thousands of levels. Every reader of
// state documents refuses them before parsing; the shapes below would each fool a scan that
// reads markup differently from the parser.
TEST (StateFuzz, deeplyNestedDocumentsAreRefusedByEveryReaderAndChangeNothing)
{
    const auto folders = test::installShippedContent();
    constexpr int deep = 100000;

    struct Case { const char* name; std::string text; bool loads; };
    const Case cases[] = {
        { "elements nested to the limit", repeatedInRoot ({}, "<a>", 31, "</a>"), true },
        { "one level more", repeatedInRoot ({}, "<a>", 32, "</a>"), false },
        { "tags inside CDATA", repeatedInRoot ({}, "<![CDATA[<a><a>]]>", 1000), false },
        { "tags inside a comment", repeatedInRoot ({}, "<!--<a>-->", 1000), false },
        { "closed elements", repeatedInRoot ({}, "<a>", deep, "</a>"), false },
        { "elements never closed", repeatedInRoot ({}, "<a>", deep), false },
        { "a quoted value that looks like an empty tag", repeatedInRoot ({}, "<a x=\"/>\">", deep), false },
        { "an unknown reference beside a stray quote", repeatedInRoot ({}, "<a x=\"&z\" ;\">", deep), false },
        { "a comment inside a tag", repeatedInRoot ({}, "<a <!-- c -->>", deep), false },
        { "a gap after the angle bracket", repeatedInRoot ({}, "< a>", deep), false },
        { "an entity that holds itself", repeatedInRoot ("<!DOCTYPE VESKA_STATE [<!ENTITY e \"<a>&e;</a>\">]>", "&e;", 10), false },
        { "an entity that holds an element", repeatedInRoot ("<!DOCTYPE VESKA_STATE [<!ENTITY e \"<a>\">]>", "<a>&e;", deep), false },
    };

    test::PreparedProcessor prepared (48000.0, 128);
    auto& processor = prepared.processor;

    for (const auto& c : cases)
    {
        const auto block = blockOfText (c.text);
        const auto document = StateDocument::read (block.getData(), (int) block.getSize(), processor.parameters);
        EXPECT_EQ (document != nullptr, c.loads) << c.name;
    }

    // Through the host state and the preset loader: a refused document changes nothing.
    const auto userPreset = folders.presetFolder.getChildFile ("User").getChildFile ("Deep.xml");
    userPreset.getParentDirectory().createDirectory();

    for (const auto& c : cases)
    {
        if (c.loads)
            continue;

        const auto block = blockOfText (c.text);
        test::setParameter (processor, "gain_1", 0.42f);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (test::valueOf (processor, "gain_1"), 0.42f) << c.name;

        userPreset.replaceWithData (block.getData(), block.getSize());
        EXPECT_FALSE (processor.setActivePreset (userPreset, true, true)) << c.name;
        EXPECT_FLOAT_EQ (test::valueOf (processor, "gain_1"), 0.42f) << c.name;
        EXPECT_NE (processor.activePresetFile, userPreset) << "not made active: " << c.name;

        juce::MemoryBlock afterwards;
        userPreset.loadFileAsData (afterwards);
        EXPECT_TRUE (afterwards == block) << "the user's file stays as it was: " << c.name;
    }
    userPreset.deleteFile();

    // The default preset is loaded while the processor is made.
    const auto defaultPreset = folders.presetFolder.getChildFile ("Default.xml");
    juce::MemoryBlock shippedDefault;
    ASSERT_TRUE (defaultPreset.loadFileAsData (shippedDefault));
    const auto deepDefault = blockOfText (repeatedInRoot ({}, "<a>", deep));
    defaultPreset.replaceWithData (deepDefault.getData(), deepDefault.getSize());
    {
        QoPluginAudioProcessor fresh;
        const auto* gain = dynamic_cast<juce::RangedAudioParameter*> (fresh.parameters.getParameter ("gain_1"));
        ASSERT_NE (gain, nullptr);
        EXPECT_FLOAT_EQ (test::valueOf (fresh, "gain_1"), gain->convertFrom0to1 (gain->getDefaultValue()));
    }
    juce::MemoryBlock afterwards;
    defaultPreset.loadFileAsData (afterwards);
    EXPECT_TRUE (afterwards == deepDefault);
    defaultPreset.replaceWithData (shippedDefault.getData(), shippedDefault.getSize());
}

namespace
{
/** A root holding count elements, or one element with count attributes. */
std::string rootWith (int count, bool asAttributes)
{
    std::string text = "<VESKA_STATE";
    if (asAttributes)
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"\"";
    text += ">";
    if (! asAttributes)
        for (int i = 1; i < count; ++i)
            text += "<a/>";
    return text + "</VESKA_STATE>";
}

/** A document of exactly the given text length: a PARAM and a long root attribute. */
std::string documentOfLength (int length)
{
    const std::string head = "<VESKA_STATE pad=\"";
    const std::string tail = "\"><PARAM id=\"gain_1\" value=\"0.9\"/></VESKA_STATE>";
    return head + std::string ((size_t) (length - (int) (head.size() + tail.size())), 'x') + tail;
}
} // namespace

// The framework's parser loops for ever on a processing instruction followed by text, and
// reads every other form below differently from a plain document or at a cost that grows
// without bound; none of them is ever in a document of ours. Each is refused before the
// parser sees it, as a host state, as a user preset a stage-mode slot loads and as the
// default preset at start, and changes nothing.
TEST (StateFuzz, formsOurDocumentsNeverHoldAreRefusedBeforeTheParser)
{
    const auto folders = test::installShippedContent();
    const std::string param = "<PARAM id=\"gain_1\" value=\"0.9\"/>";

    struct Case { const char* name; std::string text; bool loads; };
    const Case cases[] = {
        { "what we write", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VESKA_STATE verId=\"1.4.2\">" + param + "</VESKA_STATE>", true },
        { "indented, with single quotes and references",
          "\n<VESKA_STATE\n  cab_IRid='A &amp; B&#233;.wav'>\n  <PARAM id='gain_1' value='0.9' />\n</VESKA_STATE >\n", true },
        { "a processing instruction followed by text", "<VESKA_STATE><?a?>b</VESKA_STATE>", false },
        { "the same around a parameter", "<VESKA_STATE>" + param + "<?a?>b</VESKA_STATE>", false },
        { "a processing instruction after the declaration", "<?xml version=\"1.0\"?><?a b?><VESKA_STATE>" + param + "</VESKA_STATE>", false },
        { "a declaration that is not one", "<?xml-stylesheet a?><VESKA_STATE>" + param + "</VESKA_STATE>", false },
        { "a comment", "<VESKA_STATE><!-- c -->" + param + "</VESKA_STATE>", false },
        { "CDATA", "<VESKA_STATE><![CDATA[b]]>" + param + "</VESKA_STATE>", false },
        { "text inside the root", "<VESKA_STATE>b" + param + "</VESKA_STATE>", false },
        { "text inside an element", "<VESKA_STATE><PARAM id=\"gain_1\" value=\"0.9\">b</PARAM></VESKA_STATE>", false },
        { "a reference as text", "<VESKA_STATE>&amp;" + param + "</VESKA_STATE>", false },
        { "a DOCTYPE", "<!DOCTYPE VESKA_STATE><VESKA_STATE>" + param + "</VESKA_STATE>", false },
        { "an angle bracket in a value", "<VESKA_STATE a=\"<?xml ?>\">" + param + "</VESKA_STATE>", false },
        { "a value given twice", "<VESKA_STATE><PARAM id=\"volume_1\" value=\"x\" value=\"nan\"/>" + param + "</VESKA_STATE>", false },
        { "a root attribute given twice", "<VESKA_STATE cab_IRid=\"a.wav\" cab_IRid=\"b.wav\">" + param + "</VESKA_STATE>", false },
        { "a close tag of another element", "<VESKA_STATE><a></b>" + param + "</VESKA_STATE>", false },
        { "text after the root", "<VESKA_STATE>" + param + "</VESKA_STATE>b", false },
        { "a second root", "<VESKA_STATE>" + param + "</VESKA_STATE><VESKA_STATE/>", false },
        { "a byte-order mark", "\xef\xbb\xbf<VESKA_STATE>" + param + "</VESKA_STATE>", false },
        { "a name that starts with a digit", "<VESKA_STATE 1a=\"1\">" + param + "</VESKA_STATE>", false },
        { "a name beyond ASCII", "<VESKA_STATE \xc3\xa9=\"1\">" + param + "</VESKA_STATE>", false },
        { "as many elements as allowed", rootWith (TextLimits::maximumXmlElements, false), true },
        { "one element more", rootWith (TextLimits::maximumXmlElements + 1, false), false },
        { "as many attributes as allowed", rootWith (TextLimits::maximumXmlAttributes, true), true },
        { "one attribute more", rootWith (TextLimits::maximumXmlAttributes + 1, true), false },
        { "text as long as allowed", documentOfLength (StateDocument::maximumTextBytes), true },
        { "one byte longer", documentOfLength (StateDocument::maximumTextBytes + 1), false },
    };

    test::PreparedProcessor prepared (48000.0, 128);
    auto& processor = prepared.processor;
    const auto userPreset = folders.presetFolder.getChildFile ("User").getChildFile ("Odd.xml");
    userPreset.getParentDirectory().createDirectory();
    processor.setSlotPreset ("Odd", 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const test::HangWatchdog watchdog (c.name);
        const auto block = blockOfText (c.text);
        EXPECT_EQ (StateDocument::read (block.getData(), (int) block.getSize(), processor.parameters) != nullptr, c.loads);
        if (c.loads)
            continue;

        test::setParameter (processor, "gain_1", 0.42f);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (test::valueOf (processor, "gain_1"), 0.42f);

        userPreset.replaceWithData (block.getData(), block.getSize());
        processor.currentSlotIndex = 3;
        processor.selectSlot (0);
        EXPECT_NE (processor.activePresetFile, userPreset) << "not made active";
        EXPECT_EQ (processor.currentSlotIndex, 3);
        EXPECT_FLOAT_EQ (test::valueOf (processor, "gain_1"), 0.42f);
    }
    userPreset.deleteFile();

    // The default preset is loaded while the processor is made: the program starts.
    const auto defaultPreset = folders.presetFolder.getChildFile ("Default.xml");
    juce::MemoryBlock shippedDefault;
    ASSERT_TRUE (defaultPreset.loadFileAsData (shippedDefault));
    const auto hanging = blockOfText ("<VESKA_STATE><?a?>b</VESKA_STATE>");
    defaultPreset.replaceWithData (hanging.getData(), hanging.getSize());
    {
        const test::HangWatchdog watchdog ("a processor over a hanging default preset");
        QoPluginAudioProcessor fresh;
        EXPECT_EQ (fresh.activePresetFile, juce::File()) << "a damaged default is not made active";
        EXPECT_EQ (fresh.getPresetProblem(), juce::String (PresetManager::damagedText));
    }
    defaultPreset.replaceWithData (shippedDefault.getData(), shippedDefault.getSize());
}

// Overlong UTF-8 forms (C0 BC for '<', C0 A2 for '"') once hid markup from the check that
// ran before the framework's parser, which decoded them: a default preset that took every
// start down, one that hung every start, and a parameter value nobody checked. The reader
// now refuses such bytes and builds the tree itself.
TEST (StateFuzz, markupHiddenInOverlongUtf8IsRefusedAsHostStateAndAsTheDefaultPresetAtStart)
{
    const auto folders = test::installShippedContent();
    const auto cases = test::hiddenMarkupCases ("VESKA_STATE", "<PARAM id=\"gain_1\" value=\"0.123\"/>",
                                                (size_t) StateDocument::maximumTextBytes);
    test::PreparedProcessor prepared (48000.0, 128);
    auto& processor = prepared.processor;
    const auto* gain = dynamic_cast<juce::RangedAudioParameter*> (processor.parameters.getParameter ("gain_1"));
    ASSERT_NE (gain, nullptr);

    const auto defaultPreset = folders.presetFolder.getChildFile ("Default.xml");
    juce::MemoryBlock shippedDefault;
    ASSERT_TRUE (defaultPreset.loadFileAsData (shippedDefault));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const test::HangWatchdog watchdog (c.name);
        ASSERT_LE (c.text.size(), (size_t) StateDocument::maximumTextBytes) << "within the size the reader takes";
        const auto block = blockOfText (c.text);
        EXPECT_EQ (StateDocument::read (block.getData(), (int) block.getSize(), processor.parameters), nullptr);

        test::setParameter (processor, "gain_1", 0.42f);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (test::valueOf (processor, "gain_1"), 0.42f);

        defaultPreset.replaceWithData (block.getData(), block.getSize());
        {
            QoPluginAudioProcessor fresh;
            EXPECT_EQ (fresh.activePresetFile, juce::File()) << "a damaged default is not made active";
            EXPECT_FLOAT_EQ (test::valueOf (fresh, "gain_1"), gain->convertFrom0to1 (gain->getDefaultValue()));
        }
        juce::MemoryBlock afterwards;
        defaultPreset.loadFileAsData (afterwards);
        EXPECT_TRUE (afterwards == block) << "the user's file stays as it was";
    }

    defaultPreset.replaceWithData (shippedDefault.getData(), shippedDefault.getSize());
}

namespace
{
/** A copy of an XML text with damage aimed at where two readers could disagree: markup,
    quotes, references, whitespace and UTF-8 forms spliced in anywhere, or any byte damage. */
std::string mutateXml (const std::string& text, juce::Random& random)
{
    static const char* const pieces[] {
        "<a>", "</a>", "<a/>", "<b c='\"'>", " d=\"&quot;'\"", "\"", "'", ">", "<", "/>", "&", "&amp;", "&QUOT;",
        "&#x10FFFF;", "&#1114111;", "&#x110000;", "&#55296;", "&#0;", "&#x41;", "&#65", "&lt;", "&#xd;", "=", " ",
        "\t", "\r\n", "\v", "<?a?>", "<?xml?>", "<!--c-->", "<![CDATA[x]]>", "\xc0\xbc", "\xc0\xa2", "\xc3\xa9",
        "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xed\xa0\x80", "\xe0\x80\xbc", "\xef\xbf\xbf", "\x01", "\x7f",
        "\xc2\x85", "\xc2\xa0",
    };

    auto result = text;
    for (int n = random.nextInt (2) + 1; --n >= 0;)
    {
        if (random.nextInt (6) == 0)
        {
            const auto block = test::mutateBytes (juce::MemoryBlock (result.data(), result.size()), random);
            result.assign (static_cast<const char*> (block.getData()), block.getSize());
        }
        else
        {
            result.insert ((size_t) random.nextInt ((int) result.size() + 1), pieces[random.nextInt ((int) std::size (pieces))]);
        }
    }

    return result;
}

std::string textOfBlock (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()) + 8, block.getSize() - 9 };
}

/** A settings file as the program writes it, with a device name that needs escaping (and
    holds what a name of bytes that are not UTF-8 decodes to) and a key it does not own. */
std::string settingsText (const juce::MemoryBlock& state)
{
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.setAttribute ("audioOutputDeviceName", juce::String::fromUTF8 ("Caf\xc3\xa9 \"Live\" & <Loud>\nOut ")
                                                     + juce::String::charToString ((juce::juce_wchar) 0xd800));
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "Pedal");

    juce::StringPairArray settings (false);
    settings.set ("audioSetup", setup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    settings.set ("filterState", state.toBase64Encoding());
    settings.set ("windowX", "40");
    settings.set ("shouldMuteInput", "1");
    settings.set ("lastStateFile", "/home/me/a 'b'.xml");
    auto text = SettingsFileCheck::textOf (settings).toStdString();
    text.insert (text.find ("</PROPERTIES>"), "  <VALUE name=\"other\" val=\"&lt;x/&gt;\"/>\n");
    return text;
}
} // namespace

// One reader: every text it accepts, the framework's parser reads to the same tree (tags,
// attributes in order, values), so nothing the reader did not see can reach the program;
// and what is written back, as the state and presets are written (one line) and as the
// settings file is (indented), reads back to the same tree. The state documents and the
// settings file read the accepted texts, and what they write back reads again with the
// same values.
TEST (StateFuzz, theReaderAndTheFrameworksParserReadEveryAcceptedTextAlikeAndWhatIsWrittenReadsBack)
{
    test::installShippedContent();
    test::PreparedProcessor prepared (48000.0, 128);
    auto& processor = prepared.processor;

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    juce::MemoryBlock preset;
    ASSERT_TRUE (test::DataFolders().factoryFolder.getChildFile ("Eighties_Vibez.xml").loadFileAsData (preset));

    const std::string seeds[] {
        textOfBlock (state),
        textOfBlock (preset),
        settingsText (state),
        "<?xml version=\"1.0\"?>\n<r a='x &amp; \"y\"' b=\"&#x10FFFF;&#233;&APOS;\">\n <c d=\"1\"><e/></c>\n\t<c/>\r\n</r >",
    };

    const juce::XmlElement::TextFormat formats[] { juce::XmlElement::TextFormat().singleLine(), {} };
    juce::Random random (20261231);
    int acceptedTexts = 0, acceptedStates = 0, acceptedSettings = 0;

    for (int round = 0; round < 3000; ++round)
    {
        const auto text = mutateXml (seeds[random.nextInt ((int) std::size (seeds))], random);
        const auto tree = XmlReader::parse (text.data(), text.size());
        if (tree == nullptr)
            continue;
        ++acceptedTexts;

        const auto framework = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) strnlen (text.data(), text.size())));
        ASSERT_NE (framework, nullptr) << "round " << round << ": " << text;
        ASSERT_TRUE (tree->isEquivalentTo (framework.get(), false)) << "round " << round << ": " << text;

        for (const auto& format : formats)
        {
            const auto written = tree->toString (format);
            const auto again = XmlReader::parse (written.toRawUTF8(), written.getNumBytesAsUTF8());
            ASSERT_NE (again, nullptr) << "round " << round << ": " << written;
            ASSERT_TRUE (again->isEquivalentTo (tree.get(), false)) << "round " << round << ": " << written;
        }

        const auto block = blockOfText (text);
        if (const auto document = StateDocument::read (block.getData(), (int) block.getSize(), processor.parameters))
        {
            ++acceptedStates;
            juce::MemoryBlock written;
            StateDocument::write (*document, written);
            const auto again = StateDocument::read (written.getData(), (int) written.getSize(), processor.parameters);
            ASSERT_NE (again, nullptr) << "round " << round;
            ASSERT_TRUE (again->isEquivalentTo (document.get(), false)) << "round " << round;
        }

        if (const auto settings = SettingsFileCheck::readText (text.data(), text.size()))
        {
            ++acceptedSettings;
            const auto written = SettingsFileCheck::textOf (*settings);
            ASSERT_LE (written.getNumBytesAsUTF8(), SettingsFileCheck::maximumBytes) << "round " << round;
            const auto again = SettingsFileCheck::readText (written.toRawUTF8(), written.getNumBytesAsUTF8());
            ASSERT_TRUE (again.has_value()) << "round " << round << ": " << written;
            ASSERT_TRUE (*again == *settings) << "round " << round << ": " << written;
        }
    }

    EXPECT_GT (acceptedTexts, 300);
    EXPECT_GT (acceptedStates, 100);
    EXPECT_GT (acceptedSettings, 50);
}

namespace
{
/** A root attribute name of length characters, unique by its number. */
std::string attributeName (int number, size_t length)
{
    auto name = "a" + std::to_string (number) + "_";
    name.resize (length, 'n');
    return name;
}

std::string repeated (const std::string& piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}
} // namespace

// A document keeps root attributes it does not use on the state tree, and the next state
// and preset write them back, each character that is not plain ASCII as a reference of up
// to ten bytes ('"' as six). Ones longer than any of ours are dropped, so whatever is read
// is written back as a document the reader takes, as the next host state and as a preset.
TEST (StateFuzz, rootAttributesAreKeptOnlyAsLongAsTheStateWrittenBackStaysReadable)
{
    const auto folders = test::installShippedContent();
    const std::string param = "<PARAM id=\"gain_1\" value=\"0.9\"/>";
    const auto longest = (size_t) StateDocument::maximumRootAttributeLength;
    const auto quoteInPath = repeated ("\"", PATH_MAX - 1);

    std::string everyAttributeAtItsBound = "<VESKA_STATE headphone_EQid=\"" + repeated ("&quot;", longest) + "\" verId='"
                                           + repeated ("\xf4\x8f\xbf\xbf", longest) + "' activePreset='" + quoteInPath + "'";
    for (int i = 0; i < StateDocument::maximumForeignRootAttributes + 8; ++i)
        everyAttributeAtItsBound += " " + attributeName (i, longest) + "='" + repeated ("\"", longest) + "'";
    everyAttributeAtItsBound += ">" + param + "</VESKA_STATE>";

    struct Case { const char* name; std::string text; std::vector<std::string> kept, dropped; };
    const Case cases[] = {
        { "an attribute of an older version", "<VESKA_STATE older=\"1\" verId=\"1.0\">" + param + "</VESKA_STATE>", { "older" }, {} },
        { "a preset filled to the longest text read", documentOfLength (StateDocument::maximumTextBytes), {}, { "pad" } },
        { "a single-quoted attribute full of quotes",
          "<VESKA_STATE q='" + repeated ("\"", 200000) + "'>" + param + "</VESKA_STATE>", {}, { "q" } },
        { "a name one character too long",
          "<VESKA_STATE " + attributeName (0, longest + 1) + "=\"1\">" + param + "</VESKA_STATE>", {}, { attributeName (0, longest + 1) } },
        { "every attribute at its bound, of the characters written longest", everyAttributeAtItsBound,
          { attributeName (0, longest), attributeName (StateDocument::maximumForeignRootAttributes - 1, longest) },
          { attributeName (StateDocument::maximumForeignRootAttributes, longest) } },
    };

    test::PreparedProcessor prepared (48000.0, 128);
    auto& processor = prepared.processor;
    const auto presetFile = folders.presetFolder.getChildFile ("User").getChildFile ("Foreign.xml");
    const auto savedPreset = presetFile.getSiblingFile ("Saved.xml");
    presetFile.getParentDirectory().createDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto block = blockOfText (c.text);
        ASSERT_LE (c.text.size(), (size_t) StateDocument::maximumTextBytes);
        ASSERT_NE (StateDocument::read (block.getData(), (int) block.getSize(), processor.parameters), nullptr);

        presetFile.replaceWithData (block.getData(), block.getSize());
        processor.setActivePreset (presetFile, true, true);
        ASSERT_FLOAT_EQ (test::valueOf (processor, "gain_1"), 0.9f) << "the preset loads";

        juce::MemoryBlock written;
        processor.getStateInformation (written);
        const auto state = StateDocument::read (written.getData(), (int) written.getSize(), processor.parameters);
        ASSERT_NE (state, nullptr) << written.getSize() << " bytes";
        for (const auto& name : c.kept)
            EXPECT_TRUE (state->hasAttribute (name)) << name;
        for (const auto& name : c.dropped)
            EXPECT_FALSE (state->hasAttribute (name)) << name;

        ASSERT_TRUE (processor.savePresetTo (savedPreset));
        EXPECT_NE (StateDocument::readFile (savedPreset, processor.parameters), nullptr);

        // Restored as a host state and saved again.
        processor.setStateInformation (block.getData(), (int) block.getSize());
        processor.getStateInformation (written);
        EXPECT_NE (StateDocument::read (written.getData(), (int) written.getSize(), processor.parameters), nullptr);
    }

    presetFile.deleteFile();
    savedPreset.deleteFile();
}

namespace
{
/** A string holding these bytes as they are, as the framework keeps a file name's bytes. */
juce::String rawString (const char* bytes)
{
    return { juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + std::strlen (bytes)) };
}

/** The value an element's attribute reads back as after the framework's writer wrote it;
    nothing when the reader refuses the text. */
std::optional<juce::String> writtenAndReadBack (const juce::String& value)
{
    juce::XmlElement element ("E");
    element.setAttribute ("v", value);
    const auto text = element.toString (juce::XmlElement::TextFormat().singleLine());
    const auto tree = XmlReader::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (tree == nullptr)
        return std::nullopt;
    return tree->getStringAttribute ("v");
}
} // namespace

// The framework's writer writes every character beyond plain ASCII as a numeric reference,
// also what a string holds that is no character: surrogate halves and values past U+10FFFF,
// which its UTF-8 decoder yields from a file name's bytes. Each reads back as the same
// string, and a string of any bytes is written as a text the reader takes; so a state whose
// impulse response has such a name is restored with it.
TEST (StateFuzz, everyCharacterAStringCanHoldIsWrittenAsTextThatReadsBackTheSame)
{
    std::vector<juce::juce_wchar> values;
    for (juce::juce_wchar c = 1; c < 0x30000; ++c)
        values.push_back (c);
    for (juce::juce_wchar c = 0x30000; c < 0x3fffff; c += 97)
        values.push_back (c);
    for (const juce::juce_wchar c : { 0x10ffff, 0x110000, 0x1fffff, 0x200000, 0x3fffff })
        values.push_back (c);

    for (size_t first = 0; first < values.size(); first += 4096)
    {
        std::string bytes;
        for (auto i = first; i < std::min (first + 4096, values.size()); ++i)
        {
            char encoded[8] {};
            juce::CharPointer_UTF8 writer (encoded);
            writer.write (values[i]);
            bytes.append (encoded, (size_t) (writer.getAddress() - encoded));
        }

        const auto value = rawString (bytes.c_str());
        const auto back = writtenAndReadBack (value);
        ASSERT_TRUE (back.has_value()) << "from U+" << juce::String::toHexString ((int) values[first]);
        ASSERT_STREQ (back->toRawUTF8(), value.toRawUTF8()) << "from U+" << juce::String::toHexString ((int) values[first]);
    }

    for (const auto* bytes : { "Caf\xe9.wav", "\xed\xa0\x80", "\xc0\xbc", "a\x80" "b", "\xff\xfe", "\xf5\x80\x80\x80", "\xf8\x88\x80\x80\x80" })
    {
        const auto back = writtenAndReadBack (rawString (bytes));
        ASSERT_TRUE (back.has_value()) << bytes;
        EXPECT_EQ (writtenAndReadBack (*back), back) << "written again, it reads the same: " << bytes;
    }

    const auto folders = test::installShippedContent();
    const auto impulseResponse = folders.irFolder.getChildFile (rawString ("Cab \xed\xa0\xbd\xed\xb8\x80.wav"));
    test::writeImpulseWav (impulseResponse, 3);
    juce::MemoryBlock state;
    {
        test::PreparedProcessor prepared (48000.0, 128);
        prepared.processor.cabinet.setIrFile (impulseResponse.getFullPathName());
        ASSERT_EQ (prepared.processor.cabinet.getCurrentIr(), impulseResponse.getFullPathName());
        prepared.processor.getStateInformation (state);
    }
    test::PreparedProcessor restored (48000.0, 128);
    restored.processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_STREQ (restored.processor.cabinet.getCurrentIr().toRawUTF8(), impulseResponse.getFullPathName().toRawUTF8());
    impulseResponse.deleteFile();
}
