/*
 * Tests the stage-mode document layer: parsing text into a tree of vars, judging whether it is
 * usable, upgrading an earlier release's action maps, reading and writing scene texts, and loading
 * and writing files. The helpers build an earlier-release document from the shipped default,
 * capture what load prints, and give each test a scratch folder under the home directory that is
 * wiped before and after. Load is tested as a path: read the bytes, decode and parse, fall back to
 * the default when the file is unusable (leaving it untouched), apply upgrades, and write back
 * after upgrading. The remaining tests pin how strict the reader is about JSON forms, numbers,
 * nesting, encodings and size, and how the writer handles symbolic links, failed writes and text
 * that is not UTF-8.
 */
#include <gtest/gtest.h>
#include "disk/JsonWriter.h"
#include "processor/StageModeDocument.h"
#include "support/FileSizeLimit.h"
#include "support/JsonTrees.h"

#include <unistd.h>

namespace
{
// Reads the shipped default afresh on each call; most tests compare their results against it or
// start from it.
juce::String defaultText()
{
    // The path is joined at compile time from the source-folder macro and the literal; an
    // unreadable file gives an empty string, which the first test's byte count would catch.
    return juce::File (VESKA_SOURCE_DIR "/resources/stage_mode/StageMode.json").loadFileAsString();
}

/** A document of an earlier release: the 16 actions up to "reverb". */
juce::String earlierReleaseText()
{
    // The order of these ids is the key order of the earlier release's MIDI and OSC objects, so
    // the keys an upgrade adds must land from index 16 onward.
    const char* const ids[] { "next_scene", "prev_scene", "slot_1", "slot_2", "slot_3", "slot_4", "slot_5", "slot_6",
                              "next_slot", "prev_slot", "tuner", "compressor", "overdrive", "amp_ch", "delay", "reverb" };
    auto midi = std::make_unique<juce::DynamicObject>();
    auto osc = std::make_unique<juce::DynamicObject>();
    // Each action gets a numbered program change and an address made from its id: for i = 2,
    // "slot_1" gets "PC 3" and "/slot_1".
    for (int i = 0; i < 16; ++i)
    {
        midi->setProperty (ids[i], "PC " + juce::String (i + 1));
        osc->setProperty (ids[i], juce::String ("/") + ids[i]);
    }

    // The root keeps the order MIDI, OSC, scenes; only the two action maps are old, while the
    // scenes come from the default so the document is otherwise usable.
    auto root = std::make_unique<juce::DynamicObject>();
    // release() hands each object to the var, which then owns it through reference counting.
    root->setProperty ("MIDI", midi.release());
    root->setProperty ("OSC", osc.release());
    root->setProperty ("scenes", StageModeDocument::parse (defaultText())["scenes"]);
    // Produced by the program's own writer, so the text has the same layout that a file written by
    // the program would have.
    return JsonWriter::toText (root.release());
}

// Lists property names in their stored order, which the upgrade and scene-edit tests rely on; the
// var must hold an object.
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
    // Wiping first clears anything a crashed earlier run left behind, since every instance uses
    // the same folder path.
    ScratchFolder() { folder.deleteRecursively(); folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("stage-mode-document-tests");
};

/** Runs load and captures what it prints. */
StageModeDocument::LoadResult loadCapturing (const juce::File& file, std::string& printed)
{
    // Redirects standard output until GetCapturedStdout, so the lines load prints (such as the
    // upgrade line) can be counted.
    testing::internal::CaptureStdout();
    // The default text is what load falls back to when the file is missing or unusable.
    auto result = StageModeDocument::load (file, defaultText());
    printed = testing::internal::GetCapturedStdout();
    return result;
}

// Counts occurrences anywhere in the text, restarting just past each match: "done\ndone\n" with
// "done" gives 2.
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
    // Pins the default file's size, so any change to it is noticed before the checks below, which
    // depend on its contents.
    ASSERT_EQ (text.getNumBytesAsUTF8(), 27627u);

    auto document = StageModeDocument::parse (text);
    ASSERT_TRUE (StageModeDocument::isUsable (document));
    // The writer reproduces the file exactly, including spacing, key order and line endings, so
    // loading and rewriting the default changes no byte.
    EXPECT_EQ (JsonWriter::toText (document), text);
    // The default already holds every key the upgrades test for, so none run.
    EXPECT_EQ (StageModeDocument::upgrade (document), 0);
    // Scene indices are zero-based: index 0 is the first scene and index 63 the 64th.
    EXPECT_EQ (StageModeDocument::getSceneText (document, 0, "slot_1_preset"), "Funky_Clean");
    EXPECT_EQ (StageModeDocument::getSceneText (document, 63, "name"), "SCENE 64");
    // A scene text with nothing in it reads as an empty string.
    EXPECT_EQ (StageModeDocument::getSceneText (document, 1, "slot_1_preset"), "");
}

