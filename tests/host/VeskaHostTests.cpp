// Loads the built VESKA.vst3 through JUCE's VST3 hosting and checks it as a host sees it.

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include "support/AllocationCounter.h"
#include "support/HostSideListener.h"
#include "support/MessagePump.h"
#include "support/TestPlayHead.h"

#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, VESKA_VST3_PATH);
    if (descriptions.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

void setPlain (juce::AudioPluginInstance& plugin, const juce::String& name, float minimum, float maximum, float value)
{
    auto* parameter = findParameter (plugin, name);
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost ((value - minimum) / (maximum - minimum));
}

/** The host keeps the plug-in's own block, base64-encoded, in its "IComponent" element; the
    VST3 wrapper appends its private data behind our block. */
std::unique_ptr<juce::XmlElement> pluginDocumentOf (const juce::MemoryBlock& hostState)
{
    auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock block;
    if (component == nullptr || ! block.fromBase64Encoding (component->getAllSubText()))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

/** The host state with the plug-in's document replaced. */
juce::MemoryBlock withPluginDocument (const juce::MemoryBlock& hostState, const juce::XmlElement& document)
{
    auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = wrapper->getChildByName ("IComponent");
    juce::MemoryBlock old;
    old.fromBase64Encoding (component->getAllSubText());
    const auto ourSize = 9 + (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (old.getData()) + 4);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (document, block);
    if (old.getSize() > ourSize)
        block.append (static_cast<const char*> (old.getData()) + ourSize, old.getSize() - ourSize);

    component->deleteAllChildElements();
    component->addTextElement (block.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*wrapper, result);
    return result;
}

/** Talks to a loaded plug-in through its VST3 interfaces directly, so a test can make the
    calls a host other than JUCE makes, in its order and with its channel counts. */
class DirectVst3Calls final
{
public:
    explicit DirectVst3Calls (juce::AudioPluginInstance& plugin)
        : component (static_cast<Steinberg::Vst::IComponent*> (plugin.getPlatformSpecificData()))
    {
        if (component != nullptr)
            component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
    }

    ~DirectVst3Calls()
    {
        if (processor != nullptr)
            processor->release();
    }

    bool isValid() const { return processor != nullptr; }

    void setUp (double rate = sampleRate, int maximumBlockSize = blockSize)
    {
        Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, maximumBlockSize, rate };
        processor->setupProcessing (setup);
    }

    /** Returns the plug-in's answer; a host may go on after a refusal. */
    bool arrange (Steinberg::Vst::SpeakerArrangement input, Steinberg::Vst::SpeakerArrangement output)
    {
        const auto result = processor->setBusArrangements (&input, 1, &output, 1) == Steinberg::kResultTrue;
        component->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 0, true);
        component->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
        return result;
    }

    /** The arrangement of the plug-in's main input or output bus now. */
    Steinberg::Vst::SpeakerArrangement arrangement (Steinberg::Vst::BusDirection direction)
    {
        Steinberg::Vst::SpeakerArrangement result = Steinberg::Vst::SpeakerArr::kEmpty;
        processor->getBusArrangement (direction, 0, result);
        return result;
    }

    void activate (bool shouldBeActive)
    {
        if (! shouldBeActive)
            processor->setProcessing (false);
        component->setActive (shouldBeActive);
        if (shouldBeActive)
            processor->setProcessing (true);
    }

    /** One block of the buffers' two input and two output channels, whatever the
        arrangement says, with the host's transport when one is given. */
    void process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                  Steinberg::Vst::ProcessContext* context = nullptr)
    {
        float* inputs[] = { input.getWritePointer (0), input.getWritePointer (1) };
        float* outputs[] = { output.getWritePointer (0), output.getWritePointer (1) };
        Steinberg::Vst::AudioBusBuffers in, out;
        in.numChannels = 2;
        in.channelBuffers32 = inputs;
        out.numChannels = 2;
        out.channelBuffers32 = outputs;

        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = output.getNumSamples();
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.processContext = context;
        processor->process (data);
    }

private:
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
};

