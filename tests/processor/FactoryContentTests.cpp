/*
 * Checks the factory content against tables kept here. Each preset must be a framework state block
 * whose XML lists every parameter in range, with the expected channel, gain, impulse response and
 * switches. Each impulse response must be a short mono 24-bit file whose band levels look like a
 * cabinet and differ from the others. The stage-mode document must be in the framework's own JSON
 * form, with the expected MIDI and OSC mappings and 64 scenes. The preset test builds a processor
 * only to get its parameter list, whose order the XML must follow.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "processor/QoPluginAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <map>
#include <numeric>
#include <set>

namespace
{
juce::MemoryBlock resource (const juce::String& identifier)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (identifier.toRawUTF8(), size);
    return { data, (size_t) size };
}

//==============================================================================
struct FactoryPreset
{
    // Resource stem; appending _xml gives the identifier.
    const char* name;
    const char* impulseResponse;
    // 1 or 2. Channel 1 expects ch1orCh2 = 0 and reads gain_1; channel 2 expects 1 and reads
    // gain_2.
    int channel;
    float gain;
    // Switches on beyond alwaysOn; any switch in effectSwitches not named here must be 0.
    std::set<juce::String> furtherSwitchesOn;
};

const std::vector<FactoryPreset> factoryPresets {
    { "Default", "CHP_AmericanClassic.wav", 1, 0.41f, { "isCompOn", "isDelayOn", "isDelaySpillOverOn", "isReverbSpillOverOn" } },
    { "Funky_Clean", "CHP_TweedClassic.wav", 1, 0.26f, { "isCompOn", "isReverbSpillOverOn" } },
    { "Dynamic_Overdrive", "CHP_AmericanClassic.wav", 1, 0.71f, { "isDelayOn", "isDelaySpillOverOn", "isReverbSpillOverOn" } },
    { "Jazz_Clean", "CHP_AmericanModern.wav", 1, 0.0f, { "isReverbSpillOverOn" } },
    { "Hard_Rock_Rhythm", "CHP_BritClassic.wav", 2, 0.65f, {} },
    { "Hard_Rock_Lead", "CHP_AmericanModern.wav", 2, 0.70f, { "isDelayOn", "isDelaySpillOverOn", "isReverbSpillOverOn" } },
    { "Heavy_Crunch", "CHP_AmericanModern.wav", 2, 0.75f, { "isOverdriveOn", "isReverbSpillOverOn" } },
    { "Modern_Metal", "CHP_AmericanModern.wav", 2, 0.85f, { "isOverdriveOn", "isReverbSpillOverOn" } },
    { "Rhytm_and_Lead", "CHP_AmericanModern.wav", 2, 0.60f, { "isOverdriveOn", "isChorusOn", "isDelayOn", "isDelaySpillOverOn", "isReverbSpillOverOn" } },
    { "Eighties_Vibez", "CHP_BritClassic.wav", 1, 0.21f, { "isCompOn", "isChorusOn", "isDelayOn", "isDelaySpillOverOn", "isReverbSpillOverOn" } },
    { "Very_Clean", "CHP_AmericanClassic.wav", 1, 0.06f, { "isCompOn", "isDelaySpillOverOn", "isReverbSpillOverOn" } },
    { "Bluesy_Solo", "CHP_AmericanClassic.wav", 1, 0.21f, { "isOverdriveOn", "isDelayOn", "isDelaySpillOverOn", "isReverbSpillOverOn" } },
};

// Switches on in every factory preset; every other effect switch is off unless listed.
const std::set<juce::String> alwaysOn { "isAmpOn", "isCabOn", "isGateOn", "isLowCutOn", "isHighCutOn", "isReverbOn" };
// Every switch whose state each preset must match against furtherSwitchesOn.
const std::set<juce::String> effectSwitches { "isCompOn", "isOverdriveOn", "isChorusOn", "isPhaserOn", "isDelayOn",
                                              "isDelaySpillOverOn", "isReverbSpillOverOn" };
} // namespace

TEST (FactoryContent, PresetsAreStateBlocksMatchingTheirTableWithEveryParameterInRange)
{
    QoPluginAudioProcessor processor;
    const auto& parameters = processor.getParameters();

    for (const auto& expected : factoryPresets)
    {
        SCOPED_TRACE (expected.name);
        const auto block = resource (juce::String (expected.name) + "_xml");
        // At least 4 magic bytes, 4 length bytes, some text and a trailing zero.
        ASSERT_GT (block.getSize(), 9u);
        const auto* bytes = static_cast<const unsigned char*> (block.getData());

        // The 4-byte magic, then a little-endian length equal to the size less the 8 header bytes
        // and the final zero, e.g. a 1009-byte block records 1000.
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
        EXPECT_EQ (bytes[block.getSize() - 1], 0);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        // The XML text starts right after the 8-byte header, and a single space separates the
        // declaration from the root element.
        EXPECT_TRUE (juce::String::fromUTF8 ((const char*) bytes + 8, 40).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <"));
        EXPECT_EQ (xml->getTagName(), "VESKA_STATE");
        EXPECT_EQ (xml->getStringAttribute ("cab_IRid"), expected.impulseResponse);
        EXPECT_EQ (xml->getStringAttribute ("verId"), "1.4.0");

        // Written exactly as the framework writes a state block.
        juce::MemoryBlock rewritten;
        // Re-encoding the parsed XML must give back the same bytes, so the file holds nothing the
        // framework would not write.
        juce::AudioProcessor::copyXmlToBinary (*xml, rewritten);
        EXPECT_EQ (rewritten, block);

        // One PARAM child per processor parameter, in the processor's order.
        ASSERT_EQ (xml->getNumChildElements(), parameters.size());
        std::map<juce::String, float> values;

        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
            const auto* element = xml->getChildElement (i);
            ASSERT_NE (parameter, nullptr);
            EXPECT_EQ (element->getTagName(), "PARAM");
            EXPECT_EQ (element->getStringAttribute ("id"), parameter->paramID);

            // A PARAM without a value is skipped and stays out of values, so a later at() on such
            // an id would throw.
            if (! element->hasAttribute ("value"))
                continue;

            const auto text = element->getStringAttribute ("value");
            const auto value = (float) text.getDoubleValue();
            const auto& range = parameter->getNormalisableRange();
            EXPECT_GE (value, range.start) << parameter->paramID;
            EXPECT_LE (value, range.end) << parameter->paramID;
            // The value must already sit on the range's legal grid.
            EXPECT_NEAR (range.snapToLegalValue (value), value, 1.0e-4f) << parameter->paramID;
            // The text must be exactly what juce::var prints for that value, so the files use the
            // framework's number formatting.
            EXPECT_EQ (juce::var ((double) value).toString(), text) << parameter->paramID;
            values[parameter->paramID] = value;
        }

        // No factory preset stores isDynControlOn; isDelaySyncOn, where stored, is on.
        EXPECT_FALSE (xml->getChildByAttribute ("id", "isDynControlOn")->hasAttribute ("value"));
        const auto* sync = xml->getChildByAttribute ("id", "isDelaySyncOn");
        EXPECT_TRUE (! sync->hasAttribute ("value") || sync->getDoubleAttribute ("value") == 1.0);

        EXPECT_EQ (values.at ("ch1orCh2"), expected.channel == 1 ? 0.0f : 1.0f);
        EXPECT_NEAR (values.at (expected.channel == 1 ? "gain_1" : "gain_2"), expected.gain, 1.0e-6f);

        for (const auto& id : alwaysOn)
            EXPECT_EQ (values.at (id), 1.0f) << id;

        for (const auto& id : effectSwitches)
            EXPECT_EQ (values.at (id), expected.furtherSwitchesOn.count (id) > 0 ? 1.0f : 0.0f) << id;
    }
}

//==============================================================================
namespace
{
/** Mean power of the impulse response's spectrum between lo and hi Hz, in dB. */
double bandLevelDb (const juce::AudioBuffer<float>& ir, double lo, double hi)
{
    // Sixteen frequencies evenly spaced on a log scale, each at the middle of its step, (k + 0.5)
    // / points. For 100–200 Hz the first is 100·2^(1/32), about 102.2 Hz.
    constexpr int points = 16;
    double sum = 0.0;

    for (int k = 0; k < points; ++k)
    {
        const double frequency = lo * std::pow (hi / lo, (k + 0.5) / points);
        // Angular step per sample, taking the response's rate as 48 kHz, which the test checks.
        const double w = juce::MathConstants<double>::twoPi * frequency / 48000.0;
        double re = 0.0, im = 0.0;

        // One DFT bin at that frequency, summed over the whole response.
        for (int n = 0; n < ir.getNumSamples(); ++n)
        {
            re += ir.getSample (0, n) * std::cos (w * n);
            im -= ir.getSample (0, n) * std::sin (w * n);
        }

        sum += re * re + im * im;
    }

    // Mean power in dB; 1e-30 keeps log10 away from zero for a silent band.
    return 10.0 * std::log10 (sum / points + 1.0e-30);
}