TEST (StageModeDocument, fileOfAnEarlierReleaseGetsBothUpgradesWrittenOnce)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("StageMode.json");
    // Written with CRLF line endings, unlike the writer's output, so the comparison further down
    // shows the file really was rewritten.
    ASSERT_TRUE (file.replaceWithText (earlierReleaseText(), false, false, "\r\n"));

    std::string printed;
    const auto result = loadCapturing (file, printed);

    EXPECT_FALSE (result.usesDefault);
    // Both upgrades apply to a 16-action document, and the file is written once after both rather
    // than once per upgrade.
    EXPECT_EQ (result.upgradesApplied, 2);
    EXPECT_TRUE (result.written);
    // One done-line is printed per upgrade applied.
    EXPECT_EQ (countLines (printed, StageModeDocument::upgradeDoneLine), 2);

    for (const auto* object : { "MIDI", "OSC" })
    {
        const auto keys = keysOf (result.document[object]);
        // The 16 earlier actions plus the four added ones.
        ASSERT_EQ (keys.size(), 20) << object;
        // Joining from index 16 shows the new keys are appended after the old ones, in this order.
        EXPECT_EQ (keys.joinIntoString (",", 16), "chorus,phaser,dyn_control,tap_tempo") << object;
    }
    EXPECT_EQ (result.document["MIDI"]["chorus"].toString(), "PC 17");
    EXPECT_EQ (result.document["MIDI"]["phaser"].toString(), "PC 18");
    EXPECT_EQ (result.document["MIDI"]["dyn_control"].toString(), "PC 19");
    // tap_tempo gets a control-change value, unlike the program changes given to the other added
    // actions.
    EXPECT_EQ (result.document["MIDI"]["tap_tempo"].toString(), "CC ON 64");
    EXPECT_EQ (result.document["OSC"]["tap_tempo"].toString(), "/tap_tempo");

    // The file now matches the writer's output exactly, so the CRLF endings are gone.
    EXPECT_EQ (file.loadFileAsString(), JsonWriter::toText (result.document));

    // Read again: nothing left to upgrade, nothing written or printed.
    const auto again = loadCapturing (file, printed);
    // The second load finds every test key present, so it neither writes nor prints.
    EXPECT_EQ (again.upgradesApplied, 0);
    EXPECT_FALSE (again.written);
    EXPECT_TRUE (printed.empty());
}

TEST (StageModeDocument, upgradesRunOnlyWhenTheirTestKeyIsAbsent)
{
    {
        // The framework's parser is enough for these small inputs; an empty scenes object is all
        // the upgrade needs.
        auto document = juce::JSON::parse (R"({"MIDI": {"chorus": "PC 3"}, "OSC": {"x": "/x"}, "scenes": {}})");
        // chorus is present in MIDI, so the first upgrade is skipped and only the second one,
        // which adds dyn_control and tap_tempo, runs; OSC lacking chorus makes no difference.
        EXPECT_EQ (StageModeDocument::upgrade (document), 1);
        EXPECT_EQ (keysOf (document["MIDI"]).joinIntoString (","), "chorus,dyn_control,tap_tempo");
        // A key whose upgrade is skipped keeps the user's value.
        EXPECT_EQ (document["MIDI"]["chorus"].toString(), "PC 3");
    }
    {
        // A null value still counts as present: the upgrades test whether the key exists, not what
        // it holds.
        auto document = juce::JSON::parse (R"({"MIDI": {"chorus": null, "dyn_control": null}, "OSC": {}, "scenes": {}})");
        EXPECT_EQ (StageModeDocument::upgrade (document), 0);
    }
    {
        // An upgrade overwrites a key that is already there, in its place.
        auto document = juce::JSON::parse (R"({"MIDI": {}, "OSC": {"phaser": "/old", "a": "/a"}, "scenes": {}})");
        // With MIDI empty, both upgrades run and also write into OSC.
        EXPECT_EQ (StageModeDocument::upgrade (document), 2);
        // phaser keeps its first place, while the keys that were missing are appended after "a".
        EXPECT_EQ (keysOf (document["OSC"]).joinIntoString (","), "phaser,a,chorus,dyn_control,tap_tempo");
        // The user's address is replaced by the upgrade's own value.
        EXPECT_EQ (document["OSC"]["phaser"].toString(), "/phaser");
    }
}

