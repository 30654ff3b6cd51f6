// Inputs from outside the process: the stage-mode file (its JSON reader held side by side
// with the framework's parser), impulse-response files and MIDI from the host. (Host state
// blocks and preset files: StateFuzzTests; OSC datagrams: OscDatagramReceiverTests.)

#include "support/ByteMutations.h"
#include "support/DataFolderFixture.h"
#include "support/JsonTrees.h"
#include "support/MessagePump.h"
#include "support/MidiInput.h"
#include "support/ProcessorFixture.h"
#include "support/StageModeFiles.h"
#include "support/WavBytes.h"
#include "dsp/CabIrSelection.h"
#include "dsp/IrWavReader.h"
#include "disk/JsonReader.h"
#include "disk/JsonWriter.h"
#include "disk/TextLimits.h"
#include "processor/StageModeDocument.h"

#include <BinaryData.h>

namespace
{
/** A copy of a JSON text with a damage JSON parsers meet in hand-edited files: a value of
    another type, a deep nesting, a broken escape, an absurd number, or any byte damage. */
juce::String mutateJson (const juce::String& text, juce::Random& random)
{
    const char* const values[] { "[1, 2]", "{}", "null", "12", "-1e999", "true", "\"\\u0000\"", "\"\\ud800\"",
                                 "\"\\uDFFFx\"", "\"\\", "\"/VESKA\\u00e9\"", "\"PC 99999999999\"", "\"CC ON -5\"",
                                 "12345678901234567890", "1e99999999999", "-", "- 1", "\"\\x\"", "\"\\ud83c\\udfb8\"" };

    switch (random.nextInt (4))
    {
        case 0: // a value of another type, or broken, after a random key
        {
            const int colon = text.indexOf (random.nextInt (juce::jmax (1, text.length())), "\": \"");
            if (colon < 0)
                return text;
            const int end = text.indexOfChar (colon + 4, '"');
            return text.substring (0, colon + 3) + values[random.nextInt ((int) std::size (values))]
                   + text.substring (end < 0 ? text.length() : end + 1);
        }

        case 1: // deep nesting, or a very long text, somewhere
        {
            const auto at = random.nextInt (juce::jmax (1, text.length()));
            const auto levels = random.nextInt (8) == 0 ? 100000 : random.nextInt (3000) + 1;
            const auto piece = random.nextBool() ? juce::String::repeatedString (random.nextBool() ? "[" : "{\"a\":", levels)
                                                 : "\"" + juce::String::repeatedString ("x", 100000) + "\"";
            return text.substring (0, at) + piece + text.substring (at);
        }

        default: // bytes
        {
            const auto utf8 = text.toUTF8();
            const auto block = test::mutateBytes (juce::MemoryBlock (utf8.getAddress(), utf8.sizeInBytes() - 1), random);
            return juce::String::createStringFromData (block.getData(), (int) block.getSize());
        }
    }
}

/** Random JSON texts in every form the reader takes: objects and arrays nested up to six
    deep, keys given twice, commas before closing brackets, any whitespace, strings in
    either quote with every escape, control characters and characters of one to four bytes,
    and numbers of every form. With safeNumbers, only numbers that the framework's parser
    also reads to the nearest double (at most 14 significant digits, far from the ends of
    the double range); otherwise also the ones it reads wrongly (0E+367, 4.9e-324, 18
    fraction digits). */
class RandomJson final
{
public:
    RandomJson (juce::Random& r, bool safe) : random (r), safeNumbers (safe) {}

    std::string document()
    {
        std::string text;
        space (text);
        container (text, 0);
        space (text);
        return text;
    }

private:
    void space (std::string& text)
    {
        const char* const spaces[] { "", "", " ", "\t", "\r\n", "\n  ", "\v", "\f" };
        text += spaces[random.nextInt ((int) std::size (spaces))];
    }

    void container (std::string& text, int depth)
    {
        const bool isObject = random.nextBool();
        const int count = random.nextInt (depth == 0 ? 8 : 5);
        text += isObject ? '{' : '[';
        std::string lastKey = "\"k\"";

        for (int i = 0; i < count; ++i)
        {
            space (text);
            if (isObject)
            {
                if (random.nextInt (6) != 0)
                    lastKey = string ('"', true);
                text += lastKey;
                space (text);
                text += ':';
                space (text);
            }
            value (text, depth + 1);
            space (text);
            if (i < count - 1 || random.nextInt (5) == 0)
                text += ',';
        }

        space (text);
        text += isObject ? '}' : ']';
    }

