/*
 * Tests that UserGuide::findFor picks the guide beside a module file, or in its bundle's Resources
 * folder, and that the shipped guide matches the docs copy in the source tree. They also check
 * that the guide names each remote action with its OSC address and default MIDI assignment, and
 * that each picture it shows has the width and height its tag states. ScratchFolder gives each
 * lookup case a fresh folder of empty files, so only where a file lies and whether it is a file
 * decides the answer.
 */
#include <gtest/gtest.h>

#include "editor/UserGuide.h"
#include "processor/QoPluginAudioProcessor.h"

namespace
{
/** An empty folder in the test's private home, removed again at the end. */
struct ScratchFolder
{
    // Deleting first clears whatever a run that stopped before the destructor left behind.
    ScratchFolder() { folder.deleteRecursively(); folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    /** Creates the file at the relative path (with its folders) and returns it. */
    juce::File add (const juce::String& relativePath) const
    {
        const auto file = folder.getChildFile (relativePath);
        // File::create also makes the missing parent folders; the guide's content never matters to
        // findFor.
        file.create();
        return file;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("guide-scratch");
};
} // namespace

TEST (UserGuide, isFoundBesideTheProgramOrInTheBundlesResourcesFolder)
{
    const juce::String guide (UserGuide::fileName);
    const juce::String library ("VESKA.vst3/Contents/x86_64-linux/VESKA.so");

    struct Case { const char* what; juce::StringArray files; juce::String module; juce::String expected; };
    const Case cases[] {
        { "standalone program", { "bin/VESKA", "bin/" + guide }, "bin/VESKA", "bin/" + guide },
        { "VST3 bundle", { library, "VESKA.vst3/Contents/Resources/" + guide }, library,
          "VESKA.vst3/Contents/Resources/" + guide },
        { "a guide beside the library comes first", { library, "VESKA.vst3/Contents/x86_64-linux/" + guide,
                                                      "VESKA.vst3/Contents/Resources/" + guide },
          library, "VESKA.vst3/Contents/x86_64-linux/" + guide },
        { "no guide shipped", { "bin/VESKA", "bin/README" }, "bin/VESKA", {} },
        { "a folder of the guide's name is no guide", { "bin/VESKA", "bin/" + guide + "/index.html" }, "bin/VESKA", {} },
    };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        for (const auto& file : c.files)
            scratch.add (file);

        // An empty expected path stands for "no guide", which findFor reports as a default
        // juce::File.
        const auto expected = c.expected.isEmpty() ? juce::File() : scratch.folder.getChildFile (c.expected);
        EXPECT_EQ (UserGuide::findFor (scratch.folder.getChildFile (c.module)), expected) << c.what;
    }

    EXPECT_EQ (UserGuide::findFor (juce::File()), juce::File());
}

TEST (UserGuide, theShippedGuideListsEveryRemoteActionWithItsDefaultMidiAndOscAssignment)
{
    // The build copies the guide beside the test program, as beside the standalone program.
    const auto guide = UserGuide::find();
    ASSERT_TRUE (guide.existsAsFile());
    // A stale copy beside the program fails here, since it must equal the source tree's docs file
    // exactly.
    EXPECT_EQ (guide.loadFileAsString(), juce::File (VESKA_SOURCE_DIR "/docs").getChildFile (UserGuide::fileName).loadFileAsString());

    // A fresh processor in the test's empty home reads the default stage-mode file.
    QoPluginAudioProcessor processor;
    const auto text = guide.loadFileAsString();
    // Pinning the count makes an added or removed action fail here instead of passing the loop
    // unchecked.
    ASSERT_EQ (processor.actionDisplayNames.size(), 20);

    for (int i = 0; i < processor.actionDisplayNames.size(); ++i)
    {
        EXPECT_TRUE (text.contains ("<td>" + processor.actionDisplayNames[i] + "</td>")) << processor.actionDisplayNames[i];
        EXPECT_TRUE (text.contains ("<code>" + processor.oscAddresses[i] + "</code>")) << processor.oscAddresses[i];
        EXPECT_TRUE (text.contains ("<td>" + processor.midiActionMap.getText (i, true) + "</td>"))
            << processor.midiActionMap.getText (i, true);
    }
}

TEST (UserGuide, everyPictureOfTheShippedGuideLiesBesideItAtItsStatedSize)
{
    const auto guide = UserGuide::find();
    ASSERT_TRUE (guide.existsAsFile());
    const auto folder = guide.getParentDirectory();
    const auto text = guide.loadFileAsString();

    const auto attribute = [] (const juce::String& tag, const juce::String& name)
    {
        // Returns the text between ` name="` and the next quote, or empty when the attribute is
        // absent; `<img src="a.png" width="40"` gives "40" for width.
        return tag.fromFirstOccurrenceOf (" " + name + "=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    };

    int pictures = 0;
    // Each search restarts one past the last match, so each img tag is visited once.
    for (int at = text.indexOf ("<img "); at >= 0; at = text.indexOf (at + 1, "<img "))
    {
        const auto tag = text.substring (at, text.indexOfChar (at, '>'));
        const auto source = attribute (tag, "src");
        ++pictures;

        // A relative path inside the guide's folder, so it holds wherever the guide is copied.
        const auto file = folder.getChildFile (source);
        // Rejects sources such as "../a.png" that resolve outside the guide's folder.
        EXPECT_TRUE (file.isAChildOf (folder)) << source;

        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid()) << source;
        // Comparing as strings makes a missing width attribute, read as empty, fail.
        EXPECT_EQ (juce::String (image.getWidth()), attribute (tag, "width")) << source;
        EXPECT_EQ (juce::String (image.getHeight()), attribute (tag, "height")) << source;
    }

    // Guards against a guide whose pictures the scan never finds, which would pass the loop
    // vacuously.
    EXPECT_GE (pictures, 8);
}