/** A plucked low E, struck again every quarter second: decaying harmonics, peak about 0.4. */
float guitarSample (int index)
{
    const auto time = (double) (index % (int) (sampleRate / 4)) / sampleRate;
    double sum = 0.0;
    for (int harmonic = 1; harmonic <= 6; ++harmonic)
        sum += std::sin (juce::MathConstants<double>::twoPi * 82.41 * harmonic * time) / harmonic;
    return (float) (0.25 * sum * std::exp (-6.0 * time));
}

/** Every switch off (in reverse, so each spill-over switch is off before its effect and no
    tail starts). */
void switchEverythingOff (juce::AudioPluginInstance& plugin)
{
    for (int i = 85; --i >= 0;)
        if (plugin.getParameters()[i]->getName (100).startsWith ("Is"))
            plugin.getParameters()[i]->setValueNotifyingHost (0.0f);
}

const juce::StringArray expectedNames {
    "InputGaindB", "OutputGaindB", "FxVisible", "IsTunerMuted", "TunerPitch", "IsDynControlOn", "DynBal", "DynSmooth",
    "IsDynOn_0", "DynRhytmVal_0", "DynLeadVal_0", "IsDynOn_1", "DynRhytmVal_1", "DynLeadVal_1", "IsDynOn_2", "DynRhytmVal_2",
    "DynLeadVal_2", "IsDynOn_3", "DynRhytmVal_3", "DynLeadVal_3", "IsDynOn_4", "DynRhytmVal_4", "DynLeadVal_4", "IsDynOn_5",
    "DynRhytmVal_5", "DynLeadVal_5", "IsDynOn_6", "DynRhytmVal_6", "DynLeadVal_6", "IsDynOn_7", "DynRhytmVal_7", "DynLeadVal_7",
    "IsDynOn_8", "DynRhytmVal_8", "DynLeadVal_8", "IsDynOn_9", "DynRhytmVal_9", "DynLeadVal_9", "IsLowCutOn", "LowCutFreq",
    "IsHighCutOn", "HighCutFreq", "IsGateOn", "GateThreshold", "IsCompOn", "CompCompression", "IsOverdriveOn", "OdDrive",
    "OdTone", "OdLevel", "IsAmpOn", "Ch1orCh2", "Gain_1", "Volume_1", "Treble_1", "Middle_1", "Bass_1", "Gain_2", "Volume_2",
    "Treble_2", "Middle_2", "Bass_2", "IsCabOn", "IsChorusOn", "IsChorusMonoStereo", "ChorusLevel", "ChorusRate", "ChorusDepth",
    "IsPhaserOn", "IsPhaserMonoStereo", "PhaserLevel", "PhaserRate", "PhaserDepth", "IsDelayOn", "IsDelaySyncOn",
    "IsDelayDigitalAnalog", "IsDelayMonoStereo", "IsDelaySpillOverOn", "DelayLevel", "DelayFeedback", "DelayTimeDivision",
    "DelayBpm", "IsReverbOn", "IsReverbSpillOverOn", "ReverbLevel",
};
} // namespace

TEST (VeskaHost, publishesItsParametersInOrder)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "VESKA");

    // The VST3 wrapper appends its own bypass and program-change parameters after ours.
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (expectedNames.size(), 85);
    ASSERT_GE (parameters.size(), 85);
    for (int i = 0; i < 85; ++i)
        EXPECT_EQ (parameters[i]->getName (100), expectedNames[i]) << "position " << i + 1;
}

TEST (VeskaHost, publishesTwentyOneNamedPrograms)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 21);

    const juce::StringArray names { "Default", "Next Scene", "Prev Scene", "Slot 1", "Slot 2", "Slot 3", "Slot 4",
                                    "Slot 5", "Slot 6", "Next Slot", "Prev Slot", "Tuner", "Compressor", "Overdrive",
                                    "Amp Ch", "Delay", "Reverb", "Chorus", "Phaser", "Dyn Control", "Tap Tempo" };
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ (plugin->getProgramName (i), names[i]);
}

