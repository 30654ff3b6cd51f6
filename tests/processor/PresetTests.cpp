#include "processor/StateDocument.h"
#include "support/DataFolderFixture.h"
#include "support/FifoGuard.h"
#include "support/FileSizeLimit.h"
#include "support/MessagePump.h"
#include "support/NoDescriptorsLeft.h"
#include "support/ProcessorFixture.h"

#include <cstring>
#include <optional>

namespace
{
/** A processor over installed content, with a scratch folder for user presets. */
struct PresetFixture
{
    PresetFixture() { userFolder.createDirectory(); }
    ~PresetFixture() { userFolder.deleteRecursively(); }

    test::DataFolders folders = test::installShippedContent();
    juce::File userFolder = folders.presetFolder.getChildFile ("User");
    QoPluginAudioProcessor processor;

    juce::File factory (const char* name) const { return folders.factoryFolder.getChildFile (name); }
    juce::String ir (const char* name) const { return folders.irFolder.getChildFile (name).getFullPathName(); }

    /** A copy of a shipped preset with its document changed. */
    juce::File editedPreset (const char* source, const std::function<void (juce::XmlElement&)>& edit)
    {
        auto document = StateDocument::readFile (factory (source), processor.parameters);
        jassert (document != nullptr);
        edit (*document);
        const auto file = userFolder.getChildFile (juce::String ("Edited_") + source);
        const auto block = test::blockOf (*document);
        file.replaceWithData (block.getData(), block.getSize());
        return file;
    }
};

std::unique_ptr<juce::XmlElement> documentOfFile (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return test::documentOf (block);
}
} // namespace

TEST (Presets, theDefaultPresetIsActiveAndLoadedAfterConstruction)
{
    PresetFixture f;
    EXPECT_EQ (f.processor.activePresetFile, f.folders.presetFolder.getChildFile ("Default.xml"));
    EXPECT_EQ (f.processor.currentSlotIndex, -1);
    EXPECT_EQ (f.processor.cabinet.getCurrentIr(), f.ir ("CHP_AmericanClassic.wav"));
    EXPECT_TRUE (f.processor.isActivePresetUnchanged());
    EXPECT_TRUE (f.processor.isLoadingState);
}

TEST (Presets, aLoadKeepsTheFiveSetUpParameters)
{
    PresetFixture f;
    struct Case { const char* id; float value; };
    const Case cases[] = { { "inputGaindB", 6.0f }, { "outputGaindB", -7.5f }, { "fxVisible", 3.0f },
                           { "isTunerMuted", 0.0f }, { "tunerPitch", 432.0f } };
    for (const auto& c : cases)
        test::setParameter (f.processor, c.id, c.value);
    test::setParameter (f.processor, "gain_1", 0.99f);

    // One preset with all five entries, one that lacks them.
    const auto withoutEntries = f.editedPreset ("Funky_Clean.xml", [] (auto& document)
    {
        for (const auto* id : { "inputGaindB", "outputGaindB", "fxVisible", "isTunerMuted", "tunerPitch" })
            document.removeChildElement (StateDocument::findParam (document, id), true);
    });

    for (const auto& preset : { f.factory ("Funky_Clean.xml"), withoutEntries })
    {
        f.processor.setActivePreset (preset, true, true);
        for (const auto& c : cases)
            EXPECT_EQ (test::valueOf (f.processor, c.id), c.value) << c.id << " " << preset.getFileName();
        EXPECT_NE (test::valueOf (f.processor, "gain_1"), 0.99f) << "the preset's own values are loaded";
        EXPECT_EQ (f.processor.currentPage, 3) << "rebinding takes the page from fxVisible";
    }
}

TEST (Presets, switchesReadBackExactlyWhatTheLoadedPresetHolds)
{
    PresetFixture f;
    const auto preset = f.factory ("Jazz_Clean.xml");
    f.processor.setActivePreset (preset, true, true);

    // Odd host values near what the preset holds; the set-up switch (isTunerMuted) keeps
    // its value, which the load must round all the same.
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> held;
    for (auto* parameter : f.processor.getParameters())
    {
        if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        {
            held.emplace_back (parameter, parameter->getValue());
            parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.81f : 0.19f);
        }
    }

    f.processor.setActivePreset (preset, true, true);

    for (const auto& [parameter, value] : held)
        EXPECT_EQ (parameter->getValue(), value) << parameter->getName (100);
}