    void value (std::string& text, int depth)
    {
        switch (random.nextInt (depth < 6 ? 8 : 6))
        {
            case 0: text += string (random.nextBool() ? '"' : '\'', false); break;
            case 1: case 2: text += number(); break;
            case 3: text += random.nextBool() ? "true" : "false"; break;
            case 4: text += "null"; break;
            case 5: text += string ('"', false); break;
            default: container (text, depth); break;
        }
    }

    std::string string (char quote, bool isKey)
    {
        const char* const pieces[] { "a", "Z", " ", "0", "\\\"", "\\'", "\\\\", "\\/", "\\a", "\\b", "\\f",
                                     "\\n", "\\r", "\\t", "\\u00e9", "\\uFFFD", "\\u0001", "\\u20AC", "\t", "\x01",
                                     "\x7f", "\xc3\xa9", "\xe2\x82\xac", "\xef\xbf\xbf", "\xf0\x9f\x8e\xb8", "/" };
        std::string text (1, quote);
        const int length = random.nextInt (8) + (isKey ? 1 : 0);

        for (int i = 0; i < length; ++i)
        {
            if (random.nextInt (10) == 0)
            {
                char escape[8];
                const int code = 1 + random.nextInt (0xd7ff);
                std::snprintf (escape, sizeof (escape), "\\u%04x", code);
                text += escape;
            }
            else
            {
                text += pieces[random.nextInt ((int) std::size (pieces))];
            }
        }

        // The other quote stands as itself.
        if (random.nextInt (4) == 0)
            text += quote == '"' ? '\'' : '"';

        return text + quote;
    }

    std::string digits (int count, bool leadingZeroAllowed)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (char) ('0' + (i == 0 && ! leadingZeroAllowed && count > 1 ? 1 + random.nextInt (9) : random.nextInt (10)));
        return text;
    }

    std::string number()
    {
        std::string text = random.nextBool() ? "-" : "";

        if (random.nextBool())
            return text + digits (1 + random.nextInt (TextLimits::maximumIntegerDigits), random.nextInt (8) == 0);

        if (! safeNumbers && random.nextInt (3) == 0)
        {
            const char* const edges[] { "0E+367", "0.0e-9999", "4.9e-324", "2.4e-324", "1e-400", "2.2250738585072011e-308",
                                        "1.7976931348623157e308", "0.000987654321098765", "0.000000000000000001",
                                        "123456789012345678.123456789012345678", "9.9999999999999999e307" };
            return text + edges[random.nextInt ((int) std::size (edges))];
        }

        const int integerDigits = safeNumbers ? 1 + random.nextInt (6) : 1 + random.nextInt (TextLimits::maximumIntegerDigits);
        const int fractionDigits = safeNumbers ? 1 + random.nextInt (8) : 1 + random.nextInt (TextLimits::maximumFractionDigits);
        text += digits (integerDigits, false);
        if (random.nextInt (4) != 0)
            text += "." + digits (fractionDigits, true);

        if (random.nextBool() || text.find ('.') == std::string::npos)
        {
            const int exponent = safeNumbers ? random.nextInt (581) - 290 : random.nextInt (700) - 350;
            text += random.nextBool() ? "e" : "E";
            text += exponent < 0 ? "-" : (random.nextBool() ? "+" : "");
            text += std::to_string (std::abs (exponent));
        }

        return text;
    }

    juce::Random& random;
    const bool safeNumbers;
};

/** The reader's tree of a text, or void. */
juce::var readJson (const std::string& text)
{
    return JsonReader::parse (text.data(), text.size());
}

/** WAV files as writers make them: mono 24-bit, and stereo 16-bit with broadcast and
    sampler chunks (whose sizes the reader trusts to allocate). */