TEST (VeskaHost, acceptsOnlyStereoInAndOut)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    struct Case { juce::AudioChannelSet in, out; bool accepted; };
    for (const auto& c : { Case { mono, stereo, false }, Case { stereo, stereo, true }, Case { mono, mono, false },
                           Case { stereo, juce::AudioChannelSet::createLCR(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // As a host asks through VST3 itself: two channels that are not left and right are
    // refused on either side, and the buses stay stereo.
    DirectVst3Calls host (*plugin);
    ASSERT_TRUE (host.isValid());
    namespace Arr = Steinberg::Vst::SpeakerArr;
    struct Arrangement { Steinberg::Vst::SpeakerArrangement in, out; bool accepted; const char* name; };
    for (const auto& c : { Arrangement { Arr::kStereo, Arr::kStereo, true, "L R -> L R" },
                           Arrangement { Arr::kStereoSurround, Arr::kStereo, false, "Ls Rs -> L R" },
                           Arrangement { Arr::kStereoCenter, Arr::kStereo, false, "Lc Rc -> L R" },
                           Arrangement { Arr::kStereoSide, Arr::kStereo, false, "Sl Sr -> L R" },
                           Arrangement { Arr::kStereo, Arr::kStereoSurround, false, "L R -> Ls Rs" },
                           Arrangement { Arr::kStereo, Arr::kStereoCenter, false, "L R -> Lc Rc" },
                           Arrangement { Arr::kStereo, Arr::kStereoSide, false, "L R -> Sl Sr" },
                           Arrangement { Arr::kStereo, Arr::kStereoCLfe, false, "L R -> C LFE" } })
    {
        EXPECT_EQ (host.arrange (c.in, c.out), c.accepted) << c.name;
        EXPECT_EQ (host.arrangement (Steinberg::Vst::kInput), Arr::kStereo) << c.name;
        EXPECT_EQ (host.arrangement (Steinberg::Vst::kOutput), Arr::kStereo) << c.name;
    }
}

TEST (VeskaHost, withEveryStageOffOutputIsLeftInputTimesBothGains)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // The default preset loaded at construction switches effects on. (Hosted VST3 parameters
    // do not say they are switches; ours are named "Is…".)
    switchEverythingOff (*plugin);
    setPlain (*plugin, "InputGaindB", -20.0f, 20.0f, 6.0f);
    setPlain (*plugin, "OutputGaindB", -20.0f, 20.0f, -3.0f);

    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const float gain = std::pow (10.0f, 0.05f * 6.0f) * std::pow (10.0f, 0.05f * -3.0f);

    // The noise gate runs even when switched off and starts closed: half a second opens it.
    const int openingBlocks = (int) (0.5 * sampleRate) / blockSize + 1;
    for (int block = 0; block < openingBlocks + 4; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, 0.3f * std::sin (0.05f * (float) (i + block * blockSize)));
            buffer.setSample (1, i, 0.7f);
        }
        juce::AudioBuffer<float> input (buffer);
        plugin->processBlock (buffer, midi);
        if (block < openingBlocks)
            continue;

        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_NEAR (buffer.getSample (0, i), input.getSample (0, i) * gain, 1.0e-4f) << "sample " << i;
            ASSERT_NEAR (buffer.getSample (1, i), input.getSample (0, i) * gain, 1.0e-4f) << "sample " << i;
        }
    }
    plugin->releaseResources();
}

TEST (VeskaHost, stateRestoresIntoAFreshInstance)
{
    auto first = loadPlugin();
    ASSERT_NE (first, nullptr);

    setPlain (*first, "InputGaindB", -20.0f, 20.0f, 7.5f);
    setPlain (*first, "Gain_2", 0.0f, 1.0f, 0.83f);
    setPlain (*first, "DelayBpm", 40.0f, 180.0f, 133.0f);
    findParameter (*first, "IsReverbOn")->setValueNotifyingHost (1.0f);
    findParameter (*first, "IsTunerMuted")->setValueNotifyingHost (0.0f);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = loadPlugin();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < 85; ++i)
        EXPECT_NEAR (second->getParameters()[i]->getValue(), first->getParameters()[i]->getValue(), 1.0e-6f)
            << expectedNames[i];
}

