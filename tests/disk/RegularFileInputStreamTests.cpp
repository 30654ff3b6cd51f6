/*
 * Checks that Disk::readWhole and RegularFileInputStream open regular files, including through a
 * symbolic link, and turn away named pipes, folders, devices and missing paths without ever
 * blocking. The pipes come from test::FifoGuard, and each test ends by asserting hadToRelease is
 * false, meaning no reader got stuck on a pipe. The first test runs a table of files and size
 * limits through both readers, then seeks and reads within one open stream. The second puts a pipe
 * in place of each shipped start-up file in turn and runs a processor through preparation and one
 * block.
 */
#include <gtest/gtest.h>

#include "disk/Disk.h"
#include "disk/RegularFileInputStream.h"
#include "support/DataFolderFixture.h"
#include "support/FifoGuard.h"

namespace
{
// The folder sits under the system temp directory and is created if absent; the first test deletes
// it recursively when it ends.
juce::File scratchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veska-regular-file");
    folder.createDirectory();
    return folder;
}
} // namespace

TEST (RegularFileInputStream, readsOnlyRegularFilesAndNeverWaits)
{
    const auto folder = scratchFolder();
    const auto regular = folder.getChildFile ("regular.bin");
    ASSERT_TRUE (regular.replaceWithText ("0123456789"));
    const auto link = folder.getChildFile ("link.bin");
    // Any file left at the link's path by an earlier run is removed before the link is made.
    link.deleteFile();
    ASSERT_TRUE (regular.createSymbolicLink (link, true));

    // The guard is handed a list of paths, and allMade must hold so the pipe case really meets a
    // pipe and not a missing file.
    test::FifoGuard pipe ({ folder.getChildFile ("pipe.bin") });
    ASSERT_TRUE (pipe.allMade());

    // opens: the stream opens it; readable: it is read whole within the limit.
    struct Case { const char* name; juce::File file; size_t limit; bool opens; bool readable; };
    // The text is the 10 bytes "0123456789", so a limit of 10 reads it whole while 9 refuses it,
    // even though the stream still opens in both cases.
    const Case cases[] = {
        { "a regular file", regular, 100, true, true },
        { "exactly at the limit", regular, 10, true, true },
        { "one byte over the limit", regular, 9, true, false },
        { "a link to a regular file", link, 100, true, true },
        { "a named pipe", folder.getChildFile ("pipe.bin"), 100, false, false },
        { "a folder", folder, 100, false, false },
        { "a character device", juce::File ("/dev/null"), 100, false, false },
        { "a missing file", folder.getChildFile ("missing.bin"), 100, false, false },
        { "no path at all", juce::File(), 100, false, false },
    };

    for (const auto& c : cases)
    {
        // Each case checks both readers: whether readWhole got the bytes within the limit, and
        // whether the stream alone opens the file.
        const auto contents = Disk::readWhole (c.file, c.limit);
        EXPECT_EQ (contents.wasRead(), c.readable) << c.name;
        EXPECT_EQ (RegularFileInputStream (c.file).openedOk(), c.opens) << c.name;
        if (contents.wasRead())
        {
            EXPECT_EQ (contents.bytes.toString(), "0123456789") << c.name;
        }
    }

    // This is checked only after every case has run, so it also covers any open or read of the
    // pipe case that would have waited for a writer.
    EXPECT_FALSE (pipe.hadToRelease());

    RegularFileInputStream input (regular);
    ASSERT_TRUE (input.openedOk());
    // With 10 bytes and the position at 7, asking for 8 bytes yields 3; the zeroed buffer keeps
    // "789" terminated for the string comparison.
    EXPECT_EQ (input.getTotalLength(), 10);
    EXPECT_TRUE (input.setPosition (7));
    char tail[8] {};
    EXPECT_EQ (input.read (tail, 8), 3);
    EXPECT_STREQ (tail, "789");
    EXPECT_TRUE (input.isExhausted());

    // The link counts as regular, so the check follows the link to its target.
    EXPECT_TRUE (Disk::isRegularFile (link));
    EXPECT_FALSE (Disk::isRegularFile (folder.getChildFile ("pipe.bin")));
    folder.deleteRecursively();
}

TEST (RegularFileInputStream, aPipeInPlaceOfTheDefaultPresetTheStageModeFileOrTheImpulseResponseDoesNotBlockStart)
{
    const auto folders = test::installShippedContent();
    const auto defaultPreset = folders.presetFolder.getChildFile ("Default.xml");
    const auto stageModeFile = folders.presetFolder.getChildFile ("StageMode.json");
    const auto impulseResponse = folders.irFolder.getChildFile ("CHP_AmericanClassic.wav");

    juce::MemoryBlock shippedDefault, shippedIr;
    ASSERT_TRUE (defaultPreset.loadFileAsData (shippedDefault));
    ASSERT_TRUE (impulseResponse.loadFileAsData (shippedIr));
    juce::MemoryBlock stageMode;
    // StageMode.json may not exist among the shipped files, so hadStageMode decides between
    // writing it back and deleting the pipe's path.
    const bool hadStageMode = stageModeFile.loadFileAsData (stageMode);

    struct Case { const char* name; juce::File place; };
    const Case cases[] = {
        { "Default.xml", defaultPreset },
        { "StageMode.json", stageModeFile },
        { "the Default preset's impulse response", impulseResponse },
    };

    for (const auto& c : cases)
    {
        {
            // The processor lives in an inner scope, so it is destroyed before hadToRelease is
            // read, and the guard's scope closes before the shipped files are written back.
            test::FifoGuard pipe ({ c.place });
            ASSERT_TRUE (pipe.allMade()) << c.name;
            {
                QoPluginAudioProcessor processor;
                processor.setPlayConfigDetails (2, 2, 48000.0, 256);
                processor.prepareToPlay (48000.0, 256);
                juce::AudioBuffer<float> buffer (2, 256);
                buffer.clear();
                juce::MidiBuffer midi;
                processor.processBlock (buffer, midi);
            }
            EXPECT_FALSE (pipe.hadToRelease()) << c.name << ": a reader waited on the pipe";
        }

        // Each case starts from the shipped files again.
        defaultPreset.replaceWithData (shippedDefault.getData(), shippedDefault.getSize());
        impulseResponse.replaceWithData (shippedIr.getData(), shippedIr.getSize());
        if (hadStageMode)
            stageModeFile.replaceWithData (stageMode.getData(), stageMode.getSize());
        else
            stageModeFile.deleteFile();
    }
}