TEST (Presets, aPresetsImpulseResponseStaysInsideTheIrFolder)
{
    PresetFixture f;
    const auto nested = f.folders.irFolder.getChildFile ("Mine").getChildFile ("Sub.wav");
    nested.getParentDirectory().createDirectory();
    f.folders.irFolder.getChildFile ("CHP_BritClassic.wav").copyFileTo (nested);
    const auto outside = f.folders.dataFolder.getChildFile ("Outside.wav");
    f.folders.irFolder.getChildFile ("CHP_VocsClassic.wav").copyFileTo (outside);

    struct Case { const char* name; juce::String stored; juce::String expected; };
    const Case cases[] = {
        { "a factory name", "CHP_TweedClassic.wav", f.ir ("CHP_TweedClassic.wav") },
        { "a sub-folder", "Mine/Sub.wav", nested.getFullPathName() },
        { "a sub-folder written on Windows", "Mine\\Sub.wav", nested.getFullPathName() },
        { "a missing file", "Gone.wav", f.ir ("CHP_AmericanClassic.wav") },
        { "no entry", {}, f.ir ("CHP_AmericanClassic.wav") },
        { "climbing out", "../Outside.wav", f.ir ("CHP_AmericanClassic.wav") },
        { "climbing out on Windows", "..\\Outside.wav", f.ir ("CHP_AmericanClassic.wav") },
        { "climbing out to a known name", "../../CHP_BritClassic.wav", f.ir ("CHP_BritClassic.wav") },
        { "an absolute path elsewhere", outside.getFullPathName(), f.ir ("CHP_AmericanClassic.wav") },
        { "an absolute path to a known name", "/somewhere/else/CHP_VocsClassic.wav", f.ir ("CHP_VocsClassic.wav") },
        { "the folder itself", ".", f.ir ("CHP_AmericanClassic.wav") },
    };

    for (const auto& c : cases)
    {
        f.processor.cabinet.setIrFile (f.ir ("CHP_AmericanModern.wav"));
        const auto preset = f.editedPreset ("Funky_Clean.xml", [&c] (auto& document)
        {
            if (c.stored.isEmpty())
                document.removeAttribute ("cab_IRid");
            else
                document.setAttribute ("cab_IRid", c.stored);
        });

        f.processor.setActivePreset (preset, true, true);
        EXPECT_EQ (f.processor.cabinet.getCurrentIr(), c.expected) << c.name;
        EXPECT_TRUE (f.processor.isActivePresetUnchanged()) << c.name << ": unchanged right after the load";
    }

    outside.deleteFile();
}

TEST (Presets, theModifiedMarkerComparesByParameterAndImpulseResponse)
{
    PresetFixture f;
    f.processor.setActivePreset (f.factory ("Funky_Clean.xml"), true, true);
    const auto drive = test::valueOf (f.processor, "odDrive");

    struct Case
    {
        const char* name;
        std::function<void (QoPluginAudioProcessor&)> change;
        bool unchanged;
    };
    const Case cases[] = {
        { "nothing", [] (auto&) {}, true },
        { "a knob by 0.005", [drive] (auto& p) { test::setParameter (p, "odDrive", drive + 0.005f); }, true },
        { "a knob by 0.02", [drive] (auto& p) { test::setParameter (p, "odDrive", drive + 0.02f); }, false },
        { "only the input gain", [] (auto& p) { test::setParameter (p, "inputGaindB", 9.0f); }, true },
        { "a switch the preset leaves at its default", [] (auto& p) { test::setParameter (p, "isDynControlOn", 0.0f); }, false },
        { "another impulse response", [&f] (auto& p) { p.cabinet.setIrFile (f.ir ("CHP_BritClassic.wav")); }, false },
    };

    for (const auto& c : cases)
    {
        f.processor.loadActivePreset();
        ASSERT_TRUE (f.processor.isActivePresetUnchanged()) << c.name;
        c.change (f.processor);
        EXPECT_EQ (f.processor.isActivePresetUnchanged(), c.unchanged) << c.name;
    }

    // A preset whose entries are in another order is still the same preset.
    const auto reordered = f.editedPreset ("Funky_Clean.xml", [] (auto& document)
    {
        auto* first = document.getFirstChildElement();
        document.removeChildElement (first, false);
        document.addChildElement (first);
    });
    f.processor.setActivePreset (reordered, true, true);
    EXPECT_TRUE (f.processor.isActivePresetUnchanged());

    // Nothing to compare with: no marker.
    f.processor.activePresetFile = f.userFolder.getChildFile ("Gone.xml");
    EXPECT_TRUE (f.processor.isActivePresetUnchanged());
}