TEST (VeskaHost, midiProgramChangesControllersAndHostProgramsReachTheirActions)
{
    // The plug-in reads its MIDI assignments from the stage-mode file of the (private) home
    // folder: the delay on program change 15, the reverb on controller 20, the chorus on
    // note-on 60.
    const auto stageModeFile = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                   .getChildFile ("VESKA/Presets/StageMode.json");
    ASSERT_TRUE (stageModeFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (stageModeFile.replaceWithText (R"({"MIDI": {"delay": "PC 15", "reverb": "CC CTRL 20", "chorus": "CC ON 60",)"
                                                R"( "dyn_control": "PC 19"}, "OSC": {}, "scenes": {}})"));

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    test::pumpMessages (100);

    // Each action toggles its switch, whatever the default preset set it to.
    const auto isOn = [&] (const char* name) { return findParameter (*plugin, name)->getValue() > 0.5f; };
    const bool delayBefore = isOn ("IsDelayOn"), reverbBefore = isOn ("IsReverbOn"), chorusBefore = isOn ("IsChorusOn"),
               compressorBefore = isOn ("IsCompOn");

    midi.addEvent (juce::MidiMessage::programChange (3, 15), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 10);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 20);
    plugin->processBlock (buffer, midi);

    EXPECT_TRUE (test::pumpMessagesUntil ([&] {
        return isOn ("IsDelayOn") != delayBefore && isOn ("IsReverbOn") != reverbBefore && isOn ("IsChorusOn") != chorusBefore;
    })) << isOn ("IsDelayOn") << isOn ("IsReverbOn") << isOn ("IsChorusOn");

    // Host program 12 is remote action 11, the compressor switch.
    plugin->setCurrentProgram (12);
    for (int block = 0; block < 4; ++block)
    {
        midi.clear();
        plugin->processBlock (buffer, midi);
    }
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return isOn ("IsCompOn") != compressorBefore; }));
    plugin->releaseResources();
}

TEST (VeskaHost, impulseResponseActivePresetAndHeadphoneProfileSurviveTheHost)
{
    auto first = loadPlugin();
    ASSERT_NE (first, nullptr);

    // An impulse response and a preset of the user's own, in the plug-in's data folders.
    const auto dataFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VESKA");
    const auto irFile = dataFolder.getChildFile ("IRs").getChildFile ("HostTest.wav");
    const auto presetFile = dataFolder.getChildFile ("Presets").getChildFile ("User").getChildFile ("HostTest.xml");
    {
        irFile.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> impulse (1, 64);
        impulse.clear();
        impulse.setSample (0, 3, 0.5f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (irFile), sampleRate, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (impulse, 0, impulse.getNumSamples());
    }

    juce::MemoryBlock state;
    first->getStateInformation (state);
    presetFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (presetFile.replaceWithText ("preset"));

    // The host only ever sees the state: choose through it, as a saved session would.
    auto document = pluginDocumentOf (state);
    ASSERT_NE (document, nullptr);
    document->setAttribute ("cab_IRid", irFile.getFullPathName());
    document->setAttribute ("activePreset", presetFile.getFullPathName());
    document->setAttribute ("headphone_EQid", "HD650");
    state = withPluginDocument (state, *document);
    first->setStateInformation (state.getData(), (int) state.getSize());
    setPlain (*first, "Treble_1", 0.0f, 1.0f, 0.37f);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto second = loadPlugin();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    const auto result = pluginDocumentOf (restored);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->getStringAttribute ("cab_IRid"), irFile.getFullPathName());
    EXPECT_EQ (result->getStringAttribute ("activePreset"), presetFile.getFullPathName());
    EXPECT_EQ (result->getStringAttribute ("headphone_EQid"), "HD650");
    for (int i = 0; i < 85; ++i)
        EXPECT_NEAR (second->getParameters()[i]->getValue(), first->getParameters()[i]->getValue(), 1.0e-6f)
            << expectedNames[i] << ": the active preset is not loaded over the restored values";

    irFile.deleteFile();
    presetFile.deleteFile();
}