const juce::StringArray impulseResponses { "CHP_AmericanModern_wav", "CHP_AmericanClassic_wav", "CHP_BritClassic_wav",
                                           "CHP_TweedClassic_wav", "CHP_VocsClassic_wav" };
} // namespace

TEST (FactoryContent, ImpulseResponsesAreShortMono24BitCabinetResponses)
{
    juce::WavAudioFormat wav;
    std::vector<std::vector<double>> curves;
    // Index 6 (1600–3200 Hz) serves as the presence reference, index 9 as the top band, and
    // indices 0 and 2 as the low end.
    const double bands[][2] { { 30, 60 }, { 60, 100 }, { 100, 200 }, { 200, 400 }, { 400, 800 }, { 800, 1600 },
                              { 1600, 3200 }, { 3200, 5000 }, { 5000, 7000 }, { 8000, 12000 } };

    for (const auto& identifier : impulseResponses)
    {
        SCOPED_TRACE (identifier);
        const auto bytes = resource (identifier);
        const auto* raw = static_cast<const char*> (bytes.getData());
        // Only one response may have a JUNK chunk at byte 12, right after the RIFF header and WAVE
        // id.
        EXPECT_EQ (juce::String (raw + 12, 4) == "JUNK", identifier == "CHP_AmericanModern_wav");
        if (identifier == "CHP_AmericanModern_wav")
        {
            // Its size field plus the chunk's own 8-byte header must give 28.
            EXPECT_EQ (juce::ByteOrder::littleEndianInt (raw + 16) + 8, 28u);
        }

        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_GE (reader->lengthInSamples, 9596);
        EXPECT_LE (reader->lengthInSamples, 9619);

        juce::AudioBuffer<float> ir (1, (int) reader->lengthInSamples);
        // Reads only the first channel into the mono buffer.
        ASSERT_TRUE (reader->read (&ir, 0, ir.getNumSamples(), 0, true, false));
        EXPECT_NE (ir.getSample (0, 0), 0.0f) << "no leading silence";
        // 96 samples at 48 kHz is 2 ms.
        EXPECT_GT (ir.getMagnitude (0, 0, 96), 0.5f) << "the peak comes within the first 2 ms";

        std::vector<double> curve;
        for (const auto& band : bands)
            curve.push_back (bandLevelDb (ir, band[0], band[1]));
        const double presence = curve[6];

        EXPECT_LT (curve[9], presence - 20.0) << "rolls off above 5 kHz";
        EXPECT_LT (curve[0], curve[2] - 6.0) << "the cabinet shapes the low end below 80 Hz";
        curves.push_back (curve);
    }

    // Each cabinet sounds different: their band curves, aligned at their mean, differ
    // by at least 3 dB RMS pair by pair.
    for (size_t a = 0; a < curves.size(); ++a)
        for (size_t b = a + 1; b < curves.size(); ++b)
        {
            // Subtracting the mean difference removes overall loudness, so only the curves' shapes
            // are compared; the RMS of what remains must exceed 3 dB.
            std::vector<double> diff;
            for (size_t k = 0; k < curves[a].size(); ++k)
                diff.push_back (curves[a][k] - curves[b][k]);
            const double mean = std::accumulate (diff.begin(), diff.end(), 0.0) / (double) diff.size();
            double squares = 0.0;
            for (auto d : diff)
                squares += (d - mean) * (d - mean);
            EXPECT_GT (std::sqrt (squares / (double) diff.size()), 3.0) << impulseResponses[(int) a] << " vs " << impulseResponses[(int) b];
        }
}

