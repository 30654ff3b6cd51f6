#include "support/FileSizeLimit.h"
#include "support/JsonTrees.h"
#include "support/MessagePump.h"
#include "support/MidiInput.h"
#include "support/OpenEditor.h"
#include "support/NoDescriptorsLeft.h"
#include "support/FifoGuard.h"
#include "support/ProcessorFixture.h"
#include "support/StageModeFiles.h"
#include "disk/FolderLock.h"
#include "disk/JsonWriter.h"
#include "processor/StageModeController.h"
#include "processor/StageModeDocument.h"

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
struct CountingListener final : QoPluginAudioProcessor::StageModeListener
{
    void stageModeChanged() override { ++calls; }
    int calls = 0;
};

/** Counts the host gestures and their parameter indices. */
struct GestureListener final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.add (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.add (index); }
    juce::Array<int> begun, ended;
};

float rawValue (QoPluginAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

juce::String withMidiText (juce::String text, const char* entry, const char* replacement)
{
    return text.replace (entry, replacement);
}

/** The shipped document with one more root property "x" of the given JSON text. */
juce::String shippedWithExtra (const juce::String& valueText)
{
    return test::defaultStageModeText().upToLastOccurrenceOf ("}", false, false).trimEnd() + ",\r\n  \"x\": " + valueText + "\r\n}";
}

juce::String storedSceneText (int scene, const juce::String& key)
{
    return StageModeDocument::getSceneText (StageModeDocument::read (test::stageModeFile()), scene, key);
}

juce::String storedEntryText (const char* objectName, const char* actionId)
{
    return StageModeDocument::getEntryText (StageModeDocument::read (test::stageModeFile()), objectName, actionId);
}

/** Sets how long an edit waits for another process's lock while alive. */
struct ScopedFileLockTimeout
{
    explicit ScopedFileLockTimeout (int ms) { StageModeController::fileLockTimeoutMs = ms; }
    ~ScopedFileLockTimeout() { StageModeController::fileLockTimeoutMs = previous; }
    const int previous = StageModeController::fileLockTimeoutMs;
};

/** Sets how often a failed write is tried again while alive. */
struct ScopedRetryInterval
{
    explicit ScopedRetryInterval (int ms) { StageModeController::retryIntervalMs = ms; }
    ~ScopedRetryInterval() { StageModeController::retryIntervalMs = previous; }
    const int previous = StageModeController::retryIntervalMs;
};

/** Moves the stage-mode file into a folder beside the data folder, as a synced folder
    holds it, and puts a symbolic link to it in its place. Answers where the file now is. */
juce::File keepStageModeFileInASyncedFolder()
{
    const auto synced = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Synced");
    synced.deleteRecursively();
    synced.createDirectory();

    const auto target = synced.getChildFile ("StageMode.json");
    test::stageModeFile().moveFileTo (target);
    target.createSymbolicLink (test::stageModeFile(), true);
    return target;
}

class RemoteActions : public testing::Test
{
protected:
    void SetUp() override { test::freshDataFolder (test::defaultStageModeText()); }

    juce::File factoryPreset (const char* name) const
    {
        return test::presetFolder().getChildFile ("Factory").getChildFile (name);
    }
};
} // namespace

TEST_F (RemoteActions, scenesWrapAroundAndClearTheSlot)
{
    QoPluginAudioProcessor processor;
    CountingListener listener;
    processor.addStageModeListener (&listener);
    processor.addStageModeListener (&listener);   // added once only

    processor.currentSceneIndex = 63;
    processor.currentSlotIndex = 2;
    processor.performRemoteAction (0);
    EXPECT_EQ (processor.currentSceneIndex, 0);
    EXPECT_EQ (processor.currentSlotIndex, -1);

    processor.performRemoteAction (1);
    EXPECT_EQ (processor.currentSceneIndex, 63);
    EXPECT_EQ (listener.calls, 2);
    EXPECT_TRUE (processor.activePresetFile == processor.getDefaultPresetFile()
                 || processor.activePresetFile == juce::File());   // a scene change loads nothing

    processor.removeStageModeListener (&listener);
    processor.performRemoteAction (0);
    EXPECT_EQ (listener.calls, 2);
}

TEST_F (RemoteActions, slotStepsCrossSceneBoundaries)
{
    QoPluginAudioProcessor processor;
    CountingListener listener;
    processor.addStageModeListener (&listener);

    processor.performRemoteAction (8);            // no slot chosen: nothing
    processor.performRemoteAction (9);
    EXPECT_EQ (processor.currentSlotIndex, -1);
    EXPECT_EQ (listener.calls, 0);

    processor.currentSceneIndex = 2;
    processor.currentSlotIndex = 5;
    processor.performRemoteAction (8);
    EXPECT_EQ (processor.currentSceneIndex, 3);
    EXPECT_EQ (processor.currentSlotIndex, 0);

    processor.currentSceneIndex = 0;
    processor.currentSlotIndex = 0;
    processor.performRemoteAction (9);
    EXPECT_EQ (processor.currentSceneIndex, 63);
    EXPECT_EQ (processor.currentSlotIndex, 5);

    processor.currentSlotIndex = 3;
    processor.performRemoteAction (9);
    EXPECT_EQ (processor.currentSlotIndex, 2);
    processor.performRemoteAction (8);
    EXPECT_EQ (processor.currentSlotIndex, 3);
    processor.removeStageModeListener (&listener);
}