namespace
{
/** The "value" text of the PARAM element of id in a plug-in document, empty when none. */
juce::String storedValue (const juce::XmlElement& document, const juce::String& id)
{
    for (auto* param : document.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return param->getStringAttribute ("value");
    return {};
}

/** The root attributes and PARAM values (as numbers) in which a plug-in document differs
    from other; empty when none. */
juce::String differencesBetween (const juce::XmlElement& document, const juce::XmlElement& other)
{
    juce::StringArray lines;
    for (int i = 0; i < other.getNumAttributes(); ++i)
        if (document.getStringAttribute (other.getAttributeName (i)) != other.getAttributeValue (i))
            lines.add (other.getAttributeName (i) + ": " + document.getStringAttribute (other.getAttributeName (i)) + " / "
                       + other.getAttributeValue (i));
    for (auto* param : other.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        const auto value = storedValue (document, id);
        const auto expected = param->getStringAttribute ("value");
        if (value != expected && (value.isEmpty() || expected.isEmpty() || value.getDoubleValue() != expected.getDoubleValue()))
            lines.add (id + ": " + value + " / " + expected);
    }
    if (document.getNumChildElements() != other.getNumChildElements())
        lines.add ("elements: " + juce::String (document.getNumChildElements()) + " / " + juce::String (other.getNumChildElements()));
    return lines.joinIntoString ("; ");
}
} // namespace

TEST (VeskaHost, aStateRestoredAfterAProgramChangeIsTheStateSaved)
{
    // As pluginval's state test drives it: the host's program parameter set from the host's
    // test thread, then the saved state restored on its message thread. Neither is the
    // plug-in's message thread (no editor is shown), so the plug-in carries out the program
    // change later on its own: it must not undo the restore.
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto* program = findParameter (*plugin, "Program");
    ASSERT_NE (program, nullptr);
    const auto programValue = [] (int index) { return ((float) index + 0.5f) / 21.0f; };

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto savedDocument = pluginDocumentOf (saved);
    ASSERT_NE (savedDocument, nullptr);
    const auto savedCompressor = storedValue (*savedDocument, "isCompOn");
    ASSERT_TRUE (savedCompressor.isNotEmpty());

    // The tuner page, slots of scene 1 (each names a preset), a switch.
    for (const int index : { 11, 3, 8, 12 })
    {
        std::thread ([&] { program->setValue (programValue (index)); }).join();
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());

        // The compressor program behind them, from the host's own thread: once the plug-in
        // has carried it out, it has carried out (or dropped) everything before it.
        program->setValue (programValue (12));
        std::unique_ptr<juce::XmlElement> document;
        const bool compressorSwitched = test::pumpMessagesUntil ([&] {
            juce::MemoryBlock now;
            plugin->getStateInformation (now);
            document = pluginDocumentOf (now);
            return document != nullptr && storedValue (*document, "isCompOn").getDoubleValue() != savedCompressor.getDoubleValue();
        }, 10000);
        ASSERT_NE (document, nullptr);
        ASSERT_TRUE (compressorSwitched) << "program " << index << ": " << differencesBetween (*document, *savedDocument);

        for (auto* param : document->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "isCompOn")
                param->setAttribute ("value", savedCompressor);
        EXPECT_EQ (differencesBetween (*document, *savedDocument), juce::String()) << "program " << index;

        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    }
}

TEST (VeskaHost, aMonoTrackAsArdourDrivesItSoundsLikeAStereoTrack)
{
    // Ardour arranges stereo, deactivates, asks for a mono input, activates again and then
    // still passes two input channels, the guitar on the first.
    const auto render = [] (Steinberg::Vst::SpeakerArrangement secondInput)
    {
        std::vector<float> rendered;
        auto plugin = loadPlugin();
        EXPECT_NE (plugin, nullptr);
        if (plugin == nullptr)
            return rendered;

        DirectVst3Calls host (*plugin);
        EXPECT_TRUE (host.isValid());
        if (! host.isValid())
            return rendered;

        host.setUp();
        EXPECT_TRUE (host.arrange (Steinberg::Vst::SpeakerArr::kStereo, Steinberg::Vst::SpeakerArr::kStereo));
        host.activate (true);
        host.activate (false);
        host.arrange (secondInput, Steinberg::Vst::SpeakerArr::kStereo);
        host.activate (true);

        juce::AudioBuffer<float> input (2, blockSize), output (2, blockSize);
        const int numBlocks = (int) (0.75 * sampleRate) / blockSize;
        for (int block = 0; block < numBlocks; ++block)
        {
            input.clear();
            for (int i = 0; i < blockSize; ++i)
                input.setSample (0, i, guitarSample (block * blockSize + i));
            output.clear();
            host.process (input, output);
            for (int i = 0; i < blockSize; ++i)
            {
                rendered.push_back (output.getSample (0, i));
                rendered.push_back (output.getSample (1, i));
            }
        }
        host.activate (false);
        return rendered;
    };

    const auto stereo = render (Steinberg::Vst::SpeakerArr::kStereo);
    const auto mono = render (Steinberg::Vst::SpeakerArr::kMono);
    ASSERT_EQ (mono.size(), stereo.size());

    float stereoPeak = 0.0f, largestDifference = 0.0f;
    for (size_t i = 0; i < stereo.size(); ++i)
    {
        stereoPeak = std::max (stereoPeak, std::abs (stereo[i]));
        largestDifference = std::max (largestDifference, std::abs (mono[i] - stereo[i]));
    }
    EXPECT_GT (stereoPeak, 0.01f);
    EXPECT_LE (largestDifference, 1.0e-6f * stereoPeak) << "stereo peak " << stereoPeak;
}