TEST (Presets, underTempoSyncThePluginsTempoIsTheHostsNotAnEdit)
{
    // Under tempo sync a plug-in's delay plays at the host's tempo, whatever "delayBpm" says
    // (and sessions saved by earlier releases hold the host's tempo there); the standalone
    // program has no host tempo, so there the tempo is always the player's.
    struct Case { const char* name; bool standalone; float sync; bool unchanged; };
    const Case cases[] = {
        { "plug-in, sync on", false, 1.0f, true },
        { "plug-in, sync off", false, 0.0f, false },
        { "standalone, sync on", true, 1.0f, false },
    };

    for (const auto& c : cases)
    {
        std::optional<test::ScopedStandaloneMode> standalone;
        if (c.standalone)
            standalone.emplace();

        PresetFixture f;
        const auto preset = f.editedPreset ("Funky_Clean.xml", [&c] (auto& document)
        {
            StateDocument::findParam (document, "isDelaySyncOn")->setAttribute ("value", c.sync);
            StateDocument::findParam (document, "delayBpm")->setAttribute ("value", 100.0);
        });
        f.processor.setActivePreset (preset, true, true);
        ASSERT_TRUE (f.processor.isActivePresetUnchanged()) << c.name;

        test::setParameter (f.processor, "delayBpm", 120.0f);
        EXPECT_EQ (f.processor.isActivePresetUnchanged(), c.unchanged) << c.name;

        // Any other change still counts.
        test::setParameter (f.processor, "delayFeedback", test::valueOf (f.processor, "delayFeedback") + 0.1f);
        EXPECT_FALSE (f.processor.isActivePresetUnchanged()) << c.name;
    }
}

TEST (Presets, savingWritesTheCurrentStateAndTheRelativeImpulseResponse)
{
    PresetFixture f;
    const auto file = f.userFolder.getChildFile ("Mine.xml");
    f.processor.setActivePreset (f.factory ("Heavy_Crunch.xml"), true, true);

    test::setParameter (f.processor, "odTone", 0.13f); // just before saving
    ASSERT_TRUE (f.processor.savePresetTo (file));
    auto document = documentOfFile (file);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getStringAttribute ("verId"), "1.4.2");
    EXPECT_EQ (document->getStringAttribute ("cab_IRid"), "CHP_AmericanModern.wav");
    EXPECT_NEAR (StateDocument::findParam (*document, "odTone")->getDoubleAttribute ("value"), 0.13, 1.0e-6);

    const auto nested = f.folders.irFolder.getChildFile ("Mine").getChildFile ("Sub.wav");
    nested.getParentDirectory().createDirectory();
    f.folders.irFolder.getChildFile ("CHP_BritClassic.wav").copyFileTo (nested);
    f.processor.cabinet.setIrFile (nested.getFullPathName());
    f.processor.setActivePreset (file, false, true);
    EXPECT_FALSE (f.processor.isActivePresetUnchanged());
    ASSERT_TRUE (f.processor.saveActivePreset());
    EXPECT_TRUE (f.processor.isActivePresetUnchanged());
    EXPECT_EQ (documentOfFile (file)->getStringAttribute ("cab_IRid"), "Mine/Sub.wav");
    EXPECT_EQ (f.userFolder.findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary file is left";

    // Round trip into another processor.
    QoPluginAudioProcessor other;
    other.setActivePreset (file, true, true);
    EXPECT_EQ (other.cabinet.getCurrentIr(), nested.getFullPathName());
    EXPECT_FLOAT_EQ (test::valueOf (other, "odTone"), 0.13f);

    EXPECT_FALSE (f.processor.savePresetTo (f.userFolder.getChildFile ("Missing").getChildFile ("X.xml")));
    EXPECT_FALSE (f.userFolder.getChildFile ("Missing").exists()) << "the folder is not made";
}