juce::MemoryBlock wavFile (int channels, int bits, bool withMetadata)
{
    juce::MemoryBlock block;
    juce::StringPairArray metadata;
    if (withMetadata)
    {
        metadata = juce::WavAudioFormat::createBWAVMetadata ("cabinet", "VESKA", "ref", juce::Time (2026, 0, 1, 0, 0), 0, "");
        metadata.set ("MidiUnityNote", "60");
        metadata.set ("NumSampleLoops", "1");
        metadata.set ("Loop0Start", "0");
        metadata.set ("Loop0End", "100");
        metadata.set ("Loop0Type", "0");
    }

    juce::AudioBuffer<float> samples (channels, 300);
    samples.clear();
    for (int channel = 0; channel < channels; ++channel)
        samples.setSample (channel, 5 + channel, 0.5f);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (block, false), 48000.0, (unsigned int) channels, bits, metadata, 0));
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    writer.reset();
    return block;
}

/** A factory impulse response as shipped: mono 24-bit with the writer's own chunks. */
juce::MemoryBlock factoryImpulseResponse()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("CHP_AmericanModern_wav", size);
    return { data, (size_t) size };
}

/** A WAV file with a defect for which the file must be refused. */
juce::MemoryBlock withRefusedDefect (juce::MemoryBlock file, juce::Random& random)
{
    const int format = test::findChunk (file, "fmt ");
    const int data = test::findChunk (file, "data");

    switch (random.nextInt (3))
    {
        case 0: // a header cut short
            file.setSize ((size_t) random.nextInt (data + 8));
            break;
        case 1: // no channels
            test::setLittleEndian (file, format + 10, 0, 2);
            break;
        default: // more sample data announced than the file holds
        {
            const juce::uint32 sizes[] { 0xffffffffu, 0x7ffffffeu, (juce::uint32) file.getSize() * 4 };
            test::setLittleEndian (file, data + 4, sizes[random.nextInt ((int) std::size (sizes))], 4);
            break;
        }
    }

    return file;
}

/** A WAV file with an absurd value in a header field, or any byte damage. */
juce::MemoryBlock withDamagedHeader (juce::MemoryBlock file, juce::Random& random)
{
    const int format = test::findChunk (file, "fmt ");
    const juce::uint32 absurd[] { 0u, 1u, 7u, 0xffffu, 0xffffffffu, 0x80000000u, (juce::uint32) random.nextInt() };
    const auto value = absurd[random.nextInt ((int) std::size (absurd))];

    switch (random.nextInt (4))
    {
        case 0: // format tag, channels, rate, byte rate, block align or bits
        {
            const int fields[][2] { { 8, 2 }, { 10, 2 }, { 12, 4 }, { 16, 4 }, { 20, 2 }, { 22, 2 } };
            const auto* field = fields[random.nextInt ((int) std::size (fields))];
            test::setLittleEndian (file, format + field[0], value, field[1]);
            break;
        }
        case 1: // the size of any chunk, or of the whole file
        {
            const char* ids[] { "fmt ", "data", "bext", "smpl", "RIFF" };
            const auto* id = ids[random.nextInt ((int) std::size (ids))];
            const int at = std::strcmp (id, "RIFF") == 0 ? 0 : test::findChunk (file, id);
            if (at >= 0)
                test::setLittleEndian (file, at + 4, value, 4);
            break;
        }
        default:
            return test::mutateBytes (file, random);
    }

    return file;
}

/** Random MIDI as a host may hand it over: short messages with or without their status
    (running status), system-exclusive messages of any length with or without their end,
    meta events announcing any length, and single stray bytes. */
juce::MidiBuffer randomMidi (juce::Random& random, int blockSize)
{
    juce::MidiBuffer midi;
    juce::uint8 bytes[4000];

    for (int event = random.nextInt (12); --event >= 0;)
    {
        int size = 0;
        switch (random.nextInt (5))
        {
            case 0: // a short message, its data bytes alone, or nothing
                size = random.nextInt (4);
                random.fillBitsRandomly (bytes, (size_t) size + 1);
                break;
            case 1: // system exclusive
                size = random.nextInt (random.nextBool() ? 8 : (int) sizeof (bytes)) + 1;
                random.fillBitsRandomly (bytes, (size_t) size);
                bytes[0] = 0xf0;
                if (random.nextBool())
                    bytes[size - 1] = 0xf7;
                break;
            case 2: // a meta event
                size = random.nextInt (10) + 1;
                random.fillBitsRandomly (bytes, (size_t) size);
                bytes[0] = 0xff;
                break;
            case 3: // a program change, controller or note of any channel and value
            {
                const juce::uint8 statuses[] { 0xc0, 0xb0, 0x90, 0x80 };
                bytes[0] = (juce::uint8) (statuses[random.nextInt (4)] | random.nextInt (16));
                bytes[1] = (juce::uint8) random.nextInt (128);
                bytes[2] = (juce::uint8) random.nextInt (128);
                size = bytes[0] >= 0xc0 ? 2 : 3;
                break;
            }
            default: // a single real-time or stray byte
                bytes[0] = (juce::uint8) random.nextInt (256);
                size = 1;
                break;
        }

        midi.addEvent (bytes, size, random.nextInt (blockSize));
    }

    return midi;
}
} // namespace