TEST (StageModeDocument, unusableFileGivesTheDefaultAndStaysUntouched)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("StageMode.json");
    // Empty, not JSON, a non-object root, no scenes, an OSC that is not an object, and a text cut
    // short.
    const char* const contents[] {
        "", "not json at all", "[1, 2, 3]", R"({"MIDI": {}, "OSC": {}})", R"({"MIDI": {}, "OSC": "x", "scenes": {}})",
        R"({"MIDI": {"next_scene": "PC 1"}, "OSC": {}, "scenes": {)",
    };

    for (const auto* content : contents)
    {
        ASSERT_TRUE (file.replaceWithText (content));
        // The modification time shows that load writes nothing at all, not even the same bytes
        // again.
        const auto before = file.getLastModificationTime();

        std::string printed;
        const auto result = loadCapturing (file, printed);
        EXPECT_TRUE (result.usesDefault) << content;
        EXPECT_FALSE (result.written) << content;
        // The fallback is exactly the default document, which then needs no upgrade, so nothing is
        // printed below.
        EXPECT_EQ (JsonWriter::toText (result.document), defaultText()) << content;
        EXPECT_EQ (file.loadFileAsString(), juce::String (content));
        EXPECT_EQ (file.getLastModificationTime(), before);
        EXPECT_TRUE (printed.empty());
    }

    file.deleteFile();
    std::string printed;
    // A missing file also gives the default, and load does not create it.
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
        // The default scenes alone make the text far larger than 4096 bytes, so the write fails
        // partway through.
        test::ScopedFileSizeLimit fullDisk (4096);   // every write beyond 4 kB fails, as on a full disk
        result = loadCapturing (file, printed);
    }

    // Upgrades happen in memory before the write, so the loaded document has the new keys even
    // though the file does not.
    EXPECT_EQ (result.upgradesApplied, 2);           // upgraded in memory all the same
    EXPECT_TRUE (result.document["MIDI"].getDynamicObject()->hasProperty ("tap_tempo"));
    EXPECT_FALSE (result.written);
    // The done-line is printed only after a successful write.
    EXPECT_TRUE (printed.empty());
    EXPECT_EQ (file.loadFileAsString(), old);
    // Exactly one entry both with and without hidden files shows that no temporary file, hidden or
    // not, remains next to the old one.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A target whose folder does not exist gives an empty optional instead of a written file.
    EXPECT_FALSE (StageModeDocument::write (result.document, scratch.file ("missing-folder/StageMode.json")));
}

namespace
{
/** Makes link a symbolic link holding target as it is given (relative or absolute). */
bool makeLink (const juce::File& link, const juce::String& target)
{
    // symlink returns 0 on success and stores the target text as given; a relative target resolves
    // against the link's own folder.
    return ::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

/** Every name in a folder, hidden ones too. */
juce::StringArray namesIn (const juce::File& folder)
{
    // Includes hidden names, so a leftover temporary file would show; the sort makes comparisons
    // independent of directory order.
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());
    names.sort (true);
    return names;
}

/** A scratch folder whose "Presets" may hold a link to a file in "Synced", as a stage-mode
    file kept in a synced folder is. */
struct SyncedScratch : ScratchFolder
{
    // The base constructor runs first, so the scratch folder is already fresh when the subfolders
    // are made.
    SyncedScratch() { synced.createDirectory(); presets.createDirectory(); }

    juce::File synced = folder.getChildFile ("Synced");
    juce::File presets = folder.getChildFile ("Presets");
    // Neither target nor link exists until a test makes them.
    juce::File target = synced.getChildFile ("stage.json");
    juce::File link = presets.getChildFile ("StageMode.json");
};
} // namespace