TEST_F (RemoteActions, slotsLoadTheirPresetFactoryBeforeUser)
{
    QoPluginAudioProcessor processor;

    // A user preset of the same name does not hide the factory one.
    factoryPreset ("Funky_Clean.xml").copyFileTo (test::presetFolder().getChildFile ("User/Funky_Clean.xml"));
    factoryPreset ("Jazz_Clean.xml").copyFileTo (test::presetFolder().getChildFile ("User/Only_Mine.XML"));
    CountingListener listener;
    processor.addStageModeListener (&listener);

    processor.performRemoteAction (2);
    EXPECT_EQ (processor.currentSlotIndex, 0);
    EXPECT_EQ (processor.activePresetFile, factoryPreset ("Funky_Clean.xml"));

    processor.performRemoteAction (7);
    EXPECT_EQ (processor.activePresetFile, factoryPreset ("Modern_Metal.xml"));

    processor.setSlotPreset ("Only_Mine", 1);
    processor.performRemoteAction (3);
    EXPECT_EQ (processor.activePresetFile, test::presetFolder().getChildFile ("User/Only_Mine.XML"));

    processor.setSlotPreset ("Default", 2);
    processor.performRemoteAction (4);
    EXPECT_EQ (processor.activePresetFile, processor.getDefaultPresetFile());

    processor.setSlotPreset ("funky_clean", 3);   // names match exactly, with letter case
    processor.performRemoteAction (5);
    EXPECT_EQ (processor.currentSlotIndex, 3);
    EXPECT_EQ (processor.activePresetFile, processor.getDefaultPresetFile());

    processor.nextScene();                        // scene 2 has no presets: the slot changes, nothing loads
    processor.performRemoteAction (2);
    EXPECT_EQ (processor.currentSlotIndex, 0);
    EXPECT_EQ (processor.activePresetFile, processor.getDefaultPresetFile());

    processor.selectSlot (-1);
    EXPECT_EQ (processor.currentSlotIndex, -1);
    EXPECT_EQ (listener.calls, 8);
    processor.removeStageModeListener (&listener);
}

TEST_F (RemoteActions, effectActionsToggleTheirParameterInOneGesture)
{
    QoPluginAudioProcessor processor;
    GestureListener gestures;
    static_cast<juce::AudioProcessor&> (processor).addListener (&gestures);

    const std::pair<int, const char*> cases[] {
        { 11, "isCompOn" }, { 12, "isOverdriveOn" }, { 13, "ch1orCh2" }, { 14, "isDelayOn" }, { 15, "isReverbOn" },
        { 16, "isChorusOn" }, { 17, "isPhaserOn" }, { 18, "isDynControlOn" },
    };
    for (const auto& [action, id] : cases)
    {
        const float before = rawValue (processor, id);
        processor.performRemoteAction (action);
        EXPECT_EQ (rawValue (processor, id), before == 0.0f ? 1.0f : 0.0f) << id;
        processor.performRemoteAction (action);
        EXPECT_EQ (rawValue (processor, id), before) << id;
    }
    EXPECT_EQ (gestures.begun.size(), 16);
    EXPECT_EQ (gestures.begun, gestures.ended);

    processor.performRemoteAction (-1);
    processor.performRemoteAction (20);
    EXPECT_EQ (gestures.begun.size(), 16);
    static_cast<juce::AudioProcessor&> (processor).removeListener (&gestures);
}

TEST_F (RemoteActions, tunerActionSwitchesBetweenTunerAndHomePage)
{
    QoPluginAudioProcessor processor;
    test::setParameter (processor, "fxVisible", 2.0f);
    processor.currentPage = 2;

    processor.performRemoteAction (10);
    EXPECT_EQ (processor.currentPage, 0);
    EXPECT_EQ (rawValue (processor, "fxVisible"), 0.0f);

    processor.performRemoteAction (10);
    EXPECT_EQ (processor.currentPage, 1);
    EXPECT_NEAR (rawValue (processor, "fxVisible"), 1.0f, 1.0e-6f);
}

TEST_F (RemoteActions, tapTempoSetsTheDelayTempoFromTheLastTaps)
{
    QoPluginAudioProcessor processor;
    auto& delay = processor.delay;
    const auto tapAfter = [&] (double previousGap, double lastGap)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        delay.lastTapTime = now - lastGap;
        delay.previousTapTime = delay.lastTapTime - previousGap;
        processor.performRemoteAction (19);
        return rawValue (processor, "delayBpm");
    };

    EXPECT_NEAR (tapAfter (500.0, 500.0), 120.0f, 0.5f);     // third tap of three 500 ms apart
    EXPECT_NEAR (tapAfter (5000.0, 600.0), 100.0f, 0.5f);    // the earlier gap is too different to average
    EXPECT_NEAR (tapAfter (500.0, 545.0), 115.05f, 0.5f);    // within 10 BPM: the mean of 120 and 110.1
    EXPECT_EQ (tapAfter (300.0, 300.0), 180.0f);             // 200 BPM is capped
    EXPECT_EQ (tapAfter (2000.0, 2000.0), 180.0f);           // taps 2 s apart change nothing
    EXPECT_GT (delay.lastTapTime, delay.previousTapTime);    // ... but restart the measurement
}

TEST_F (RemoteActions, hostProgramsRunOnTheCallersThreadExceptTheAudioThreads)
{
    test::PreparedProcessor prepared;
    auto& processor = prepared.processor;
    test::switchEverythingOff (processor);
    processor.setCurrentProgram (15);
    EXPECT_EQ (rawValue (processor, "isDelayOn"), 1.0f);

    for (const int program : { 0, 21, 25, -1 })
        processor.setCurrentProgram (program);
    EXPECT_EQ (rawValue (processor, "isDelayOn"), 1.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // The host's interface thread (not the message thread in a plug-in on Linux until an
    // editor is shown): at once, in the host's order.
    std::thread host ([&] { processor.setCurrentProgram (16); });
    host.join();
    EXPECT_EQ (rawValue (processor, "isReverbOn"), 1.0f);

    // The audio thread never loads a preset: its change runs on the message thread.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        processor.setCurrentProgram (17);
    });
    audio.join();
    EXPECT_EQ (rawValue (processor, "isChorusOn"), 0.0f);   // not yet
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return rawValue (processor, "isChorusOn") == 1.0f; }));
}

TEST_F (RemoteActions, midiEventsRunTheirActionsInOrder)
{
    test::PreparedProcessor prepared;
    auto& processor = prepared.processor;
    test::switchEverythingOff (processor);

    test::sendMidi (processor, { juce::MidiMessage::programChange (5, 15), juce::MidiMessage::programChange (1, 16),
                           juce::MidiMessage::pitchWheel (1, 100), juce::MidiMessage::programChange (1, 0) });
    EXPECT_EQ (rawValue (processor, "isDelayOn"), 1.0f);
    EXPECT_EQ (rawValue (processor, "isReverbOn"), 1.0f);

    test::sendMidi (processor, { juce::MidiMessage::programChange (1, 1), juce::MidiMessage::programChange (1, 3) });
    EXPECT_EQ (processor.currentSceneIndex, 1);
    EXPECT_EQ (processor.currentSlotIndex, 0);      // scene 2's slot 1 holds no preset
}