TEST (Presets, aSaveOnAFullDiskKeepsThePresetThatWasThere)
{
    PresetFixture f;
    const auto file = f.userFolder.getChildFile ("Mine.xml");
    ASSERT_TRUE (f.processor.savePresetTo (file));
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    test::setParameter (f.processor, "odTone", 0.77f);
    {
        test::ScopedFileSizeLimit fullDisk (64);
        EXPECT_FALSE (f.processor.savePresetTo (file));
    }

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, before);
    EXPECT_EQ (f.userFolder.findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary file is left";
}

// The temporary file a save writes first has a short name of its own, so a preset name at
// the system's limit of 255 bytes (in letters of two bytes too) saves and loads again.
TEST (Presets, aPresetNamedUpToTheSystemsLimitIsSavedAndLoadsAgain)
{
    PresetFixture f;
    test::setParameter (f.processor, "odTone", 0.31f);

    for (const auto& name : { juce::String::repeatedString ("n", 251),
                              juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 125) })
    {
        const auto file = f.userFolder.getChildFile (name + ".xml");
        ASSERT_LE (file.getFileName().getNumBytesAsUTF8(), 255u);
        EXPECT_TRUE (f.processor.savePresetTo (file)) << name.length();
        QoPluginAudioProcessor other;
        other.setActivePreset (file, true, true);
        EXPECT_FLOAT_EQ (test::valueOf (other, "odTone"), 0.31f);
    }

    const auto refused = f.processor.savePresetTo (f.userFolder.getChildFile (juce::String::repeatedString ("n", 252) + ".xml"));
    EXPECT_TRUE (refused.failed()) << "a name the system refuses is reported";
    EXPECT_TRUE (refused.getErrorMessage().contains (std::strerror (ENAMETOOLONG))) << refused.getErrorMessage();
    EXPECT_EQ (f.userFolder.findChildFiles (juce::File::findFiles, false).size(), 2) << "no temporary file is left";
}