TEST (StageModeDocument, aLinkedFileIsWrittenThroughToWhereItLeadsAndStaysALink)
{
    const SyncedScratch scratch;
    // Binds names to references to the four fixed paths.
    const auto& [synced, presets, target, link] = std::tie (scratch.synced, scratch.presets, scratch.target, scratch.link);

    auto document = StageModeDocument::parse (defaultText());

    // A relative link, an absolute one, and a link to a link.
    const auto middle = presets.getChildFile ("middle.json");
    // middle is an absolute link to target, so the third case below goes link to middle to target.
    ASSERT_TRUE (makeLink (middle, target.getFullPathName()));
    for (const auto& linkText : { juce::String ("../Synced/stage.json"), target.getFullPathName(), middle.getFullPathName() })
    {
        SCOPED_TRACE (linkText);
        // Removes the link from the previous round; the file it led to stays.
        link.deleteFile();
        ASSERT_TRUE (target.replaceWithText (defaultText()) && makeLink (link, linkText));

        // A different name each round makes each write visible in the target.
        StageModeDocument::setSceneText (document, 0, "name", "THROUGH " + linkText);
        const auto written = StageModeDocument::write (document, link);
        ASSERT_TRUE (written.has_value());

        // The write goes through the link instead of replacing it with a regular file.
        EXPECT_TRUE (link.isSymbolicLink());
        // The link still names what it named before the write.
        EXPECT_EQ (link.getLinkedTarget().getFullPathName(), presets.getChildFile (linkText).getFullPathName());
        EXPECT_EQ (target.loadFileAsString(), JsonWriter::toText (document));
        EXPECT_EQ (StageModeDocument::getSceneText (StageModeDocument::read (link), 0, "name"), "THROUGH " + linkText);
        // No temporary or backup file is left in either folder.
        EXPECT_EQ (namesIn (synced), juce::StringArray ("stage.json"));
        EXPECT_EQ (namesIn (presets), juce::StringArray ("middle.json", "StageMode.json"));
    }

    // A link to a file not there yet (a folder not synced yet) makes it there.
    target.deleteFile();
    // A dangling link into an existing folder is followed, and the write creates the file there.
    EXPECT_TRUE (StageModeDocument::write (document, link).has_value());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), JsonWriter::toText (document));

    // One that leads to a missing folder, or round in a circle, is not written, and stays.
    link.deleteFile();
    // The link leads into a folder that does not exist.
    ASSERT_TRUE (makeLink (link, "../Gone/stage.json"));
    EXPECT_FALSE (StageModeDocument::write (document, link).has_value());
    EXPECT_TRUE (link.isSymbolicLink());
    // The write does not create missing folders along the link.
    EXPECT_FALSE (scratch.folder.getChildFile ("Gone").exists());

    link.deleteFile();
    middle.deleteFile();
    // Two links pointing at each other form a loop with no file at the end.
    ASSERT_TRUE (makeLink (link, "middle.json") && makeLink (middle, "StageMode.json"));
    EXPECT_FALSE (StageModeDocument::write (document, link).has_value());
    EXPECT_TRUE (link.isSymbolicLink() && middle.isSymbolicLink());
    // Neither link is replaced, and no new file appears.
    EXPECT_EQ (namesIn (presets), juce::StringArray ("middle.json", "StageMode.json"));
}

TEST (StageModeDocument, aLinkedFileThatDidNotLoadIsMovedAsideWhereItIsAndTheLinkStays)
{
    const SyncedScratch scratch;
    const auto& [synced, presets, target, link] = std::tie (scratch.synced, scratch.presets, scratch.target, scratch.link);
    // The link's target holds unparsable text.
    ASSERT_TRUE (target.replaceWithText ("{ broken") && makeLink (link, "../Synced/stage.json"));

    testing::internal::CaptureStdout();
    // moveAside takes the path and what readContents got from it, and returns the backup file it
    // made.
    const auto backup = StageModeDocument::moveAside (link, StageModeDocument::readContents (link));
    const juce::String printed (testing::internal::GetCapturedStdout());

    // The backup goes next to the real file, named after it plus ".broken", not beside the link.
    EXPECT_EQ (backup, synced.getChildFile ("stage.json.broken"));
    EXPECT_EQ (backup.loadFileAsString(), "{ broken");
    // The printed line tells the user where the backup is.
    EXPECT_TRUE (printed.contains (backup.getFullPathName())) << printed;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (namesIn (presets), juce::StringArray ("StageMode.json"));

    // The link now leads nowhere: nothing more to move, and the next write goes through it.
    EXPECT_EQ (StageModeDocument::moveAside (link, StageModeDocument::readContents (link)), juce::File());
    const auto document = StageModeDocument::parse (defaultText());
    EXPECT_TRUE (StageModeDocument::write (document, link).has_value());
    EXPECT_EQ (target.loadFileAsString(), defaultText());
    // The backup stays beside the newly written file.
    EXPECT_EQ (namesIn (synced), juce::StringArray ("stage.json", "stage.json.broken"));
}

TEST (StageModeDocument, sceneEditsAddMissingScenesAndKeepTheOrder)
{
    auto document = StageModeDocument::parse (defaultText());
    // Drops the seventh scene, which index 6 addresses.
    document["scenes"].getDynamicObject()->removeProperty ("scene_7");

    // A missing scene reads as an empty text.
    EXPECT_EQ (StageModeDocument::getSceneText (document, 6, "name"), "");
    EXPECT_TRUE (StageModeDocument::setSceneText (document, 6, "slot_2_name", "CLEAN"));
    EXPECT_EQ (StageModeDocument::getSceneText (document, 6, "slot_2_name"), "CLEAN");
    // A scene that setSceneText recreates is appended at the end of scenes, not put back in
    // numeric order.
    EXPECT_EQ (keysOf (document["scenes"]).strings.getLast(), "scene_7");

    EXPECT_TRUE (StageModeDocument::setSceneText (document, 4, "slot_3_preset", "Jazz_Clean"));
    // Replacing an existing key keeps it at the same position within its scene.
    EXPECT_EQ (keysOf (document["scenes"]["scene_5"])[6], "slot_3_preset");   // replaced in place

    // Only indices 0 to 63 are accepted; anything else changes nothing and returns false.
    EXPECT_FALSE (StageModeDocument::setSceneText (document, 64, "name", "X"));
    EXPECT_FALSE (StageModeDocument::setSceneText (document, -1, "name", "X"));
}