//==============================================================================
TEST (FactoryContent, StageModeDocumentIsTheDefaultInTheFrameworksJsonForm)
{
    const juce::String text (BinaryData::StageMode_json, (size_t) BinaryData::StageMode_jsonSize);
    // No trailing newline, and every line end is CRLF.
    EXPECT_FALSE (text.endsWith ("\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    const auto document = juce::JSON::parse (text);
    // Parsing and writing back must reproduce the text, so the file is exactly what
    // juce::JSON::toString writes.
    EXPECT_EQ (juce::JSON::toString (document), text);

    auto* midi = document["MIDI"].getDynamicObject();
    auto* osc = document["OSC"].getDynamicObject();
    auto* scenes = document["scenes"].getDynamicObject();
    ASSERT_TRUE (midi != nullptr && osc != nullptr && scenes != nullptr);

    const juce::StringArray actions { "next_scene", "prev_scene", "slot_1", "slot_2", "slot_3", "slot_4", "slot_5",
                                      "slot_6", "next_slot", "prev_slot", "tuner", "compressor", "overdrive", "amp_ch",
                                      "delay", "reverb", "chorus", "phaser", "dyn_control", "tap_tempo" };
    // One MIDI entry per action, in this order.
    ASSERT_EQ (midi->getProperties().size(), actions.size());

    for (int i = 0; i < actions.size(); ++i)
    {
        EXPECT_EQ (midi->getProperties().getName (i).toString(), actions[i]);
        // Each action maps to a program change numbered from 1, except tap_tempo at index 19,
        // which uses a control change.
        EXPECT_EQ (midi->getProperties().getValueAt (i).toString(), i == 19 ? juce::String ("CC ON 64") : "PC " + juce::String (i + 1));
        // OSC addresses are the action names behind a slash, read by the same index as the MIDI
        // entries.
        EXPECT_EQ (osc->getProperties().getValueAt (i).toString(), "/" + actions[i]);
    }

    ASSERT_EQ (scenes->getProperties().size(), 64);
    const juce::StringArray firstScene { "Funky_Clean", "Dynamic_Overdrive", "Jazz_Clean", "Hard_Rock_Rhythm",
                                         "Hard_Rock_Lead", "Modern_Metal" };

    for (int n = 1; n <= 64; ++n)
    {
        const auto scene = document["scenes"][juce::Identifier ("scene_" + juce::String (n))];
        // 13 properties per scene: the name, plus a name and a preset for each of the six slots.
        ASSERT_EQ (scene.getDynamicObject()->getProperties().size(), 13);
        EXPECT_EQ (scene["name"].toString(), "SCENE " + juce::String (n));

        for (int slot = 1; slot <= 6; ++slot)
        {
            const juce::String prefix = "slot_" + juce::String (slot);
            EXPECT_EQ (scene[juce::Identifier (prefix + "_name")].toString(), "SLOT " + juce::String (slot));
            // Only scene 1 has presets in its slots; every other scene leaves them empty.
            EXPECT_EQ (scene[juce::Identifier (prefix + "_preset")].toString(), n == 1 ? firstScene[slot - 1] : juce::String());
        }
    }
}