// A preset that does not load is not made active: the sound, the active preset (which
// Save writes over) and the slot stay as they were, the file stays as it is, and the reason
// is there for the editor, whether the file was read and found damaged or could not be read
// at all (no descriptor left, as in a host out of them).
TEST (Presets, aPresetThatDoesNotLoadChangesNothingAndSaveNeverWritesOverIt)
{
    PresetFixture f;
    const auto playing = f.userFolder.getChildFile ("Playing.xml");
    f.factory ("Jazz_Clean.xml").copyFileTo (playing);

    const auto plainXml = f.userFolder.getChildFile ("Plain.xml");
    plainXml.replaceWithText (documentOfFile (f.factory ("Funky_Clean.xml"))->toString());
    const auto otherRoot = f.editedPreset ("Funky_Clean.xml", [] (auto& document) { document.setTagName ("OTHER_STATE"); });
    const auto good = f.userFolder.getChildFile ("Good.xml");
    f.factory ("Funky_Clean.xml").copyFileTo (good);

    struct Case
    {
        const char* what;
        juce::File file;
        const char* reason;
        bool noDescriptors = false;
    };
    const Case cases[] = {
        { "text that is no state block", plainXml, PresetManager::damagedText },
        { "another program's state", otherRoot, PresetManager::damagedText },
        { "a good preset that could not be read", good, PresetManager::notReadText, true },
        { "a folder", f.userFolder, PresetManager::goneText },
        { "nothing there", f.userFolder.getChildFile ("Gone.xml"), PresetManager::goneText },
        { "no file", juce::File(), PresetManager::goneText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.processor.setActivePreset (playing, true, true);
        ASSERT_TRUE (f.processor.getPresetProblem().isEmpty());
        f.processor.currentSlotIndex = 4;
        test::setParameter (f.processor, "gain_1", 0.42f);
        f.processor.isLoadingState = false;
        juce::MemoryBlock before;
        c.file.loadFileAsData (before);

        auto loaded = juce::Result::ok();
        {
            std::optional<test::ScopedNoDescriptorsLeft> none;
            if (c.noDescriptors)
                none.emplace();
            loaded = f.processor.setActivePreset (c.file, true, true);
        }

        EXPECT_EQ (loaded.getErrorMessage(), juce::String (c.reason));
        EXPECT_EQ (f.processor.getPresetProblem(), juce::String (c.reason));
        EXPECT_EQ (f.processor.activePresetFile, playing);
        EXPECT_FLOAT_EQ (test::valueOf (f.processor, "gain_1"), 0.42f);
        EXPECT_EQ (f.processor.currentSlotIndex, 4);
        EXPECT_FALSE (f.processor.isLoadingState);

        ASSERT_TRUE (f.processor.saveActivePreset());
        EXPECT_TRUE (f.processor.getPresetProblem().isEmpty()) << "a save answers the problem";
        juce::MemoryBlock after;
        c.file.loadFileAsData (after);
        EXPECT_EQ (after.toBase64Encoding(), before.toBase64Encoding()) << "only the preset that plays is saved over";
        EXPECT_NEAR (StateDocument::findParam (*documentOfFile (playing), "gain_1")->getDoubleAttribute ("value"), 0.42, 1e-6);
    }

    // Once it can be read, it loads.
    f.processor.setActivePreset (good, true, true);
    EXPECT_EQ (f.processor.activePresetFile, good);
    EXPECT_TRUE (f.processor.getPresetProblem().isEmpty());
    EXPECT_NE (test::valueOf (f.processor, "gain_1"), 0.42f);

    // A newer or older version loads all the same.
    test::setParameter (f.processor, "gain_1", 0.42f);
    const auto newer = f.editedPreset ("Jazz_Clean.xml", [] (auto& document) { document.setAttribute ("verId", "9.9.9"); });
    EXPECT_TRUE (f.processor.setActivePreset (newer, true, true));
    EXPECT_NE (test::valueOf (f.processor, "gain_1"), 0.42f);
}

// A host's restore names its preset without reading it: the name holds, whatever the file
// can be read now. The modified check never calls a file it could not read, or found
// damaged, unchanged, and Save never writes blindly over one it could not read.
TEST (Presets, aPresetOnlyNamedByARestoreIsComparedAndSavedOverOnlyOnceRead)
{
    PresetFixture f;
    const auto mine = f.userFolder.getChildFile ("Mine.xml");
    f.factory ("Funky_Clean.xml").copyFileTo (mine);
    f.processor.setActivePreset (mine, true, true);
    juce::MemoryBlock state;
    f.processor.getStateInformation (state);

    QoPluginAudioProcessor restored;
    {
        const test::ScopedNoDescriptorsLeft none;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (restored.activePresetFile, mine);
        EXPECT_FALSE (restored.isActivePresetUnchanged()) << "not known to hold the sound";
        EXPECT_FALSE (restored.saveActivePreset());
        EXPECT_EQ (restored.getPresetProblem(), juce::String (PresetManager::notSavedUnreadText));
    }
    EXPECT_TRUE (restored.isActivePresetUnchanged()) << "read once it can be";

    // Damaged later: the sound is not in it.
    mine.replaceWithText ("damaged");
    EXPECT_FALSE (restored.isActivePresetUnchanged());
    EXPECT_TRUE (restored.saveActivePreset()) << "a damaged file was read: saving mends it";
    EXPECT_TRUE (restored.isActivePresetUnchanged());
}

TEST (Presets, theLoadingGuardHoldsItsWhole200Milliseconds)
{
    PresetFixture f;
    ASSERT_TRUE (test::pumpMessagesUntil ([&f] { return ! f.processor.isLoadingState; }));

    // The framework's timer thread may have last woken at any moment before the guard
    // starts, which is what could cut it short: a few rounds meet different moments.
    // The guard is seen cleared only after it cleared, so a busy machine can only make the
    // measured time longer.
    for (int round = 0; round < 3; ++round)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        f.processor.setActivePreset (f.factory ("Jazz_Clean.xml"), true, true);
        EXPECT_TRUE (f.processor.isLoadingState);
        ASSERT_TRUE (test::pumpMessagesUntil ([&f] { return ! f.processor.isLoadingState; }));
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, (double) PresetManager::loadingGuardMs) << round;
    }
}

TEST (Presets, theLoadingGuardNeverFiresIntoADeletedProcessor)
{
    const auto folders = test::installShippedContent();
    for (int i = 0; i < 3; ++i)
    {
        auto processor = std::make_unique<QoPluginAudioProcessor>();
        processor->setActivePreset (folders.factoryFolder.getChildFile ("Jazz_Clean.xml"), true, true);
        processor.reset();
    }
    test::pumpMessages (300); // under the address sanitizer a late write would be reported
}