TEST (VeskaHost, bypassedItPassesTheDryGuitarOfTheFirstInputToBothSides)
{
    // As Ardour switches it off in the mixer of a mono track: the plug-in's bypass parameter
    // on, the guitar on the first input only, the second left silent.
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    bypass->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, guitarSample (block * blockSize + i));
        plugin->processBlock (buffer, midi);

        // The first block may still play while the parameter change arrives.
        if (block == 0)
            continue;
        for (int i = 0; i < blockSize; ++i)
        {
            const auto dry = guitarSample (block * blockSize + i);
            ASSERT_EQ (buffer.getSample (0, i), dry) << "block " << block << ", sample " << i;
            ASSERT_EQ (buffer.getSample (1, i), dry) << "block " << block << ", sample " << i;
        }
    }
    plugin->releaseResources();
}

TEST (VeskaHost, underSyncTheEchoesFollowTheHostTempoWithoutAnEditor)
{
    // A quarter-note echo at level 1 without feedback, the tempo knob at 100: the output is
    // the input plus the input of one beat at the host's tempo ago.
    const auto echoDelay = [] (double hostBpm)
    {
        auto plugin = loadPlugin();
        EXPECT_NE (plugin, nullptr);
        if (plugin == nullptr)
            return 0;

        switchEverythingOff (*plugin);
        setPlain (*plugin, "DelayBpm", 40.0f, 180.0f, 100.0f);
        setPlain (*plugin, "DelayTimeDivision", 0.0f, 14.0f, 8.0f);
        setPlain (*plugin, "DelayLevel", 0.0f, 1.0f, 1.0f);
        setPlain (*plugin, "DelayFeedback", 0.0f, 1.0f, 0.0f);
        findParameter (*plugin, "IsDelaySyncOn")->setValueNotifyingHost (1.0f);
        findParameter (*plugin, "IsDelayOn")->setValueNotifyingHost (1.0f);

        // The host's transport as it tells the plug-in: a tempo, stopped.
        test::TestPlayHead playHead;
        playHead.position.setBpm (hostBpm);
        playHead.position.setTimeInSamples (0);
        plugin->setPlayHead (&playHead);
        plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);

        juce::Random random (5);
        const int length = (int) (1.75 * sampleRate) / blockSize * blockSize;
        std::vector<float> input ((size_t) length), output ((size_t) length);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                input[(size_t) (start + i)] = 0.5f * random.nextFloat() - 0.25f;
                buffer.setSample (0, i, input[(size_t) (start + i)]);
                buffer.setSample (1, i, 0.0f);
            }
            plugin->processBlock (buffer, midi);
            std::copy_n (buffer.getReadPointer (0), blockSize, output.begin() + start);
        }
        plugin->releaseResources();
        plugin->setPlayHead (nullptr);

        int delay = 0;
        double leastError = std::numeric_limits<double>::max();
        for (int lag = 1000; lag < (int) sampleRate + 1000; ++lag)
        {
            double error = 0.0;
            for (int i = length - 64; i < length; ++i)
                error += juce::square (output[(size_t) i] - input[(size_t) i] - input[(size_t) (i - lag)]);
            if (error < leastError)
            {
                leastError = error;
                delay = lag;
            }
        }
        EXPECT_LT (leastError, 1.0e-6) << hostBpm << " BPM";
        return delay;
    };

    const auto atSixty = echoDelay (60.0);
    const auto atHundredTwenty = echoDelay (120.0);
    EXPECT_EQ (atSixty, (int) sampleRate);
    EXPECT_EQ (atHundredTwenty, (int) sampleRate / 2);
}