TEST_F (RemoteActions, everyProgramChangeSentWhileTheAudioRunsReachesItsAction)
{
    test::PreparedProcessor prepared (48000.0, 64);
    auto& processor = prepared.processor;
    test::switchEverythingOff (processor);
    CountingListener listener;
    processor.addStageModeListener (&listener);

    // The audio thread brings "next scene" (program change 1) in every block, much faster
    // than the message thread polls, and the message thread dispatches meanwhile.
    constexpr int presses = 150;
    std::atomic<bool> audioDone { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, 1), 0);
        for (int block = 0; block < presses; ++block)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        audioDone = true;
    });

    test::pumpMessagesUntil ([&] { return audioDone.load() && listener.calls >= presses; }, 10000);
    audio.join();
    test::pumpMessages (30);
    EXPECT_EQ (listener.calls, presses);
    EXPECT_EQ (processor.currentSceneIndex, presses % StageModeDocument::numScenes);
    processor.removeStageModeListener (&listener);
}

TEST_F (RemoteActions, midiLearnTakesTheNextEventAndWritesTheFile)
{
    test::PreparedProcessor prepared;
    auto& processor = prepared.processor;
    test::switchEverythingOff (processor);

    processor.midiLearnActionIndex = 11;
    test::sendMidi (processor, { juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100), juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100) });
    EXPECT_EQ (processor.midiLearnActionIndex, -1);
    EXPECT_EQ (rawValue (processor, "isCompOn"), 1.0f);   // the learning event ran nothing, the second toggled once
    EXPECT_EQ (processor.midiActionMap.getText (11, false), "CC 64");
    EXPECT_EQ (processor.midiActionMap.getText (19, true), "CC ON 65");

    const auto written = juce::JSON::parse (test::stageModeFile());
    EXPECT_EQ (written["MIDI"]["compressor"].toString(), "CC ON 64");
    EXPECT_EQ (written["MIDI"]["tap_tempo"].toString(), "CC ON 65");
    EXPECT_EQ (test::stageModeFile().loadFileAsString(), JsonWriter::toText (processor.stageModeDocument));

    // An event of no type ends learning and changes nothing, a system-exclusive message of
    // any length included.
    const juce::uint8 sysExData[] { 0x7e, 0x7f, 0x06, 0x01 };
    for (const auto& event : { juce::MidiMessage::pitchWheel (1, 3000), juce::MidiMessage::createSysExMessage (sysExData, 4) })
    {
        processor.midiLearnActionIndex = 4;
        test::sendMidi (processor, { event });
        EXPECT_EQ (processor.midiLearnActionIndex, -1) << event.getDescription();
        EXPECT_EQ (processor.midiActionMap.getText (4, true), "PC 5");
        EXPECT_EQ (juce::JSON::parse (test::stageModeFile())["MIDI"]["slot_3"].toString(), "PC 5");
    }
}

TEST_F (RemoteActions, oscAddressesComeFromTheDocumentAndBadOnesAreSkipped)
{
    auto text = test::defaultStageModeText();
    text = withMidiText (text, "\"tuner\": \"/tuner\"", "\"tuner\": \"/tu ner\"");
    text = withMidiText (text, "\"reverb\": \"/reverb\"", "\"reverb\": \"/rev#erb\"");
    text = withMidiText (text, "\"phaser\": \"/phaser\"", "\"phaser\": \"phaser\"");
    text = withMidiText (text, "\"chorus\": \"/chorus\"", "\"chorus\": \"/ch{o}rus\"");
    test::freshDataFolder (text);

    QoPluginAudioProcessor processor;
    test::switchEverythingOff (processor);
    ASSERT_EQ (processor.oscAddresses.size(), 20);
    EXPECT_EQ (processor.oscAddresses[0], "/VESKA/next_scene");
    EXPECT_EQ (processor.oscAddressTexts[19], "/VESKA/tap_tempo 1");
    for (const int bad : { 10, 15, 16, 17 })
    {
        EXPECT_EQ (processor.oscAddresses[bad], "") << bad;
        EXPECT_EQ (processor.oscAddressTexts[bad], "") << bad;
    }

    processor.oscMessageReceived ("/VESKA/delay");
    EXPECT_EQ (rawValue (processor, "isDelayOn"), 1.0f);
    processor.oscMessageReceived ("/VESKA/DELAY");
    processor.oscMessageReceived ("/VESKA/*");
    processor.oscMessageReceived ("/VESKA");
    EXPECT_EQ (rawValue (processor, "isDelayOn"), 1.0f);
    processor.oscMessageReceived ("/VESKA/delay");
    EXPECT_EQ (rawValue (processor, "isDelayOn"), 0.0f);
}

TEST_F (RemoteActions, stageModeEditsRewriteTheWholeFile)
{
    QoPluginAudioProcessor processor;
    processor.currentSceneIndex = 4;
    processor.setSlotPreset ("Jazz_Clean", 2);
    processor.setSceneName ("SAY \"HI\" \\ NOW");
    processor.setSlotName (juce::String::fromUTF8 ("CAF\xc3\x89"), 5);
    processor.setSlotName ("IGNORED", 6);

    const auto text = test::stageModeFile().loadFileAsString();
    EXPECT_TRUE (text.contains ("\"name\": \"SAY \\\"HI\\\" \\\\ NOW\""));
    const auto reread = juce::JSON::parse (text);
    EXPECT_EQ (reread["scenes"]["scene_5"]["slot_3_preset"].toString(), "Jazz_Clean");
    EXPECT_EQ (reread["scenes"]["scene_5"]["name"].toString(), "SAY \"HI\" \\ NOW");
    EXPECT_EQ (reread["scenes"]["scene_5"]["slot_6_name"].toString(), juce::String::fromUTF8 ("CAF\xc3\x89"));
    EXPECT_EQ (text, JsonWriter::toText (processor.stageModeDocument));
    EXPECT_FALSE (reread["scenes"]["scene_5"].getDynamicObject()->hasProperty ("slot_7_name"));
}