// What the program itself wrote loads exactly as the framework alone read it before any
// check stood in front of it: every shipped preset, and a saved state.
TEST (Presets, everyShippedPresetAndASavedStateLoadExactlyAsTheFrameworkReadsThem)
{
    PresetFixture f;
    auto presets = f.folders.factoryFolder.findChildFiles (juce::File::findFiles, false, "*.xml");
    presets.add (f.processor.getDefaultPresetFile());
    ASSERT_EQ (presets.size(), 12);

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.getFileName());
        f.processor.setActivePreset (preset, true, true);

        juce::MemoryBlock block;
        ASSERT_TRUE (preset.loadFileAsData (block));
        const auto plain = test::documentOf (block);
        ASSERT_NE (plain, nullptr);

        for (auto* parameter : f.processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (f.processor.NonPresetParameterIds.contains (ranged->paramID))
                continue;

            const auto* param = plain->getChildByAttribute ("id", ranged->paramID);
            const auto expected = param != nullptr && param->hasAttribute ("value")
                                      ? ranged->convertTo0to1 (param->getStringAttribute ("value").getFloatValue())
                                      : ranged->getDefaultValue();
            EXPECT_EQ (ranged->getValue(), expected) << ranged->paramID;
        }

        EXPECT_EQ (f.processor.cabinet.getCurrentIr(), f.ir (plain->getStringAttribute ("cab_IRid").toRawUTF8()));
        EXPECT_TRUE (f.processor.isActivePresetUnchanged());

        // Its state, restored into a fresh processor, gives the same parameters and the same
        // root attributes (the framework may write a value it normalised with other digits).
        juce::MemoryBlock state;
        f.processor.getStateInformation (state);
        QoPluginAudioProcessor other;
        other.setStateInformation (state.getData(), (int) state.getSize());
        for (int i = 0; i < f.processor.getParameters().size(); ++i)
            EXPECT_EQ (other.getParameters()[i]->getValue(), f.processor.getParameters()[i]->getValue())
                << f.processor.getParameters()[i]->getName (100);

        juce::MemoryBlock again;
        other.getStateInformation (again);
        const auto saved = test::documentOf (state), savedAgain = test::documentOf (again);
        ASSERT_EQ (savedAgain->getNumAttributes(), saved->getNumAttributes());
        for (int i = 0; i < saved->getNumAttributes(); ++i)
            EXPECT_EQ (savedAgain->getStringAttribute (saved->getAttributeName (i)), saved->getAttributeValue (i))
                << saved->getAttributeName (i);
    }
}

// The top bar asks every second, and the file is read again only when its size, times or
// identity changed: a save over it by another instance is still seen.
TEST (Presets, theModifiedCheckFollowsChangesToThePresetFile)
{
    PresetFixture f;
    const auto file = f.userFolder.getChildFile ("Mine.xml");
    f.factory ("Funky_Clean.xml").copyFileTo (file);
    f.processor.setActivePreset (file, true, true);
    ASSERT_TRUE (f.processor.isActivePresetUnchanged());

    // Another instance saves over it: a value differs, the size stays the same.
    auto document = documentOfFile (file);
    auto* drive = StateDocument::findParam (*document, "odDrive");
    const auto text = drive->getStringAttribute ("value");
    drive->setAttribute ("value", text.startsWith ("0.9") ? "0.1" + text.substring (3) : "0.9" + text.substring (3));
    const auto changed = test::blockOf (*document);
    ASSERT_EQ ((juce::int64) changed.getSize(), file.getSize());
    file.replaceWithData (changed.getData(), changed.getSize());
    EXPECT_FALSE (f.processor.isActivePresetUnchanged());

    f.processor.loadActivePreset();
    EXPECT_TRUE (f.processor.isActivePresetUnchanged());

    // Gone, or a pipe in its place: nothing to compare with, and nothing waits.
    file.deleteFile();
    EXPECT_TRUE (f.processor.isActivePresetUnchanged());
    {
        test::FifoGuard pipe ({ file });
        ASSERT_TRUE (pipe.allMade());
        test::setParameter (f.processor, "odDrive", 0.33f);
        EXPECT_TRUE (f.processor.isActivePresetUnchanged());
        f.processor.loadActivePreset();
        f.processor.setActivePreset (file, true, true);
        EXPECT_FLOAT_EQ (test::valueOf (f.processor, "odDrive"), 0.33f);
        EXPECT_FALSE (pipe.hadToRelease());
    }
}
