#include "processor/PlainXmlScan.h"
#include "processor/StateDocument.h"
#include "support/DataFolderFixture.h"
#include "support/HangWatchdog.h"
#include "support/ProcessorFixture.h"

namespace
{
/** A block derived from a valid one: random bytes changed, inserted, cut, the length field
    rewritten, or whole random noise. */
juce::MemoryBlock mutate (const juce::MemoryBlock& seed, juce::Random& random)
{
    juce::MemoryBlock block (seed);
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    switch (random.nextInt (6))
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

    for (int round = 0; round < 3000; ++round)
    {
        const auto block = mutate (random.nextBool() ? hostState : preset, random);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        if (round % 10 == 0)
        {
            presetFile.replaceWithData (block.getData(), block.getSize());
            processor.setActivePreset (presetFile, true, false);
            processor.isActivePresetUnchanged();
        }

        if (round % 50 == 0)
        {
            expectFiniteParameters (processor, round);
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    presetFile.deleteFile();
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
        processor.setActivePreset (userPreset, true, true);
        EXPECT_FLOAT_EQ (test::valueOf (processor, "gain_1"), 0.42f) << c.name;
        EXPECT_TRUE (processor.isActivePresetUnchanged()) << c.name;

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
        { "as many elements as allowed", rootWith (PlainXmlScan::maximumElements, false), true },
        { "one element more", rootWith (PlainXmlScan::maximumElements + 1, false), false },
        { "as many attributes as allowed", rootWith (PlainXmlScan::maximumAttributes, true), true },
        { "one attribute more", rootWith (PlainXmlScan::maximumAttributes + 1, true), false },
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
        processor.selectSlot (0);
        EXPECT_EQ (processor.activePresetFile, userPreset);
        EXPECT_FLOAT_EQ (test::valueOf (processor, "gain_1"), 0.42f);
        EXPECT_TRUE (processor.isActivePresetUnchanged());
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
        EXPECT_EQ (fresh.activePresetFile, defaultPreset);
    }
    defaultPreset.replaceWithData (shippedDefault.getData(), shippedDefault.getSize());
}