// Python's json.dump (and other JSON tools) escape every character beyond ASCII, one above
// U+FFFF as a pair of surrogates: 🎸 as \ud83c\udfb8. The fixture is the shipped document
// with three names changed, written by Python 3's json.dump with its defaults.
TEST_F (RemoteActions, aStageModeFileWrittenByAStandardJsonToolLoadsAndEditsKeepItsCharacters)
{
    const auto fixture = juce::File (VESKA_TEST_FIXTURES "/stage_mode/StageMode-python-json-dump.json");
    const auto text = fixture.loadFileAsString();
    ASSERT_TRUE (text.contains ("\\ud83c\\udfb8 Lead")) << "escaped as the tool escapes it";
    test::freshDataFolder (text);

    const auto guitar = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8 Lead");
    const auto cafe = juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac");
    const auto keyboard = juce::String::fromUTF8 ("\xc3\x9cn\xc3\xaf" "code \xf0\x9f\x8e\xb9");
    {
        QoPluginAudioProcessor processor;
        EXPECT_EQ (StageModeDocument::getSceneText (processor.stageModeDocument, 0, "name"), guitar);
        EXPECT_EQ (StageModeDocument::getSceneText (processor.stageModeDocument, 0, "slot_1_name"), cafe);
        EXPECT_EQ (StageModeDocument::getSceneText (processor.stageModeDocument, 1, "name"), keyboard);
        EXPECT_EQ (StageModeDocument::getSceneText (processor.stageModeDocument, 63, "name"), "SCENE 64");
        EXPECT_EQ (test::stageModeFile().loadFileAsString(), text) << "loading leaves the file alone";

        processor.currentSceneIndex = 2;
        processor.setSceneName ("EDITED");
    }

    // The edit went into the user's file, which now holds each character as itself.
    EXPECT_FALSE (test::presetFolder().getChildFile ("StageMode.json.broken").exists());
    const auto written = test::stageModeFile().loadFileAsString();
    EXPECT_TRUE (written.contains (guitar)) << written.substring (0, 600);
    EXPECT_FALSE (written.contains ("\\u"));

    QoPluginAudioProcessor again;
    EXPECT_EQ (StageModeDocument::getSceneText (again.stageModeDocument, 0, "name"), guitar);
    EXPECT_EQ (StageModeDocument::getSceneText (again.stageModeDocument, 1, "name"), keyboard);
    EXPECT_EQ (StageModeDocument::getSceneText (again.stageModeDocument, 2, "name"), "EDITED");
}

TEST_F (RemoteActions, brokenFileLeavesTheProcessorOnTheDefaultAndTheFileAlone)
{
    for (const char* broken : { "{ \"MIDI\": ", "[]", "{\"MIDI\": {}, \"scenes\": {}}" })
    {
        test::freshDataFolder (broken);
        QoPluginAudioProcessor processor;
        EXPECT_EQ (processor.midiActionMap.getText (19, true), "CC ON 64") << broken;
        EXPECT_EQ (processor.oscAddresses[14], "/VESKA/delay") << broken;
        EXPECT_EQ (test::stageModeFile().loadFileAsString(), juce::String (broken));
    }
}

TEST_F (RemoteActions, aFileThatDidNotLoadIsMovedAsideBeforeTheFirstWrite)
{
    // The user's own scene name, with a comma too many after it.
    const auto mine = test::defaultStageModeText().replace ("\"name\": \"SCENE 1\",", "\"name\": \"MY GIG\",,");
    ASSERT_TRUE (mine.contains ("MY GIG"));
    ASSERT_FALSE (juce::JSON::parse (mine).isObject());
    test::freshDataFolder (mine);
    const auto olderBackup = test::presetFolder().getChildFile ("StageMode.json.broken");
    ASSERT_TRUE (olderBackup.replaceWithText ("an older backup"));

    QoPluginAudioProcessor processor;
    EXPECT_EQ (test::stageModeFile().loadFileAsString(), mine) << "loading leaves the file alone";

    testing::internal::CaptureStdout();
    processor.setSceneName ("EDITED");
    const auto printed = testing::internal::GetCapturedStdout();

    const auto backup = test::presetFolder().getChildFile ("StageMode.json.broken.1");
    EXPECT_EQ (backup.loadFileAsString(), mine);
    EXPECT_EQ (olderBackup.loadFileAsString(), "an older backup");
    EXPECT_EQ (juce::JSON::parse (test::stageModeFile())["scenes"]["scene_1"]["name"].toString(), "EDITED");
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (printed).trim()).size(), 1) << printed;
    EXPECT_TRUE (juce::String (printed).contains (backup.getFullPathName())) << printed;

    // Later edits and MIDI learn write over the new file and make no further backup.
    processor.setSlotName ("ONE", 0);
    processor.learnMidiForAction (juce::MidiMessage::programChange (1, 40), 3);
    EXPECT_FALSE (test::presetFolder().getChildFile ("StageMode.json.broken.2").exists());
    EXPECT_EQ (backup.loadFileAsString(), mine);
    EXPECT_EQ (juce::JSON::parse (test::stageModeFile())["scenes"]["scene_1"]["slot_1_name"].toString(), "ONE");
}

