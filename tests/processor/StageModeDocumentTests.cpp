#include <gtest/gtest.h>
#include "processor/JsonWriter.h"
#include "processor/StageModeDocument.h"
#include "support/FileSizeLimit.h"

namespace
{
juce::String defaultText()
{
    return juce::File (VESKA_SOURCE_DIR "/resources/stage_mode/StageMode.json").loadFileAsString();
}

/** A document of an earlier release: the 16 actions up to "reverb". */
juce::String earlierReleaseText()
{
    const char* const ids[] { "next_scene", "prev_scene", "slot_1", "slot_2", "slot_3", "slot_4", "slot_5", "slot_6",
                              "next_slot", "prev_slot", "tuner", "compressor", "overdrive", "amp_ch", "delay", "reverb" };
    auto midi = std::make_unique<juce::DynamicObject>();
    auto osc = std::make_unique<juce::DynamicObject>();
    for (int i = 0; i < 16; ++i)
    {
        midi->setProperty (ids[i], "PC " + juce::String (i + 1));
        osc->setProperty (ids[i], juce::String ("/") + ids[i]);
    }

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("MIDI", midi.release());
    root->setProperty ("OSC", osc.release());
    root->setProperty ("scenes", StageModeDocument::parse (defaultText())["scenes"]);
    return JsonWriter::toText (root.release());
}

juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    for (const auto& property : object.getDynamicObject()->getProperties())
        keys.add (property.name.toString());
    return keys;
}

/** A scratch folder under the test's private home (the temporary folder is shared by parallel tests). */
struct ScratchFolder
{
    ScratchFolder() { folder.deleteRecursively(); folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("stage-mode-document-tests");
};

/** Runs load and captures what it prints. */
StageModeDocument::LoadResult loadCapturing (const juce::File& file, std::string& printed)
{
    testing::internal::CaptureStdout();
    auto result = StageModeDocument::load (file, defaultText());
    printed = testing::internal::GetCapturedStdout();
    return result;
}

int countLines (const std::string& text, const std::string& line)
{
    int count = 0;
    for (auto at = text.find (line); at != std::string::npos; at = text.find (line, at + 1))
        ++count;
    return count;
}
} // namespace

TEST (StageModeDocument, defaultDocumentReadsAndWritesBackByteForByte)
{
    const auto text = defaultText();
    ASSERT_EQ (text.getNumBytesAsUTF8(), 27627u);

    auto document = StageModeDocument::parse (text);
    ASSERT_TRUE (StageModeDocument::isUsable (document));
    EXPECT_EQ (JsonWriter::toText (document), text);
    EXPECT_EQ (StageModeDocument::upgrade (document), 0);
    EXPECT_EQ (StageModeDocument::getSceneText (document, 0, "slot_1_preset"), "Funky_Clean");
    EXPECT_EQ (StageModeDocument::getSceneText (document, 63, "name"), "SCENE 64");
    EXPECT_EQ (StageModeDocument::getSceneText (document, 1, "slot_1_preset"), "");
}

TEST (StageModeDocument, writerEscapesOnlyWhatJsonNeedsAndKeepsUnicodeRaw)
{
    struct Case { juce::String value; const char* written; };
    const Case cases[] {
        { "say \"hi\"", R"("say \"hi\"")" },
        { "C:\\gig", R"("C:\\gig")" },
        { juce::String::fromUTF8 ("\b\t\n\f\r"), R"("\b\t\n\f\r")" },
        { juce::String::charToString (1) + juce::String::charToString (7) + juce::String::charToString (0x1f), R"("\u0001\u0007\u001f")" },
        { juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8 / \x7f"), "\"Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8 / \x7f\"" },
    };

    for (const auto& c : cases)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("k", c.value);
        const juce::var document (object.release());

        const auto text = JsonWriter::toText (document);
        EXPECT_EQ (text, juce::String::fromUTF8 ("{\r\n  \"k\": ") + juce::String::fromUTF8 (c.written) + "\r\n}");
        EXPECT_EQ (juce::JSON::parse (text)["k"].toString(), c.value) << c.written;
    }
}

TEST (StageModeDocument, writerFormatsNestingAndOtherValues)
{
    const auto document = juce::JSON::parse (R"({"a": {"b": 1, "c": [true, null], "d": {}}, "e": []})");
    EXPECT_EQ (JsonWriter::toText (document),
               "{\r\n  \"a\": {\r\n    \"b\": 1,\r\n    \"c\": [\r\n      true,\r\n      null\r\n    ],\r\n"
               "    \"d\": {\r\n    }\r\n  },\r\n  \"e\": []\r\n}");
}

TEST (StageModeDocument, fileOfAnEarlierReleaseGetsBothUpgradesWrittenOnce)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("StageMode.json");
    ASSERT_TRUE (file.replaceWithText (earlierReleaseText(), false, false, "\r\n"));

    std::string printed;
    const auto result = loadCapturing (file, printed);

    EXPECT_FALSE (result.usesDefault);
    EXPECT_EQ (result.upgradesApplied, 2);
    EXPECT_TRUE (result.written);
    EXPECT_EQ (countLines (printed, StageModeDocument::upgradeDoneLine), 2);

    for (const auto* object : { "MIDI", "OSC" })
    {
        const auto keys = keysOf (result.document[object]);
        ASSERT_EQ (keys.size(), 20) << object;
        EXPECT_EQ (keys.joinIntoString (",", 16), "chorus,phaser,dyn_control,tap_tempo") << object;
    }
    EXPECT_EQ (result.document["MIDI"]["chorus"].toString(), "PC 17");
    EXPECT_EQ (result.document["MIDI"]["phaser"].toString(), "PC 18");
    EXPECT_EQ (result.document["MIDI"]["dyn_control"].toString(), "PC 19");
    EXPECT_EQ (result.document["MIDI"]["tap_tempo"].toString(), "CC ON 64");
    EXPECT_EQ (result.document["OSC"]["tap_tempo"].toString(), "/tap_tempo");

    EXPECT_EQ (file.loadFileAsString(), JsonWriter::toText (result.document));

    // Read again: nothing left to upgrade, nothing written or printed.
    const auto again = loadCapturing (file, printed);
    EXPECT_EQ (again.upgradesApplied, 0);
    EXPECT_FALSE (again.written);
    EXPECT_TRUE (printed.empty());
}