TEST (VeskaHost, openingTheEditorUnderSyncChangesNoParameter)
{
    // The Default preset: delay at 100 BPM with sync on; the host at 120.
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    test::TestPlayHead playHead;
    playHead.position.setBpm (120.0);
    playHead.position.setTimeInSamples (0);
    plugin->setPlayHead (&playHead);
    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    buffer.clear();
    plugin->processBlock (buffer, midi);

    test::HostSideListener host;
    plugin->addListener (&host);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);

        // Past the editor's first timer ticks, with audio running.
        const auto end = juce::Time::getMillisecondCounter() + 2500;
        while (juce::Time::getMillisecondCounter() < end)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            test::pumpMessages (10);
        }
    }
    test::pumpMessages (100);
    plugin->removeListener (&host);
    plugin->releaseResources();
    plugin->setPlayHead (nullptr);

    EXPECT_TRUE (host.changed.isEmpty()) << "the host heard of " << expectedNames[host.changed.getFirst()];
    EXPECT_NEAR (findParameter (*plugin, "DelayBpm")->getValue() * 140.0f + 40.0f, 100.0f, 1.0e-3f);
}

// Every heap allocation of the thread that calls process counts, the plug-in's and the
// framework wrapper's, at each rate and block size a host may set up.
TEST (VeskaHost, processAllocatesNothingButTheWrappersChannelMapWithEveryStageOn)
{
    // JUCE 7.0.5's VST3 wrapper copies the input bus's channel map, which holds a std::vector,
    // at each process call (ClientBufferMapperData::setUpInputChannels in juce_VST3Common.h)
    // before it calls processBlock: one allocation a block that the plug-in cannot avoid.
    constexpr long wrapperAllocationsPerBlock = 1;

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // Every stage on, the tuner page shown (so the tuner runs) but not muting.
    for (int i = 0; i < 85; ++i)
    {
        auto* parameter = plugin->getParameters()[i];
        const auto name = parameter->getName (100);
        const bool off = name == "IsTunerMuted";
        if (name.startsWith ("Is"))
            parameter->setValueNotifyingHost (off ? 0.0f : 1.0f);
    }
    setPlain (*plugin, "FxVisible", 0.0f, 3.0f, 0.0f);

    DirectVst3Calls host (*plugin);
    ASSERT_TRUE (host.isValid());

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int size : { 64, 256, 1024 })
        {
            host.setUp (rate, size);
            host.arrange (Steinberg::Vst::SpeakerArr::kStereo, Steinberg::Vst::SpeakerArr::kStereo);
            host.activate (true);

            juce::AudioBuffer<float> input (2, size), output (2, size);
            Steinberg::Vst::ProcessContext context {};
            context.sampleRate = rate;
            context.tempo = 100.0;

            const int numBlocks = std::max (40, (int) (0.5 * rate) / size);
            long allocations = 0;
            std::string stacks;
            {
                test::AllocationCounter counter;
                for (int block = 0; block < numBlocks; ++block)
                {
                    for (int i = 0; i < size; ++i)
                    {
                        input.setSample (0, i, guitarSample (block * size + i));
                        input.setSample (1, i, 0.0f);
                    }
                    // The transport stops and starts again now and then.
                    context.state = Steinberg::Vst::ProcessContext::kTempoValid
                                    | (block % 50 != 0 ? Steinberg::Vst::ProcessContext::kPlaying : 0u);
                    context.projectTimeSamples = (Steinberg::Vst::TSamples) block * size;
                    host.process (input, output, &context);
                }
                allocations = counter.count();
                if (allocations != numBlocks * wrapperAllocationsPerBlock)
                    stacks = counter.firstCallStacks();
            }
            host.activate (false);
            EXPECT_EQ (allocations, numBlocks * wrapperAllocationsPerBlock) << rate << " Hz, blocks of " << size << "\n"
                                                                            << stacks;
        }
    }
}