TEST_F (RemoteActions, twoInstancesOnOneDataFolderKeepBothEditsAndBackUpOnlyTheBrokenFile)
{
    const auto broken = test::defaultStageModeText().replace ("\"name\": \"SCENE 1\",", "\"name\": \"MY GIG\",,");
    test::freshDataFolder (broken);
    const auto backup = test::presetFolder().getChildFile ("StageMode.json.broken");
    const auto secondBackup = test::presetFolder().getChildFile ("StageMode.json.broken.1");
    const auto sceneName = [] (int scene)
    { return StageModeDocument::getSceneText (juce::JSON::parse (test::stageModeFile()), scene, "name"); };

    // Both load the broken file and hold the default.
    QoPluginAudioProcessor first, second;

    second.setSceneName ("SECOND'S EDIT");
    second.learnMidiForAction (juce::MidiMessage::programChange (1, 50), 4);
    ASSERT_EQ (backup.loadFileAsString(), broken);
    ASSERT_EQ (sceneName (0), "SECOND'S EDIT");

    // The first one's edits go into the file the second one wrote, which stays in place.
    first.currentSceneIndex = 1;
    first.setSceneName ("FIRST'S EDIT");
    first.learnMidiForAction (juce::MidiMessage::programChange (1, 40), 3);
    EXPECT_EQ (sceneName (0), "SECOND'S EDIT");
    EXPECT_EQ (sceneName (1), "FIRST'S EDIT");
    EXPECT_EQ (juce::JSON::parse (test::stageModeFile())["MIDI"]["slot_2"].toString(), first.midiActionMap.getText (3, true));
    EXPECT_TRUE (first.midiActionMap.getText (3, true).isNotEmpty());
    EXPECT_EQ (StageModeDocument::getSceneText (first.stageModeDocument, 0, "name"), "SECOND'S EDIT");
    EXPECT_EQ (first.midiActionMap.getText (4, true), second.midiActionMap.getText (4, true));
    EXPECT_EQ (backup.loadFileAsString(), broken);
    EXPECT_FALSE (secondBackup.exists());

    // A file put there since that does not load either is kept too, not written over.
    test::freshDataFolder (broken);
    QoPluginAudioProcessor third;
    const juce::String brokenAgain ("{ \"MIDI\": {} ");
    ASSERT_TRUE (test::stageModeFile().replaceWithText (brokenAgain));
    third.setSceneName ("THIRD'S EDIT");
    EXPECT_EQ (backup.loadFileAsString(), brokenAgain);
    EXPECT_EQ (sceneName (0), "THIRD'S EDIT");
}

TEST_F (RemoteActions, numbersOutOfRangeLeaveTheActionUnassigned)
{
    auto text = test::defaultStageModeText();
    text = withMidiText (text, "\"delay\": \"PC 15\"", "\"delay\": \"PC 4294967311\"");
    text = withMidiText (text, "\"reverb\": \"PC 16\"", "\"reverb\": \"CC CTRL 16384\"");
    test::freshDataFolder (text);

    test::PreparedProcessor prepared;
    auto& processor = prepared.processor;
    test::switchEverythingOff (processor);
    EXPECT_EQ (processor.midiActionMap.getText (14, true), "");
    EXPECT_EQ (processor.midiActionMap.getText (15, true), "");

    test::sendMidi (processor, { juce::MidiMessage::programChange (1, 15), juce::MidiMessage::controllerEvent (1, 0, 1) });
    EXPECT_EQ (rawValue (processor, "isDelayOn"), 0.0f);
    EXPECT_EQ (rawValue (processor, "isReverbOn"), 0.0f);
}

TEST_F (RemoteActions, unwritableUpgradeStillFinishesConstruction)
{
    auto document = StageModeDocument::parse (test::defaultStageModeText());
    for (const auto* object : { "MIDI", "OSC" })
        for (const auto* id : { "chorus", "phaser", "dyn_control", "tap_tempo" })
            document[object].getDynamicObject()->removeProperty (id);
    const auto old = JsonWriter::toText (document);
    test::freshDataFolder (old);

    std::unique_ptr<QoPluginAudioProcessor> processor;
    {
        test::ScopedFileSizeLimit fullDisk (8192);
        processor = std::make_unique<QoPluginAudioProcessor>();
    }

    EXPECT_EQ (test::stageModeFile().loadFileAsString(), old);
    EXPECT_EQ (processor->midiActionMap.getText (19, true), "CC ON 64");
    EXPECT_EQ (processor->oscAddresses[16], "/VESKA/chorus");
}

TEST_F (RemoteActions, stageModeFilesNestedDeepOrWithLongNumbersStopNoStartAndAreKeptAside)
{
    const auto nested = [] (int levels)
    { return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels); };
    const juce::String refused[] {
        juce::String::repeatedString ("[", 100000),
        shippedWithExtra (nested (100000)),
        shippedWithExtra (nested (70000)),
        shippedWithExtra (nested (32)),          // 33 levels with the root
        shippedWithExtra ("12345678901234567890"),
        shippedWithExtra ("1e99999999999"),
        shippedWithExtra ("-"),
    };
    const auto backup = test::presetFolder().getChildFile ("StageMode.json.broken");
    const auto secondBackup = test::presetFolder().getChildFile ("StageMode.json.broken.1");

    for (const auto& text : refused)
    {
        SCOPED_TRACE (text.getLastCharacters (60) + " (" + juce::String (text.length()) + " characters)");

        // At start the default stands in and the file stays as it is.
        test::freshDataFolder (text);
        QoPluginAudioProcessor processor;
        EXPECT_EQ (processor.midiActionMap.getText (19, true), "CC ON 64");
        EXPECT_EQ (processor.oscAddresses[14], "/VESKA/delay");
        EXPECT_TRUE (test::stageModeFile().loadFileAsString() == text);

        // The first edit judges the file again: it is kept aside, the edit written.
        processor.setSceneName ("EDITED");
        EXPECT_TRUE (backup.loadFileAsString() == text);
        EXPECT_EQ (storedSceneText (0, "name"), "EDITED");

        // The same file put over one this instance wrote: kept aside too, nothing lost.
        ASSERT_TRUE (test::stageModeFile().replaceWithText (text, false, false, nullptr));
        processor.learnMidiForAction (juce::MidiMessage::programChange (1, 90), 4);
        EXPECT_TRUE (secondBackup.loadFileAsString() == text);
        EXPECT_EQ (storedSceneText (0, "name"), "EDITED");
        EXPECT_EQ (storedEntryText ("MIDI", "slot_3"), processor.midiActionMap.getText (4, true));
    }

    // Nesting short of the bound loads, and is written back as it was read.
    test::freshDataFolder (shippedWithExtra (nested (31)));
    QoPluginAudioProcessor processor;
    processor.setSceneName ("EDITED");
    EXPECT_FALSE (backup.exists());
    EXPECT_EQ (JsonWriter::toText (StageModeDocument::read (test::stageModeFile())["x"]), JsonWriter::toText (juce::JSON::parse (nested (31))));
}