TEST (InputFuzz, stageModeFilesOfAnyContentGiveAUsableDocumentAndAreNeverLost)
{
    test::freshDataFolder (test::defaultStageModeText());
    QoPluginAudioProcessor processor;
    const auto seed = test::defaultStageModeText();
    const auto backup = test::presetFolder().getChildFile ("StageMode.json.broken");
    juce::Random random (20261214);

    for (int round = 0; round < 200; ++round)
    {
        auto text = mutateJson (seed, random);
        if (random.nextInt (4) == 0)
            text = mutateJson (text, random);
        test::stageModeFile().replaceWithText (text, false, false, nullptr);

        processor.loadStageModeFile();

        ASSERT_TRUE (StageModeDocument::isUsable (processor.stageModeDocument)) << "round " << round;
        ASSERT_EQ (processor.oscAddresses.size(), QoPluginAudioProcessor::numRemoteActions) << "round " << round;
        for (int i = 0; i < 3; ++i)
            processor.performRemoteAction (random.nextInt (QoPluginAudioProcessor::numRemoteActions));

        // Every few rounds another instance (or the user) puts the damaged file over the
        // one loaded, and an edit meets it: it is taken up or kept aside, never lost.
        if (round % 4 == 0)
        {
            processor.setSlotName ("ROUND", 0);
            const auto changed = mutateJson (seed, random);
            test::stageModeFile().replaceWithText (changed, false, false, nullptr);
            const auto onDisk = test::stageModeFile().loadFileAsString();
            const bool loads = StageModeDocument::isUsable (StageModeDocument::read (test::stageModeFile()));

            backup.deleteFile();
            processor.setSlotName ("ROUND " + juce::String (round), 1);
            ASSERT_FALSE (processor.hasUnwrittenStageModeEdits()) << "round " << round;

            ASSERT_EQ (backup.exists(), ! loads) << "round " << round;
            if (! loads)
            {
                ASSERT_TRUE (backup.loadFileAsString() == onDisk) << "round " << round;
            }
            const auto stored = StageModeDocument::read (test::stageModeFile());
            ASSERT_EQ (StageModeDocument::getSceneText (stored, processor.currentSceneIndex, "slot_2_name"), "ROUND " + juce::String (round));
        }
    }

    test::stageModeFile().replaceWithText (seed, false, false, nullptr);
}

TEST (InputFuzz, impulseResponseFilesOfAnyContentAreReadInBoundsOrRefused)
{
    const auto folders = test::installShippedContent();
    const auto folder = folders.dataFolder.getChildFile ("FuzzedIRs");
    folder.createDirectory();
    const auto defaultIr = folders.irFolder.getChildFile ("CHP_AmericanClassic.wav");

    CabIrSelection cabinet;
    cabinet.setDefaultIr (defaultIr.getFullPathName());
    cabinet.prepare (48000.0, 64);
    std::vector<float> samples (64);

    const juce::MemoryBlock seeds[] { wavFile (1, 24, false), wavFile (2, 16, true), wavFile (1, 32, true), factoryImpulseResponse() };
    juce::Random random (20261215);

    for (int round = 0; round < 400; ++round)
    {
        const bool mustBeRefused = round % 3 == 0;
        const auto& seed = seeds[random.nextInt ((int) std::size (seeds))];
        const auto file = folder.getChildFile ("ir" + juce::String (round) + ".wav");
        const auto bytes = mustBeRefused ? withRefusedDefect (seed, random) : withDamagedHeader (seed, random);
        file.replaceWithData (bytes.getData(), bytes.getSize());

        cabinet.setIrFile (file.getFullPathName());
        if (mustBeRefused)
        {
            ASSERT_EQ (cabinet.getCurrentIr(), defaultIr.getFullPathName()) << "round " << round;
        }

        juce::MemoryBlock afterwards;
        file.loadFileAsData (afterwards);
        ASSERT_TRUE (afterwards.getSize() == bytes.getSize()
                     && (bytes.getSize() == 0 || std::memcmp (afterwards.getData(), bytes.getData(), bytes.getSize()) == 0))
            << "the user's file stays as it was, round " << round;

        // An accepted file's engine is taken over by the next block.
        std::fill (samples.begin(), samples.end(), 0.1f);
        cabinet.process (samples.data(), (int) samples.size());
        cabinet.setIrFile (defaultIr.getFullPathName());
    }

    // The convolution still works afterwards.
    for (int block = 0; block < 50; ++block)
    {
        std::fill (samples.begin(), samples.end(), 0.1f);
        cabinet.process (samples.data(), (int) samples.size());
        ASSERT_TRUE (std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); }));
    }

    folder.deleteRecursively();
}