namespace
{
/** A usable document with one more root property of the given JSON text. */
juce::String usableWith (const char* valueText)
{
    // Made from the bytes as they are, valid UTF-8 or not.
    const auto text = std::string (R"({"MIDI": {}, "OSC": {}, "scenes": {}, "x": )") + valueText + "}";
    // The byte count is passed explicitly, so every byte, including ones that are not valid UTF-8,
    // reaches the conversion.
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// Copies exactly size bytes, so embedded zero bytes are kept.
juce::MemoryBlock bytesOf (const std::string& text) { return { text.data(), text.size() }; }

/** The text as UTF-16 with its byte-order mark. */
juce::MemoryBlock utf16 (const juce::String& text, bool bigEndian)
{
    juce::MemoryOutputStream out;
    // The byte-order mark: FF FE for little-endian, FE FF for big-endian.
    out.writeByte ((char) (bigEndian ? 0xfe : 0xff));
    out.writeByte ((char) (bigEndian ? 0xff : 0xfe));
    // Each UTF-16 unit is written until the terminating zero, which is not written; a character
    // above U+FFFF gives two units.
    const auto units = text.toUTF16();
    for (auto p = units.getAddress(); *p != 0; ++p)
        bigEndian ? out.writeShortBigEndian ((short) *p) : out.writeShort ((short) *p);
    return out.getMemoryBlock();
}
} // namespace

TEST (StageModeDocument, readerTakesOnlyFormsItReadsExactly)
{
    struct Case { const char* value; bool accepted; };
    // Each value is placed as a root property of an otherwise usable document, so only the value
    // decides acceptance.
    const Case cases[] {
        // What the parser reads as JSON means.
        { R"("plain")", true }, { R"('single quotes')", true }, { R"("\" \' \\ \/ \a \b \f \n \r \t")", true },
        { R"("\u00e9\uFFFD\u0001")", true }, { "\"\xf0\x9f\x8e\xb8 \xe2\x82\xac \xc3\xa9\"", true },
        { "\"raw\tcontrol\x01\"", true }, { "[1, 2,]", true }, { R"({"a": {}, "b": [],})", true },
        { "[true, false, null]", true }, { "-0", true }, { "123456789012345678", true }, { "-123456789012345678", true },
        { "1.5e-300", true }, { "1.7976931348623157e308", true }, { "0.000000000000000001", true },
        { "0E+367", true }, { "4.9e-324", true }, { "1e-9999", true }, { "007", true }, { " \t\r\n\v\f[]", true },

        // Numbers longer than the limits, or beyond the largest double.
        { "1234567890123456789", false }, { "-99999999999999999999", false }, { "1e99999", false },
        { "1e99999999999", false }, { "0.0000000000000000001", false }, { "2E+308", false }, { "1e9999", false },
        { "-0.00001e9999", false },
        { "-", false }, { "- 1", false }, { "-x", false }, { "+1", false }, { "1.", false }, { ".5", false },
        { "1e", false }, { "1e+", false }, { "0x10", false }, { "NaN", false }, { "Infinity", false },

        // A character above U+FFFF as an escaped pair, as standard JSON writers write it.
        { R"("\ud83c\udfb8")", true }, { R"("\uD83C\uDFB8\udbff\udfff \ud800\udc00")", true },

        // Escapes it drops or turns into text that is not UTF-8: a zero, a surrogate half
        // without its partner.
        { R"("\x")", false }, { R"("\0")", false }, { R"("\u0000")", false }, { R"("\ud800")", false },
        { R"("\uDFFFx")", false }, { R"("\udfb8\ud83c")", false }, { R"("\ud83c\ud83c")", false },
        { R"("\ud83cx")", false }, { R"("\ud83c\u0041")", false }, { R"("\ud83c\")", false }, { R"("\ud83c\udfb")", false },
        { R"("\ud83c\n")", false }, { R"("\u12")", false }, { R"("\u12g4")", false },
        { "\"\\", false },

        // Bytes that are not UTF-8.
        { "\"\x80\"", false }, { "\"\xc3(\"", false }, { "\"\xc0\xaf\"", false }, { "\"\xe0\x80\xaf\"", false },
        { "\"\xed\xa0\x80\"", false }, { "\"\xf4\x90\x80\x80\"", false }, { "\"\xf8\x88\x80\x80\x80\"", false },
        { "\"\xff\"", false }, { "\"\xe2\x82\"", false },

        // Other forms.
        { R"({"": 1})", false }, { R"({'key': 1})", false }, { R"({"a" 1})", false }, { "[,]", false },
        { "[1 2]", false }, { "tru", false }, { "nullx", false }, { "\"open", false }, { "[", false },
        { "undefined", false }, { "\xc2\xa0[]", false },
    };

    for (const auto& c : cases)
    {
        const auto text = usableWith (c.value);
        const auto document = StageModeDocument::parse (text);
        // Acceptance is judged by isUsable on the parsed tree, not by parse alone.
        EXPECT_EQ (StageModeDocument::isUsable (document), c.accepted) << c.value;

        // What it accepts, the program writes back in a form it accepts again, unchanged.
        if (c.accepted)
        {
            // Whatever is accepted must survive a write and a re-read as the same tree.
            const auto reread = StageModeDocument::parse (JsonWriter::toText (document));
            EXPECT_TRUE (test::isSameTree (reread, document)) << c.value;
        }
    }

    // Escapes such as \a and \' are accepted and decoded to the characters they name.
    EXPECT_EQ (StageModeDocument::parse (usableWith (R"("\a\'\u00e9")"))["x"].toString(), juce::String::fromUTF8 ("\a'\xc3\xa9"));
    // Each escaped surrogate pair combines into a single four-byte UTF-8 character.
    EXPECT_EQ (StageModeDocument::parse (usableWith (R"("\ud83c\udfb8\uDBFF\uDFFF")"))["x"].toString(),
               juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8\xf4\x8f\xbf\xbf"));
    // An 18-digit integer is kept exactly as a 64-bit integer instead of being rounded through a
    // double.
    EXPECT_EQ (static_cast<juce::int64> (StageModeDocument::parse (usableWith ("-123456789012345678"))["x"]), -123456789012345678LL);
    EXPECT_EQ (static_cast<double> (StageModeDocument::parse (usableWith ("0.000000000000000001"))["x"]), 1.0e-18);

    // After the root only whitespace may follow: the parser would drop the rest unseen.
    EXPECT_TRUE (StageModeDocument::isUsable (StageModeDocument::parse (usableWith ("1") + " \r\n")));
    EXPECT_FALSE (StageModeDocument::isUsable (StageModeDocument::parse (usableWith ("1") + "{}")));
    EXPECT_FALSE (StageModeDocument::isUsable (StageModeDocument::parse (usableWith ("1") + "x")));
}

TEST (StageModeDocument, numbersAreReadAsTheNearestDoubleAndWrittenBackToTheSameValue)
{
    // The framework's parser reads 0E+367 as infinity and 4.9e-324 as 0, and writes
    // 0.000987654321098765 with 19 fraction digits, which the reader then refuses.
    struct Case { const char* text; juce::var value; const char* written; };
    // Each case gives the input text, the value it must read as, and the exact text the writer
    // must produce for it.
    const Case cases[] {
        { "0", 0, "0" }, { "-0", 0, "0" }, { "007", 7, "7" }, { "2147483647", 2147483647, "2147483647" },
        { "-2147483647", -2147483647, "-2147483647" }, { "2147483648", (juce::int64) 2147483648LL, "2147483648" },
        { "-2147483648", (juce::int64) -2147483648LL, "-2147483648" },
        { "-123456789012345678", (juce::int64) -123456789012345678LL, "-123456789012345678" },

        { "3.0", 3.0, "3.0" }, { "1E5", 100000.0, "1e+05" }, { "0.1", 0.1, "0.1" }, { "-0.0", -0.0, "-0.0" },
        { "0.000987654321098765", 0.000987654321098765, "0.000987654321098765" },
        { "0.000000000000000001", 1.0e-18, "1e-18" },
        { "123456789012345678.5", 123456789012345678.5, "123456789012345680.0" },
        { "1.2345678901234567e20", 1.2345678901234567e20, "1.2345678901234567e+20" },
        { "1.2345678901234567e-4", 1.2345678901234567e-4, "1.2345678901234567e-04" },
        { "0E+367", 0.0, "0.0" }, { "0.0e-9999", 0.0, "0.0" },
        { "4.9e-324", 4.9e-324, "5e-324" }, { "2.2250738585072011e-308", 2.2250738585072011e-308, "2.225073858507201e-308" },
        { "1e-400", 0.0, "0.0" }, { "-1e-400", -0.0, "-0.0" },
        { "1.7976931348623157e308", std::numeric_limits<double>::max(), "1.7976931348623157e+308" },
        { "-17976931348623157e292", std::numeric_limits<double>::lowest(), "-1.7976931348623157e+308" },
    };

    for (const auto& c : cases)
    {
        const auto value = StageModeDocument::parse (usableWith (c.text))["x"];
        EXPECT_TRUE (test::isSameTree (value, c.value)) << c.text << " read as " << value.toString();

        const auto written = JsonWriter::toText (value);
        EXPECT_EQ (written, c.written) << c.text;
        // The written form must read back as the same value, so each number survives a write and
        // re-read unchanged.
        EXPECT_TRUE (test::isSameTree (StageModeDocument::parse (usableWith (written.toRawUTF8()))["x"], c.value)) << c.text;
    }
}

TEST (StageModeDocument, nestingIsBoundedWithoutRecursion)
{
    // The root is one level: 31 more are accepted, a 32nd is not.
    struct Case { int levels; bool accepted; };
    // With the root object as one level, 31 brackets make 32 levels and are accepted, while 32
    // brackets are refused.
    for (const auto& c : { Case { 31, true }, Case { 32, false }, Case { 1000, false }, Case { 100000, false } })
    {
        const auto nested = juce::String::repeatedString ("[", c.levels) + juce::String::repeatedString ("]", c.levels);
        EXPECT_EQ (StageModeDocument::isUsable (StageModeDocument::parse (usableWith (nested.toRawUTF8()))), c.accepted) << c.levels;

        // The same limit holds for nested objects around a single number.
        const auto objects = juce::String::repeatedString (R"({"a": )", c.levels) + "1" + juce::String::repeatedString ("}", c.levels);
        EXPECT_EQ (StageModeDocument::isUsable (StageModeDocument::parse (usableWith (objects.toRawUTF8()))), c.accepted) << c.levels;
    }

    // Opened and never closed, as a file of nothing but brackets is.
    for (const auto* opener : { "[", "{\"a\":", "[{\"a\":" })
        EXPECT_FALSE (StageModeDocument::isUsable (StageModeDocument::parse (juce::String::repeatedString (opener, 100000))));

    // A document nested too deep is not written either.
    auto deep = juce::var (juce::Array<juce::var>());
    // Forty wraps around an empty array nest far past the limit once placed under the root.
    for (int i = 0; i < 40; ++i)
        deep = juce::var (juce::Array<juce::var> { deep });
    auto document = StageModeDocument::parse (defaultText());
    document.getDynamicObject()->setProperty ("x", deep);
    ScratchFolder scratch;
    // The writer refuses a tree deeper than the reader would accept, and creates no file.
    EXPECT_FALSE (StageModeDocument::write (document, scratch.file ("StageMode.json")).has_value());
    EXPECT_FALSE (scratch.file ("StageMode.json").exists());
}

TEST (StageModeDocument, fileContentsAreDecodedAsTheFrameworkDecodesTextAndChecked)
{
    const auto text = defaultText();
    const std::string utf8 = text.toStdString();
    // Every encoding below must load to the same document as the plain UTF-8 text.
    const auto expected = JsonWriter::toText (StageModeDocument::parse (text));
    const auto loads = [&] (const juce::MemoryBlock& contents)
    { return JsonWriter::toText (StageModeDocument::parseContents (contents)) == expected; };

    EXPECT_TRUE (loads (bytesOf (utf8)));
    // A UTF-8 byte-order mark is skipped.
    EXPECT_TRUE (loads (bytesOf ("\xef\xbb\xbf" + utf8)));
    // UTF-16 with a byte-order mark in either byte order is accepted.
    EXPECT_TRUE (loads (utf16 (text, false)));
    EXPECT_TRUE (loads (utf16 (text, true)));

    // A zero byte would end the framework's text early, dropping what follows it.
    auto withZero = utf8;
    // A zero byte inside the text makes the document unusable instead of being silently cut off at
    // that point.
    withZero.insert (withZero.size() - 1, std::string (1, '\0'));
    EXPECT_FALSE (StageModeDocument::isUsable (StageModeDocument::parseContents (bytesOf (withZero))));
    // A zero byte after a complete document, followed by more text, is refused too.
    withZero = utf8 + std::string (1, '\0') + "{}";
    EXPECT_FALSE (StageModeDocument::isUsable (StageModeDocument::parseContents (bytesOf (withZero))));

    // UTF-16 whose units the framework would not decode one to one, or cut in a unit.
    const auto guitar = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8");
    // Only "SCENE 1" followed by a quote is replaced, not "SCENE 10"; the new character needs two
    // UTF-16 units, and such text is refused.
    EXPECT_FALSE (StageModeDocument::isUsable (StageModeDocument::parseContents (utf16 (text.replace ("SCENE 1\"", guitar + "\""), false))));
    auto cut = utf16 (text, false);
    // Dropping the last byte leaves an odd byte count, cutting the final unit in half.
    cut.setSize (cut.getSize() - 1);
    EXPECT_FALSE (StageModeDocument::isUsable (StageModeDocument::parseContents (cut)));
    // A little-endian mark, then '{', a zero unit and '}'.
    const char zeroUnit[] { (char) 0xff, (char) 0xfe, '{', 0, 0, 0, '}', 0 };
    EXPECT_FALSE (StageModeDocument::isUsable (StageModeDocument::parseContents ({ zeroUnit, sizeof (zeroUnit) })));
}

TEST (StageModeDocument, filesLargerThanTheLimitAreNeitherReadNorWritten)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("StageMode.json");

    // A scene name long enough to put the text just under, then just over, the limit.
    const auto withNameOfLength = [] (size_t length)
    {
        auto document = StageModeDocument::parse (defaultText());
        StageModeDocument::setSceneText (document, 0, "name", juce::String::repeatedString ("N", (int) length));
        return document;
    };
    // The size of the text with an empty name; adding N one-byte characters makes it overhead + N
    // bytes.
    const auto overhead = JsonWriter::toText (withNameOfLength (0)).getNumBytesAsUTF8();
    // Exactly maximumFileBytes when written.
    const auto largest = withNameOfLength (StageModeDocument::maximumFileBytes - overhead);
    const auto tooLarge = withNameOfLength (StageModeDocument::maximumFileBytes - overhead + 1);

    const auto written = StageModeDocument::write (largest, file);
    ASSERT_TRUE (written.has_value());
    // A file of exactly the limit is written and read, so the limit is inclusive.
    EXPECT_EQ (written->getSize(), StageModeDocument::maximumFileBytes);
    EXPECT_TRUE (StageModeDocument::isUsable (StageModeDocument::read (file)));

    // One byte over makes the write fail, and the existing file stays as it was.
    EXPECT_FALSE (StageModeDocument::write (tooLarge, file).has_value());
    EXPECT_TRUE (file.loadFileAsString() == JsonWriter::toText (largest)) << "the file stays as it was";

    // Written directly, bypassing the writer's check, to test the read side of the limit.
    ASSERT_TRUE (file.replaceWithText (JsonWriter::toText (tooLarge)));
    EXPECT_EQ (StageModeDocument::readContents (file).outcome, Disk::Read::Outcome::tooLarge);
    std::string printed;
    const auto result = loadCapturing (file, printed);
    EXPECT_TRUE (result.usesDefault);
    // The oversized file is left as it is, not moved or truncated.
    EXPECT_EQ (file.getSize(), (juce::int64) StageModeDocument::maximumFileBytes + 1);
}

TEST (StageModeDocument, textsThatAreNotUtf8AreWrittenSoTheFileLoadsAgain)
{
    // Texts as the framework makes them from bytes that are not UTF-8 (a file name may hold
    // such bytes): a lone continuation byte, an encoded surrogate half, a cut sequence.
    const char* const names[] { "A\x80Z", "A\xed\xa0\x80Z", "A\xe2\x82", "A\xff\xff\xff\xffZ" };

    // Each text must come out of a write and re-read usable and stable: writing it again gives the
    // same text.
    for (const auto* name : names)
    {
        auto document = StageModeDocument::parse (defaultText());
        StageModeDocument::setSceneText (document, 0, "slot_1_preset", juce::String::fromUTF8 (name, (int) std::strlen (name)));

        const auto text = JsonWriter::toText (document);
        const auto reread = StageModeDocument::parse (text);
        ASSERT_TRUE (StageModeDocument::isUsable (reread)) << juce::String::toHexString (name, (int) std::strlen (name));
        // The valid part of the text survives around whatever the invalid bytes become.
        EXPECT_TRUE (StageModeDocument::getSceneText (reread, 0, "slot_1_preset").startsWith ("A"));
        EXPECT_TRUE (JsonWriter::toText (reread) == text);
    }

    // What UTF-8 cannot hold at all is written as the replacement character.
    auto document = StageModeDocument::parse (defaultText());
    // The encoded surrogate half comes back as one replacement character between A and Z.
    StageModeDocument::setSceneText (document, 0, "name", juce::String::fromUTF8 (names[1], (int) std::strlen (names[1])));
    EXPECT_EQ (StageModeDocument::getSceneText (StageModeDocument::parse (JsonWriter::toText (document)), 0, "name"),
               juce::String::fromUTF8 ("A\xef\xbf\xbdZ"));
}