TEST (StageModeDocument, upgradesRunOnlyWhenTheirTestKeyIsAbsent)
{
    {
        auto document = juce::JSON::parse (R"({"MIDI": {"chorus": "PC 3"}, "OSC": {"x": "/x"}, "scenes": {}})");
        EXPECT_EQ (StageModeDocument::upgrade (document), 1);
        EXPECT_EQ (keysOf (document["MIDI"]).joinIntoString (","), "chorus,dyn_control,tap_tempo");
        EXPECT_EQ (document["MIDI"]["chorus"].toString(), "PC 3");
    }
    {
        auto document = juce::JSON::parse (R"({"MIDI": {"chorus": null, "dyn_control": null}, "OSC": {}, "scenes": {}})");
        EXPECT_EQ (StageModeDocument::upgrade (document), 0);
    }
    {
        // An upgrade overwrites a key that is already there, in its place.
        auto document = juce::JSON::parse (R"({"MIDI": {}, "OSC": {"phaser": "/old", "a": "/a"}, "scenes": {}})");
        EXPECT_EQ (StageModeDocument::upgrade (document), 2);
        EXPECT_EQ (keysOf (document["OSC"]).joinIntoString (","), "phaser,a,chorus,dyn_control,tap_tempo");
        EXPECT_EQ (document["OSC"]["phaser"].toString(), "/phaser");
    }
}

TEST (StageModeDocument, unusableFileGivesTheDefaultAndStaysUntouched)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("StageMode.json");
    const char* const contents[] {
        "", "not json at all", "[1, 2, 3]", R"({"MIDI": {}, "OSC": {}})", R"({"MIDI": {}, "OSC": "x", "scenes": {}})",
        R"({"MIDI": {"next_scene": "PC 1"}, "OSC": {}, "scenes": {)",
    };

    for (const auto* content : contents)
    {
        ASSERT_TRUE (file.replaceWithText (content));
        const auto before = file.getLastModificationTime();

        std::string printed;
        const auto result = loadCapturing (file, printed);
        EXPECT_TRUE (result.usesDefault) << content;
        EXPECT_FALSE (result.written) << content;
        EXPECT_EQ (JsonWriter::toText (result.document), defaultText()) << content;
        EXPECT_EQ (file.loadFileAsString(), juce::String (content));
        EXPECT_EQ (file.getLastModificationTime(), before);
        EXPECT_TRUE (printed.empty());
    }

    file.deleteFile();
    std::string printed;
    EXPECT_TRUE (loadCapturing (file, printed).usesDefault);
    EXPECT_FALSE (file.exists());
}

TEST (StageModeDocument, failedWriteKeepsTheOldFileAndLeavesNoTemporaryBehind)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("StageMode.json");
    ASSERT_TRUE (file.replaceWithText (earlierReleaseText()));
    const auto old = file.loadFileAsString();

    std::string printed;
    StageModeDocument::LoadResult result;
    {
        test::ScopedFileSizeLimit fullDisk (4096);   // every write beyond 4 kB fails, as on a full disk
        result = loadCapturing (file, printed);
    }

    EXPECT_EQ (result.upgradesApplied, 2);           // upgraded in memory all the same
    EXPECT_TRUE (result.document["MIDI"].getDynamicObject()->hasProperty ("tap_tempo"));
    EXPECT_FALSE (result.written);
    EXPECT_TRUE (printed.empty());
    EXPECT_EQ (file.loadFileAsString(), old);
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    EXPECT_FALSE (StageModeDocument::write (result.document, scratch.file ("missing-folder/StageMode.json")));
}

TEST (StageModeDocument, sceneEditsAddMissingScenesAndKeepTheOrder)
{
    auto document = StageModeDocument::parse (defaultText());
    document["scenes"].getDynamicObject()->removeProperty ("scene_7");

    EXPECT_EQ (StageModeDocument::getSceneText (document, 6, "name"), "");
    EXPECT_TRUE (StageModeDocument::setSceneText (document, 6, "slot_2_name", "CLEAN"));
    EXPECT_EQ (StageModeDocument::getSceneText (document, 6, "slot_2_name"), "CLEAN");
    EXPECT_EQ (keysOf (document["scenes"]).strings.getLast(), "scene_7");

    EXPECT_TRUE (StageModeDocument::setSceneText (document, 4, "slot_3_preset", "Jazz_Clean"));
    EXPECT_EQ (keysOf (document["scenes"]["scene_5"])[6], "slot_3_preset");   // replaced in place

    EXPECT_FALSE (StageModeDocument::setSceneText (document, 64, "name", "X"));
    EXPECT_FALSE (StageModeDocument::setSceneText (document, -1, "name", "X"));
}