// The check and the cabinet share one reader, so thousands of damaged copies of a shipped
// response can be tried in memory in a moment: each is refused or gives finite samples of
// an accepted length.
TEST (InputFuzz, thousandsOfDamagedFactoryImpulseResponsesAreDecodedInBoundsOrRefused)
{
    const auto seed = factoryImpulseResponse();
    juce::Random random (20261217);
    int accepted = 0;

    for (int round = 0; round < 4000; ++round)
    {
        auto bytes = withDamagedHeader (seed, random);
        if (random.nextInt (4) == 0)
            bytes = test::mutateBytes (bytes, random);

        juce::MemoryInputStream formatInput (bytes, false);
        const auto format = IrWavReader::readFormat (formatInput);
        juce::MemoryInputStream input (bytes, false);
        const auto samples = IrWavReader::read (input);

        // The samples may still be refused (not finite, or silence) after the header.
        if (! samples.has_value())
            continue;
        ASSERT_TRUE (format.has_value()) << "round " << round;

        ++accepted;
        const auto& buffer = samples->buffer;
        ASSERT_EQ (buffer.getNumSamples(), format->numFrames) << "round " << round;
        ASSERT_LE ((double) buffer.getNumSamples(), IrWavReader::maximumSeconds * samples->sampleRate) << "round " << round;
        ASSERT_LE ((size_t) (format->dataStart + format->numFrames * format->numChannels * format->bytesPerSample), bytes.getSize())
            << "round " << round;
        const auto* read = buffer.getReadPointer (0);
        ASSERT_TRUE (std::all_of (read, read + buffer.getNumSamples(), [&] (float s) { return std::isfinite (s) && (format->isFloat || std::abs (s) <= 1.0f); }))
            << "round " << round;
    }

    // Most damage leaves a readable file (a flipped sample, a changed metadata byte).
    EXPECT_GT (accepted, 400);
}

// The shipped default response with two header bytes changed (0x8000 channels) used to
// take the program down at every start, as the default preset names it.
TEST (InputFuzz, aDefaultImpulseResponseWithAnImpossibleChannelCountLeavesTheBuiltInOnePlaying)
{
    const auto folders = test::installShippedContent();
    const auto defaultIr = folders.irFolder.getChildFile ("CHP_AmericanClassic.wav");
    juce::MemoryBlock original;
    ASSERT_TRUE (defaultIr.loadFileAsData (original));

    auto damaged = original;
    test::setLittleEndian (damaged, test::findChunk (damaged, "fmt ") + 10, 0x8000, 2);
    ASSERT_TRUE (defaultIr.replaceWithData (damaged.getData(), damaged.getSize()));

    {
        test::PreparedProcessor prepared (48000.0, 256);
        auto& processor = prepared.processor;
        EXPECT_TRUE (processor.cabinet.isUsingEmbeddedDefault());
        EXPECT_EQ (processor.cabinet.getCurrentIr(), defaultIr.getFullPathName());

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        test::setParameter (processor, "isCabOn", 1.0f);
        for (int block = 0; block < 20; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 0.4f - 0.2f);
            processor.processBlock (buffer, midi);
            ASSERT_TRUE (test::isFinite (buffer)) << "block " << block;
        }
    }

    juce::MemoryBlock afterwards;
    defaultIr.loadFileAsData (afterwards);
    EXPECT_TRUE (afterwards == damaged) << "the user's file stays as it was";
    defaultIr.replaceWithData (original.getData(), original.getSize());
}