TEST_F (RemoteActions, twoInstancesEditingInTurnKeepEveryEdit)
{
    QoPluginAudioProcessor first, second;
    CountingListener firstListener;
    first.addStageModeListener (&firstListener);

    first.setSceneName ("FIRST'S SCENE");
    second.setSlotName ("SECOND'S SLOT", 0);
    first.setSlotName ("FIRST'S SLOT", 1);
    second.setSlotPreset ("Jazz_Clean", 2);
    first.learnMidiForAction (juce::MidiMessage::programChange (1, 40), 3);
    second.learnMidiForAction (juce::MidiMessage::controllerEvent (1, 70, 127), 11);
    EXPECT_GE (firstListener.calls, 1);
    first.setSlotName ("FIRST AGAIN", 4);

    // Right after the first one wrote: by hand, an OSC address and a slot name of the same
    // length, the file's time kept. Only the contents tell that the file changed.
    const auto file = test::stageModeFile();
    const auto time = file.getLastModificationTime();
    const auto size = file.getSize();
    ASSERT_TRUE (file.replaceWithText (file.loadFileAsString()
                                           .replace ("\"tuner\": \"/tuner\"", "\"tuner\": \"/tunex\"")
                                           .replaceFirstOccurrenceOf ("\"slot_4_name\": \"SLOT 4\"", "\"slot_4_name\": \"SLOT Z\""),
                                       false, false, nullptr));
    ASSERT_TRUE (file.setLastModificationTime (time));
    ASSERT_EQ (file.getSize(), size);
    first.setSlotPreset ("Modern_Metal", 5);

    // Storing again a text an instance showed leaves another instance's change standing.
    second.setSlotPreset ("Heavy_Crunch", 0);
    first.setSlotPreset ("Funky_Clean", 0);
    EXPECT_EQ (storedSceneText (0, "slot_1_preset"), "Heavy_Crunch");

    const auto firstLearned = first.midiActionMap.getText (3, true);
    const auto secondLearned = second.midiActionMap.getText (11, true);
    ASSERT_TRUE (firstLearned.isNotEmpty() && secondLearned.isNotEmpty());

    QoPluginAudioProcessor later;
    for (auto* processor : { &first, &later })
    {
        const auto& document = processor->stageModeDocument;
        EXPECT_EQ (StageModeDocument::getSceneText (document, 0, "name"), "FIRST'S SCENE");
        EXPECT_EQ (StageModeDocument::getSceneText (document, 0, "slot_1_name"), "SECOND'S SLOT");
        EXPECT_EQ (StageModeDocument::getSceneText (document, 0, "slot_2_name"), "FIRST'S SLOT");
        EXPECT_EQ (StageModeDocument::getSceneText (document, 0, "slot_4_name"), "SLOT Z");
        EXPECT_EQ (StageModeDocument::getSceneText (document, 0, "slot_5_name"), "FIRST AGAIN");
        EXPECT_EQ (StageModeDocument::getSceneText (document, 0, "slot_1_preset"), "Heavy_Crunch");
        EXPECT_EQ (StageModeDocument::getSceneText (document, 0, "slot_3_preset"), "Jazz_Clean");
        EXPECT_EQ (StageModeDocument::getSceneText (document, 0, "slot_6_preset"), "Modern_Metal");
        EXPECT_EQ (processor->midiActionMap.getText (3, true), firstLearned);
        EXPECT_EQ (processor->midiActionMap.getText (11, true), secondLearned);
        EXPECT_EQ (processor->oscAddresses[10], "/VESKA/tunex");
    }
    EXPECT_EQ (JsonWriter::toText (later.stageModeDocument), file.loadFileAsString());
    EXPECT_FALSE (test::presetFolder().getChildFile ("StageMode.json.broken").exists());
    first.removeStageModeListener (&firstListener);
}