TEST (InputFuzz, hostMidiOfAnyShapeLeavesActionsAndLearningWorking)
{
    test::freshDataFolder (test::defaultStageModeText());
    test::PreparedProcessor prepared (48000.0, 64);
    auto& processor = prepared.processor;
    test::switchEverythingOff (processor);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::Random random (20261216);

    for (int block = 0; block < 400; ++block)
    {
        // Now and then MIDI learn waits for the next event, whatever it is.
        if (block % 40 == 0)
            processor.midiLearnActionIndex = random.nextInt (QoPluginAudioProcessor::numRemoteActions);

        auto midi = randomMidi (random, buffer.getNumSamples());
        buffer.clear();
        processor.processBlock (buffer, midi);
        ASSERT_TRUE (test::isFinite (buffer)) << "block " << block;
        test::pumpMessages (1);
    }

    // What learning wrote still reads back, and learning and actions still work.
    test::pumpMessages (50);
    ASSERT_TRUE (StageModeDocument::isUsable (StageModeDocument::parse (test::stageModeFile().loadFileAsString())));

    processor.midiLearnActionIndex = 0; // next scene
    test::sendMidi (processor, { juce::MidiMessage::programChange (1, 5) });
    ASSERT_EQ (processor.midiLearnActionIndex, -1);
    const int scene = processor.currentSceneIndex;
    test::sendMidi (processor, { juce::MidiMessage::programChange (1, 5) });
    EXPECT_EQ (processor.currentSceneIndex, (scene + 1) % StageModeDocument::numScenes);
}

// The reader against the framework's parser, where that parser is exact: the same tree to
// the last type and bit; and everything the reader takes, written back, reads the same.
TEST (InputFuzz, jsonTheReaderTakesIsReadAsTheFrameworkReadsItAndWrittenBackTheSame)
{
    juce::Random random (20261218);
    const auto writesBackTheSame = [] (const juce::var& tree)
    {
        const auto written = JsonWriter::toText (tree);
        const auto reread = JsonReader::parse (written.toRawUTF8(), written.getNumBytesAsUTF8());
        return test::isSameTree (reread, tree) && JsonWriter::toText (reread) == written;
    };

    for (int round = 0; round < 3000; ++round)
    {
        const auto text = RandomJson (random, true).document();
        const auto tree = readJson (text);
        ASSERT_TRUE (tree.isObject() || tree.isArray()) << text;

        juce::var framework;
        ASSERT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), framework).wasOk()) << text;
        ASSERT_TRUE (test::isSameTree (tree, framework)) << text;
        ASSERT_TRUE (writesBackTheSame (tree)) << text;
    }

    // Numbers the framework reads wrongly, and damaged texts: whatever is taken reads back
    // the same, and every double is the nearest one to its text (checked on the edges).
    int taken = 0;
    for (int round = 0; round < 6000; ++round)
    {
        auto text = RandomJson (random, false).document();
        if (round % 2 == 1)
        {
            const auto damaged = test::mutateBytes (juce::MemoryBlock (text.data(), text.size()), random);
            text.assign (static_cast<const char*> (damaged.getData()), damaged.getSize());
        }

        const auto tree = readJson (text);
        if (tree.isVoid())
            continue;

        ++taken;
        ASSERT_TRUE (writesBackTheSame (tree)) << text;
    }
    EXPECT_GT (taken, 2000);

    const std::pair<const char*, double> edges[] { { "[0E+367]", 0.0 }, { "[-1e-400]", -0.0 }, { "[4.9e-324]", 4.9e-324 },
                                                   { "[2.4e-324]", 0.0 }, { "[0.000987654321098765]", 0.000987654321098765 },
                                                   { "[123456789012345678.123456789012345678]", 123456789012345678.123456789012345678 } };
    for (const auto& [text, value] : edges)
        EXPECT_TRUE (test::isSameTree (readJson (text)[0], value)) << text;
}