TEST_F (RemoteActions, anEditWaitsForAnotherProcessThatIsEditingTheFile)
{
    // As a plain file, and as a link into a synced folder: every instance locks the folder
    // of the name it uses, wherever the link leads.
    for (const bool linked : { false, true })
    {
        SCOPED_TRACE (linked ? "linked" : "plain");
        test::freshDataFolder (test::defaultStageModeText());
        if (linked)
            keepStageModeFileInASyncedFolder();

        QoPluginAudioProcessor processor;
        const ScopedFileLockTimeout patient (30000);

        // Another process's instance (its own descriptor on the folder, as another process
        // has) reads the file and holds the lock until this instance's edit is waiting for
        // it; only then does it edit and replace the file and let go.
        std::atomic<bool> readByOther { false };
        std::atomic<bool> sawTheWait { false };
        const int waitsBefore = FolderLock::waitsBegun();
        std::thread other ([&]
        {
            const FolderLock lock (test::presetFolder(), 0);
            EXPECT_TRUE (lock.isHeld());
            auto document = StageModeDocument::read (test::stageModeFile());
            readByOther = true;

            const auto deadline = juce::Time::getMillisecondCounter() + 20000;
            while (FolderLock::waitsBegun() == waitsBefore && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (1);
            sawTheWait = FolderLock::waitsBegun() > waitsBefore;

            StageModeDocument::setSceneText (document, 0, "slot_6_name", "OTHER PROCESS");
            EXPECT_TRUE (StageModeDocument::write (document, test::stageModeFile()).has_value());
        });

        while (! readByOther)
            juce::Thread::sleep (1);
        processor.setSceneName ("THIS ONE");
        other.join();
        EXPECT_TRUE (sawTheWait) << "the edit did not wait for the lock";

        EXPECT_EQ (storedSceneText (0, "slot_6_name"), "OTHER PROCESS");
        EXPECT_EQ (storedSceneText (0, "name"), "THIS ONE");

        // A lock that is never given back holds an edit up only for the timeout.
        const ScopedFileLockTimeout brief (50);
        const FolderLock stuck (test::presetFolder(), 0);
        processor.setSceneName ("GOES ON");
        EXPECT_EQ (storedSceneText (0, "name"), "GOES ON");
        EXPECT_EQ (test::stageModeFile().isSymbolicLink(), linked);
    }
}

TEST_F (RemoteActions, aStageModeFileKeptAsALinkStaysALinkThroughEditsAndDamage)
{
    const auto target = keepStageModeFileInASyncedFolder();
    const auto synced = target.getParentDirectory();
    const auto link = test::stageModeFile();

    {
        QoPluginAudioProcessor processor;
        processor.setSceneName ("LINKED");
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (StageModeDocument::getSceneText (StageModeDocument::read (target), 0, "name"), "LINKED");

        // Damaged in the synced folder: kept aside there, and the link leads to the new file.
        ASSERT_TRUE (target.replaceWithText ("{ damaged"));
        processor.setSlotName ("ONE", 0);
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (synced.getChildFile ("StageMode.json.broken").loadFileAsString(), "{ damaged");
        EXPECT_FALSE (test::presetFolder().getChildFile ("StageMode.json.broken").exists());
        EXPECT_EQ (storedSceneText (0, "name"), "LINKED");
        EXPECT_EQ (storedSceneText (0, "slot_1_name"), "ONE");
        EXPECT_FALSE (processor.hasUnwrittenStageModeEdits());
    }

    // A link to a file not there yet is not replaced at start; the first edit makes the file.
    ASSERT_TRUE (target.deleteFile());
    QoPluginAudioProcessor processor;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (processor.midiActionMap.getText (19, true), "CC ON 64");

    processor.setSceneName ("FIRST");
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (StageModeDocument::getSceneText (StageModeDocument::read (target), 0, "name"), "FIRST");
}

TEST_F (RemoteActions, editsThatCannotBeWrittenAreHeldShownAndWrittenOnceTheFileCanBe)
{
    const ScopedRetryInterval quickly (20);
    QoPluginAudioProcessor processor;
    CountingListener listener;
    processor.addStageModeListener (&listener);
    const auto old = test::stageModeFile().loadFileAsString();

    {
        test::ScopedFileSizeLimit fullDisk (4096);
        processor.setSceneName ("HELD");
        processor.learnMidiForAction (juce::MidiMessage::programChange (1, 40), 3);
        EXPECT_TRUE (processor.hasUnwrittenStageModeEdits());
        EXPECT_EQ (listener.calls, 1) << "told once, when the writes began to fail";

        // Still failing at the next try: still held.
        test::pumpMessages (100);
        EXPECT_TRUE (processor.hasUnwrittenStageModeEdits());
    }
    const auto learned = processor.midiActionMap.getText (3, true);
    EXPECT_EQ (test::stageModeFile().loadFileAsString(), old);
    EXPECT_EQ (StageModeDocument::getSceneText (processor.stageModeDocument, 0, "name"), "HELD");

    // Meanwhile another instance that can write changes the file.
    auto others = StageModeDocument::read (test::stageModeFile());
    StageModeDocument::setSceneText (others, 0, "slot_6_name", "OTHER");
    ASSERT_TRUE (StageModeDocument::write (others, test::stageModeFile()).has_value());

    // The next try takes that file up, makes the held edits on it again and writes it all.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! processor.hasUnwrittenStageModeEdits(); }));
    EXPECT_EQ (listener.calls, 2);
    EXPECT_EQ (storedSceneText (0, "name"), "HELD");
    EXPECT_EQ (storedSceneText (0, "slot_6_name"), "OTHER");
    EXPECT_EQ (storedEntryText ("MIDI", "slot_2"), learned);
    EXPECT_EQ (processor.midiActionMap.getText (3, true), learned);
    EXPECT_EQ (JsonWriter::toText (processor.stageModeDocument), test::stageModeFile().loadFileAsString());
    processor.removeStageModeListener (&listener);
}

TEST_F (RemoteActions, aFileHoldingNumbersOfEveryAcceptedFormTakesEveryEdit)
{
    // 0.000987654321098765 came back from the framework's writer with 19 fraction digits,
    // which the reader refused: every edit after it was lost.
    test::freshDataFolder (shippedWithExtra ("[0.000987654321098765, 4.9e-324, 0E+367, -123456789012345678, 1e-5]"));
    QoPluginAudioProcessor processor;
    const auto numbers = processor.stageModeDocument["x"];
    ASSERT_EQ (numbers.size(), 5);

    for (const auto* name : { "ONE", "TWO" })
    {
        processor.setSceneName (name);
        EXPECT_FALSE (processor.hasUnwrittenStageModeEdits());
        EXPECT_EQ (storedSceneText (0, "name"), name);
        EXPECT_TRUE (test::isSameTree (StageModeDocument::read (test::stageModeFile())["x"], numbers));
    }
    EXPECT_EQ ((double) numbers[0], 0.000987654321098765);
    EXPECT_EQ ((double) numbers[1], 4.9e-324);
}

// StageMode.json a link to what is not a regular file (a user's music folder, a named pipe)
// or round in a circle: every kind of edit is held and shown, and nothing anywhere is
// renamed or written; once the link leads to a file, the held edits are written there.
TEST_F (RemoteActions, anEditThroughALinkToAFolderAPipeOrALoopIsHeldAndTouchesNothing)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto music = home.getChildFile ("Music");
    const auto link = test::stageModeFile();

    struct Case { const char* name; juce::String linkText; };
    const Case cases[] = {
        { "a folder", "../../../Music" },
        { "a named pipe", "../../../pipe" },
        { "itself", "StageMode.json" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::freshDataFolder (test::defaultStageModeText());
        music.deleteRecursively();
        ASSERT_TRUE (music.createDirectory() && music.getChildFile ("song.wav").replaceWithText ("music"));
        const test::FifoGuard pipe ({ home.getChildFile ("pipe") });
        ASSERT_TRUE (pipe.allMade());
        ASSERT_TRUE (link.deleteFile() && ::symlink (c.linkText.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0);

        {
            QoPluginAudioProcessor processor;
            CountingListener listener;
            processor.addStageModeListener (&listener);
            const auto presetsBefore = test::presetFolder().findChildFiles (juce::File::findFilesAndDirectories, false);

            processor.setSceneName ("HELD");
            processor.setSlotName ("SLOT", 1);
            processor.setSlotPreset ("Funky_Clean", 2);
            processor.learnMidiForAction (juce::MidiMessage::programChange (1, 40), 3);

            EXPECT_TRUE (processor.hasUnwrittenStageModeEdits());
            EXPECT_EQ (listener.calls, 1) << "the panel is told once";
            EXPECT_EQ (test::presetFolder().findChildFiles (juce::File::findFilesAndDirectories, false), presetsBefore);
            EXPECT_EQ (home.findChildFiles (juce::File::findFilesAndDirectories, false, "Music*").size(), 1);
            EXPECT_EQ (music.getChildFile ("song.wav").loadFileAsString(), "music");
            EXPECT_EQ (music.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1);
            struct stat status {};
            EXPECT_TRUE (::lstat (home.getChildFile ("pipe").getFullPathName().toRawUTF8(), &status) == 0
                         && S_ISFIFO (status.st_mode));
            EXPECT_TRUE (link.isSymbolicLink());
            EXPECT_FALSE (pipe.hadToRelease());

            // The link mended: the next edit writes the held ones with it.
            ASSERT_TRUE (link.deleteFile() && link.replaceWithText (test::defaultStageModeText()));
            processor.setSlotName ("NEXT", 4);
            EXPECT_FALSE (processor.hasUnwrittenStageModeEdits());
            EXPECT_EQ (storedSceneText (0, "name"), "HELD");
            EXPECT_EQ (storedSceneText (0, "slot_2_name"), "SLOT");
            EXPECT_EQ (storedSceneText (0, "slot_3_preset"), "Funky_Clean");
            EXPECT_EQ (storedSceneText (0, "slot_5_name"), "NEXT");
            EXPECT_EQ (storedEntryText ("MIDI", "slot_2"), processor.midiActionMap.getText (3, true));
            processor.removeStageModeListener (&listener);
        }
    }
    music.deleteRecursively();
}

// ~/Documents/VESKA itself a link, and StageMode.json a link "../../sync/StageMode.json":
// the system reads that against the folder the link really lies in. The edit goes to the
// file that was read, never to the one the link's text names beside the linked folder.
TEST_F (RemoteActions, aRelativeLinkInsideALinkedDataFolderIsWrittenWhereItWasRead)
{
    const auto documents = test::dataFolder().getParentDirectory();
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Elsewhere");
    elsewhere.deleteRecursively();
    ASSERT_TRUE (elsewhere.getChildFile ("VESKA/Presets").createDirectory() && elsewhere.getChildFile ("sync").createDirectory());
    const auto read = elsewhere.getChildFile ("sync/StageMode.json");
    const auto decoy = documents.getChildFile ("sync/StageMode.json");
    ASSERT_TRUE (read.replaceWithText (test::defaultStageModeText()));
    ASSERT_TRUE (decoy.getParentDirectory().createDirectory() && decoy.replaceWithText ("not this one"));

    test::dataFolder().deleteRecursively();
    ASSERT_EQ (::symlink (elsewhere.getChildFile ("VESKA").getFullPathName().toRawUTF8(),
                          test::dataFolder().getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("../../sync/StageMode.json", test::stageModeFile().getFullPathName().toRawUTF8()), 0);

    {
        QoPluginAudioProcessor processor;
        processor.setSceneName ("THROUGH");
        EXPECT_FALSE (processor.hasUnwrittenStageModeEdits());
    }
    EXPECT_EQ (StageModeDocument::getSceneText (StageModeDocument::read (read), 0, "name"), "THROUGH");
    EXPECT_EQ (decoy.loadFileAsString(), "not this one");
    EXPECT_TRUE (test::stageModeFile().isSymbolicLink());
    {
        QoPluginAudioProcessor later;
        EXPECT_EQ (StageModeDocument::getSceneText (later.stageModeDocument, 0, "name"), "THROUGH") << "the next start reads it";
    }

    test::dataFolder().deleteFile();
    elsewhere.deleteRecursively();
    decoy.getParentDirectory().deleteRecursively();
}

// A read of StageMode.json that fails (here: no file descriptor left, as in a host out of
// them) is not a damaged file: it stays where it is, the edit is held, and the instance
// writes it when it ends, with the user's scenes as they were.
TEST_F (RemoteActions, aFileThatCannotBeReadIsKeptAndTheHeldEditIsWrittenWhenTheInstanceEnds)
{
    for (const bool withEditor : { false, true })
    {
        SCOPED_TRACE (withEditor ? "the editor closes" : "the processor ends");
        test::freshDataFolder (shippedWithExtra ("\"the user's\""));
        const auto before = test::stageModeFile().loadFileAsString();
        {
            QoPluginAudioProcessor processor;
            std::unique_ptr<test::OpenEditor> editor;
            if (withEditor)
            {
                editor = std::make_unique<test::OpenEditor> (processor);

                // The editor's panels are told once before: the undefined-behaviour
                // sanitizer's type check reads /proc when it first meets a listener's type,
                // which it cannot without a descriptor.
                processor.nextScene();
                processor.previousScene();
            }

            {
                const test::ScopedNoDescriptorsLeft none;
                processor.setSceneName ("HELD");
            }
            EXPECT_TRUE (processor.hasUnwrittenStageModeEdits());
            EXPECT_EQ (test::stageModeFile().loadFileAsString(), before) << "kept as it was";
            EXPECT_FALSE (test::presetFolder().getChildFile ("StageMode.json.broken").exists());

            if (withEditor)
            {
                editor = nullptr;
                EXPECT_FALSE (processor.hasUnwrittenStageModeEdits()) << "written when the editor closed";
            }
        }

        auto expected = StageModeDocument::parse (before);
        StageModeDocument::setSceneText (expected, 0, "name", "HELD");
        EXPECT_EQ (test::stageModeFile().loadFileAsString(), JsonWriter::toText (expected)) << "the user's file with the edit";
        EXPECT_EQ (StageModeDocument::read (test::stageModeFile())["x"].toString(), "the user's");
        EXPECT_FALSE (test::presetFolder().getChildFile ("StageMode.json.broken").exists());
    }
}
