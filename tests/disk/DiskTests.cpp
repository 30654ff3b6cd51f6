#include <gtest/gtest.h>

#include "disk/Disk.h"
#include "support/FifoGuard.h"
#include "support/FileSizeLimit.h"
#include "support/NoDescriptorsLeft.h"
#include "support/PrivateMount.h"
#include "support/ScopedSyncRecorder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A scratch folder under the test's private home. */
struct Scratch
{
    Scratch() { root.deleteRecursively(); root.createDirectory(); }
    ~Scratch() { root.deleteRecursively(); }

    juce::File folder (const char* path) const
    {
        auto folder = root.getChildFile (path);
        folder.createDirectory();
        return folder;
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("disk-tests");
};

bool makeLink (const juce::File& link, const char* text)
{
    return ::symlink (text, link.getFullPathName().toRawUTF8()) == 0;
}

bool isLink (const juce::File& file)
{
    struct stat status {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISLNK (status.st_mode);
}

juce::String textOf (const juce::File& file)
{
    const auto read = Disk::readWhole (file, 1 << 20);
    return read.wasRead() ? read.bytes.toString() : "<" + juce::String ((int) read.outcome) + ">";
}

juce::Result write (const juce::File& file, const juce::String& text)
{
    return Disk::writeAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** Every name below folder, hidden ones and links included (links are not followed), each
    with its kind: what a test compares before and after to see that nothing changed. */
juce::StringArray everythingIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        struct stat status {};
        ::lstat (entry.getFile().getFullPathName().toRawUTF8(), &status);
        const auto kind = S_ISLNK (status.st_mode) ? "link" : S_ISDIR (status.st_mode) ? "folder"
                        : S_ISFIFO (status.st_mode) ? "pipe" : S_ISREG (status.st_mode) ? "file" : "other";
        names.add (entry.getFile().getRelativePathFrom (folder) + " " + kind + " "
                   + (S_ISREG (status.st_mode) ? entry.getFile().loadFileAsString() : juce::String()));
    }
    names.sort (false);
    return names;
}

bool hasTemporaryFiles (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        if (entry.getFile().getFileName().startsWith (Disk::temporaryPrefix))
            return true;
    return false;
}

} // namespace

// Each layout: the link (or file) that is written, the file that must receive the text,
// and a decoy where a link read as mere text would lead instead.
TEST (Disk, aWriteReplacesTheFileAReadOpensThroughEveryKindOfLink)
{
    const Scratch scratch;
    const auto home = scratch.root;
    const auto real = scratch.folder ("real/VESKA/Presets");
    scratch.folder ("real/sync");
    scratch.folder ("sync");
    scratch.folder ("chain/a");
    scratch.folder ("chain/b");
    ASSERT_TRUE (makeLink (home.getChildFile ("VESKA"), "real/VESKA"));

    struct Case { const char* name; const char* link; const char* linkText; const char* target; const char* decoy; };
    const Case cases[] = {
        { "a plain file", "sync/plain.json", nullptr, "sync/plain.json", nullptr },
        { "a relative link", "sync/relative.json", "../real/sync/one.json", "real/sync/one.json", nullptr },
        { "an absolute link", "sync/absolute.json", "ABSOLUTE", "real/sync/two.json", nullptr },
        { "a chain of links, each relative to its own folder", "chain/a/first", "../b/second", "chain/b/third", nullptr },
        // The data folder itself a link: "../../sync" is read against the folder the link
        // really sits in (real/VESKA/Presets), not against the text of its path (VESKA/Presets).
        { "a relative link inside a linked folder", "VESKA/Presets/StageMode.json", "../../sync/StageMode.json",
          "real/sync/StageMode.json", "sync/StageMode.json" },
        { "a link to a file not there yet", "sync/dangling.json", "../real/sync/new.json", "real/sync/new.json", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto link = home.getChildFile (c.link);
        const auto target = home.getChildFile (c.target);
        if (juce::String (c.name).startsWith ("a chain"))
        {
            ASSERT_TRUE (makeLink (link, c.linkText));
            ASSERT_TRUE (makeLink (home.getChildFile ("chain/b/second"), "third"));
            ASSERT_TRUE (target.replaceWithText ("old"));
        }
        else if (c.linkText != nullptr)
        {
            const auto text = juce::String (c.linkText) == "ABSOLUTE" ? target.getFullPathName() : juce::String (c.linkText);
            ASSERT_TRUE (makeLink (link, text.toRawUTF8()));
            if (! juce::String (c.name).contains ("not there"))
                ASSERT_TRUE (target.replaceWithText ("old"));
        }
        else
        {
            ASSERT_TRUE (target.replaceWithText ("old"));
        }
        if (c.decoy != nullptr)
            ASSERT_TRUE (home.getChildFile (c.decoy).replaceWithText ("decoy"));

        EXPECT_EQ (Disk::writeTarget (link), target);
        const auto written = write (link, "new");
        EXPECT_TRUE (written.wasOk()) << written.getErrorMessage();
        EXPECT_EQ (textOf (link), "new") << "the file read is the file written";
        EXPECT_EQ (target.loadFileAsString(), "new");
        EXPECT_EQ (isLink (link), c.linkText != nullptr) << "a link stays a link";
        if (c.decoy != nullptr)
        {
            EXPECT_EQ (home.getChildFile (c.decoy).loadFileAsString(), "decoy");
        }
    }

    EXPECT_FALSE (hasTemporaryFiles (home));

    // The permissions of the file replaced are kept, the set-user-ID and set-group-ID bits
    // of one's own file included.
    const auto own = home.getChildFile ("sync/plain.json");
    for (const mode_t mode : { 0600, 04755, 02750, 06711 })
    {
        SCOPED_TRACE (mode);
        ASSERT_EQ (::chmod (own.getFullPathName().toRawUTF8(), mode), 0);
        ASSERT_TRUE (write (own, "again").wasOk());
        struct stat status {};
        ASSERT_EQ (::stat (own.getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_EQ (status.st_mode & 07777, mode);
    }
}

// The system follows at most 40 links in one path, those in its folders' names included: a
// file it reaches within them is read and written, one beyond them is neither.
TEST (Disk, aPathIsFollowedThroughAsManyLinksAsTheSystemFollowsAndNoMore)
{
    const Scratch scratch;
    const auto source = scratch.root.getChildFile ("source.json");
    ASSERT_TRUE (source.replaceWithText ("copied"));
    struct Case { int folderLinks; bool reached; };
    for (const auto& c : { Case { 39, true }, Case { 40, false } })
    {
        SCOPED_TRACE (c.folderLinks);
        const auto chain = scratch.folder ("chain");
        const auto target = scratch.folder ("chain/real").getChildFile ("target.json");
        ASSERT_TRUE (target.replaceWithText ("old"));
        ASSERT_TRUE (makeLink (target.getSiblingFile ("file.json"), "target.json"));
        for (int k = 0; k < c.folderLinks; ++k)
            ASSERT_TRUE (makeLink (chain.getChildFile ("d" + juce::String (k)),
                                   (k + 1 < c.folderLinks ? "d" + juce::String (k + 1) : juce::String ("real")).toRawUTF8()));

        const auto place = chain.getChildFile ("d0/file.json");
        const auto before = everythingIn (chain);
        const auto read = Disk::readWhole (place, 100);
        EXPECT_EQ (read.wasRead(), c.reached);
        EXPECT_EQ (read.error, c.reached ? 0 : ELOOP);
        EXPECT_EQ (Disk::writeTarget (place) == target, c.reached);
        EXPECT_EQ (write (place, "new").wasOk(), c.reached);
        EXPECT_EQ (Disk::copy (source, place).wasOk(), c.reached);
        if (c.reached)
            EXPECT_EQ (target.loadFileAsString(), "copied");
        else
            EXPECT_EQ (everythingIn (chain), before) << "nothing changed";

        EXPECT_FALSE (hasTemporaryFiles (chain));
        chain.deleteRecursively();
    }
}

// "Saved" means on the disk: after the rename the folder is synced too, or a power cut can
// bring the old file back. A folder that cannot be synced leaves the new file in place, and
// the write answers a failure, so that its caller keeps what it wrote and tries again.
TEST (Disk, aReplacedFileIsOnTheDiskWithItsFolderBeforeTheWriteSucceeds)
{
    const Scratch scratch;
    const auto folder = scratch.folder ("synced");
    const auto file = folder.getChildFile ("file.json");
    ASSERT_TRUE (file.replaceWithText ("old"));
    const auto folderPath = Disk::writeTarget (file).getParentDirectory().getFullPathName().toStdString();

    {
        const test::ScopedSyncRecorder syncs;
        ASSERT_TRUE (write (file, "new").wasOk());
        const auto synced = syncs.syncedPaths();
        ASSERT_EQ (synced.size(), 2u);
        EXPECT_EQ (synced[0].rfind (folderPath + "/" + Disk::temporaryPrefix, 0), 0u) << "the bytes first: " << synced[0];
        EXPECT_EQ (synced[1], folderPath) << "then the folder, once the new name is in it";
    }

    const test::ScopedSyncRecorder failingSyncs (folderPath, EIO);
    EXPECT_TRUE (write (file, "newer").failed());
    EXPECT_EQ (file.loadFileAsString(), "newer");
    EXPECT_FALSE (hasTemporaryFiles (folder));
}

// A folder (a user's ~/Music), a named pipe or a device at the place, directly or through
// links, and links leading round in a circle or into a missing folder: nothing is written,
// renamed or made anywhere.
TEST (Disk, aPlaceThatIsNotARegularFileIsRefusedAndLeftAsItIs)
{
    const Scratch scratch;
    const auto home = scratch.root;
    const auto data = scratch.folder ("data");
    const auto music = scratch.folder ("Music");
    ASSERT_TRUE (music.getChildFile ("song.wav").replaceWithText ("music"));
    const test::FifoGuard pipe ({ home.getChildFile ("pipe") });
    ASSERT_TRUE (pipe.allMade());
    scratch.folder ("data/folder");

    struct Case { const char* name; const char* linkText; };
    const Case cases[] = {
        { "a link to a folder", "../Music" },
        { "a link to a folder, absolute", "ABSOLUTE_MUSIC" },
        { "a link to a named pipe", "../pipe" },
        { "a link to a link to a folder", "folder-link" },
        { "a link to itself", "self" },
        { "two links leading to each other", "loop-b" },
        { "a link into a missing folder", "../Gone/stage.json" },
        { "a link ending in a slash", "../Music/" },
        { "a link to the folder it is in", "." },
    };
    ASSERT_TRUE (makeLink (data.getChildFile ("folder-link"), "../Music"));
    ASSERT_TRUE (makeLink (data.getChildFile ("loop-a"), "loop-b") && makeLink (data.getChildFile ("loop-b"), "loop-a"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = juce::String (c.linkText) == "ABSOLUTE_MUSIC" ? music.getFullPathName() : juce::String (c.linkText);
        const auto link = juce::String (c.linkText) == "self" ? data.getChildFile ("self")
                        : juce::String (c.linkText) == "loop-b" ? data.getChildFile ("loop-a")
                                                                : data.getChildFile ("link");
        if (! isLink (link))
            ASSERT_TRUE (makeLink (link, text.toRawUTF8()));

        const auto before = everythingIn (home);
        const auto read = Disk::readWhole (link, 1 << 20);
        EXPECT_FALSE (read.wasRead());
        EXPECT_FALSE (read.wasJudged()) << "nothing that could be set aside";
        EXPECT_TRUE (write (link, "written").failed());
        EXPECT_EQ (Disk::writeTarget (link), juce::File());
        EXPECT_EQ (Disk::setAside (link, read, ".broken"), juce::File());
        EXPECT_EQ (Disk::copy (home.getChildFile ("Music/song.wav"), link).wasOk(), false);
        EXPECT_EQ (everythingIn (home), before) << "nothing changed";

        if (link == data.getChildFile ("link"))
            link.deleteFile();
    }

    // The same places without a link: the folder and the pipe themselves.
    for (const auto& place : { data.getChildFile ("folder"), home.getChildFile ("pipe") })
    {
        SCOPED_TRACE (place.getFileName());
        const auto before = everythingIn (home);
        EXPECT_EQ (Disk::readWhole (place, 100).outcome, Disk::Read::Outcome::notRegularFile);
        EXPECT_TRUE (write (place, "written").failed());
        EXPECT_EQ (everythingIn (home), before);
    }

    EXPECT_FALSE (pipe.hadToRelease()) << "a pipe was opened";
}

// "Could not read" is told from "read": only a regular file read whole, or found larger
// than its reader takes, may be set aside.
TEST (Disk, aReadTellsWhyItGotNoBytes)
{
    const Scratch scratch;
    const auto folder = scratch.folder ("files");
    const auto file = folder.getChildFile ("file.json");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    const auto big = folder.getChildFile ("big.json");
    ASSERT_TRUE (big.replaceWithText ("01234567890"));
    ASSERT_TRUE (makeLink (folder.getChildFile ("dangling"), "gone.json"));
    ASSERT_TRUE (makeLink (folder.getChildFile ("loop"), "loop"));

    using Outcome = Disk::Read::Outcome;
    struct Case { const char* name; juce::File file; Outcome outcome; int error; };
    const Case cases[] = {
        { "a regular file", file, Outcome::read, 0 },
        { "a file larger than the reader takes", big, Outcome::tooLarge, 0 },
        { "nothing there", folder.getChildFile ("missing.json"), Outcome::missing, ENOENT },
        { "a link leading to nothing", folder.getChildFile ("dangling"), Outcome::missing, ENOENT },
        { "a folder", folder, Outcome::notRegularFile, 0 },
        { "a link round in a circle", folder.getChildFile ("loop"), Outcome::failed, ELOOP },
        { "a file inside a file", file.getChildFile ("x"), Outcome::failed, ENOTDIR },
    };

    for (const auto& c : cases)
    {
        const auto read = Disk::readWhole (c.file, 10);
        EXPECT_EQ (read.outcome, c.outcome) << c.name;
        EXPECT_EQ (read.error, c.error) << c.name;
        EXPECT_EQ (read.wasJudged(), c.outcome == Outcome::read || c.outcome == Outcome::tooLarge) << c.name;
    }
    EXPECT_EQ (Disk::readWhole (file, 10).bytes.toString(), "0123456789");

    // No descriptor left, as in a host that ran out of them.
    {
        Disk::Read read;
        {
            const test::ScopedNoDescriptorsLeft none;
            read = Disk::readWhole (file, 10);
        }
        EXPECT_EQ (read.outcome, Outcome::failed);
        EXPECT_EQ (read.error, EMFILE);
        EXPECT_EQ (Disk::setAside (file, read, ".broken"), juce::File()) << "a read that failed judged nothing";
        EXPECT_EQ (file.loadFileAsString(), "0123456789");
    }

    // No permission: root reads every file whatever its mode, so only another user can try.
    if (::geteuid() != 0)
    {
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
        const auto read = Disk::readWhole (file, 10);
        ::chmod (file.getFullPathName().toRawUTF8(), 0644);
        EXPECT_EQ (read.outcome, Outcome::failed);
        EXPECT_EQ (read.error, EACCES);
    }
    else
    {
        std::cout << "[ NOTE ] a file without read permission is not tried: the test runs as root, who reads it\n";
    }
}

TEST (Disk, setAsideRenamesOnlyTheFileThatWasJudgedBesideItselfAndNeverReplacesABackup)
{
    const Scratch scratch;
    const auto data = scratch.folder ("data");
    const auto synced = scratch.folder ("synced");
    const auto target = synced.getChildFile ("stage.json");
    const auto link = data.getChildFile ("StageMode.json");
    ASSERT_TRUE (makeLink (link, "../synced/stage.json"));

    // Through a link: the file it leads to, in its own folder; the link stays.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (target.replaceWithText ("damaged " + juce::String (round)));
        const auto backup = Disk::setAside (link, Disk::readWhole (link, 100), ".broken");
        const auto expected = synced.getChildFile (round == 0 ? juce::String ("stage.json.broken")
                                                              : "stage.json.broken." + juce::String (round));
        EXPECT_EQ (backup, expected);
        EXPECT_EQ (backup.loadFileAsString(), "damaged " + juce::String (round));
        EXPECT_TRUE (isLink (link));
        EXPECT_FALSE (target.exists());
    }
    EXPECT_EQ (everythingIn (data), juce::StringArray ("StageMode.json link "));

    // A file put in the judged one's place since is not the one judged.
    ASSERT_TRUE (target.replaceWithText ("damaged"));
    const auto read = Disk::readWhole (link, 100);
    // (The judged file is kept elsewhere meanwhile, so that the new one cannot take its inode.)
    ASSERT_TRUE (target.moveFileTo (synced.getChildFile ("judged")) && target.replaceWithText ("good, written since"));
    EXPECT_EQ (Disk::setAside (link, read, ".broken"), juce::File());
    EXPECT_EQ (target.loadFileAsString(), "good, written since");

    // Every backup name taken: nothing is replaced, the file stays.
    const auto plain = data.getChildFile ("settings");
    ASSERT_TRUE (plain.replaceWithText ("refused"));
    plain.getSiblingFile ("settings.refused").createDirectory();
    for (int number = 1; number < Disk::maximumBackups; ++number)
        ASSERT_TRUE (plain.getSiblingFile ("settings.refused." + juce::String (number)).replaceWithText ("older"));
    EXPECT_EQ (Disk::setAside (plain, Disk::readWhole (plain, 100), ".refused"), juce::File());
    EXPECT_EQ (plain.loadFileAsString(), "refused");
    EXPECT_EQ (plain.getSiblingFile ("settings.refused.1").loadFileAsString(), "older");
}

// A full disk and a folder that may not be written: the old file stays whole and no
// temporary file is left. The size limit works anywhere; a small file system and a
// read-only one need the right to mount, which the test containers give root.
TEST (Disk, aFullDiskOrAReadOnlyFolderKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const Scratch scratch;
    const auto folder = scratch.folder ("disk");
    const auto file = folder.getChildFile ("file.json");
    const auto source = scratch.root.getChildFile ("source.bin");
    const juce::String large (juce::String::repeatedString ("x", 200000));
    ASSERT_TRUE (source.replaceWithText (large));

    const auto expectKept = [&] (const char* how)
    {
        SCOPED_TRACE (how);
        EXPECT_TRUE (write (file, large).failed());
        EXPECT_TRUE (Disk::copy (source, file).failed());
        EXPECT_EQ (file.loadFileAsString(), "old");
        EXPECT_EQ (everythingIn (folder), juce::StringArray ("file.json file old"));
    };

    {
        ASSERT_TRUE (file.replaceWithText ("old"));
        const test::ScopedFileSizeLimit limit (100000);
        expectKept ("a file size limit");
    }

    test::ScopedPrivateMount mounts;
    if (! mounts.isValid())
    {
        std::cout << "[ NOTE ] no small or read-only file system is tried: " << mounts.why() << "\n";
        return;
    }

    ASSERT_TRUE (mounts.mountSmallDisk (folder, 64 * 1024)) << mounts.why();
    ASSERT_TRUE (file.replaceWithText ("old"));
    expectKept ("a full disk");
    EXPECT_TRUE (write (file, "fits").wasOk()) << "a write that fits goes through";
    ASSERT_TRUE (write (file, "old").wasOk());

    ASSERT_TRUE (mounts.makeReadOnly (folder)) << mounts.why();
    expectKept ("a read-only folder");
    EXPECT_EQ (Disk::setAside (file, Disk::readWhole (file, 100), ".broken"), juce::File());
    EXPECT_EQ (everythingIn (folder), juce::StringArray ("file.json file old"));
}

// The temporary file's name has a fixed length: a file name at the system's limit of 255
// bytes (as Save as may make it), in letters of several bytes too, is written.
TEST (Disk, theTemporaryNameFitsWhateverTheFileName)
{
    const Scratch scratch;
    const auto folder = scratch.folder ("names");
    ASSERT_LT (Disk::temporaryNameBytes, 255u);

    for (const auto& name : { juce::String::repeatedString ("n", 251) + ".xml",
                              juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 125) + ".xml" })
    {
        ASSERT_EQ (name.getNumBytesAsUTF8(), name.length() == 255 ? 255u : 254u);
        const auto file = folder.getChildFile (name);
        const auto written = write (file, "preset");
        EXPECT_TRUE (written.wasOk()) << written.getErrorMessage();
        EXPECT_EQ (file.loadFileAsString(), "preset");
        EXPECT_TRUE (Disk::copy (file, file.getSiblingFile ("copy.xml")).wasOk());
    }
    EXPECT_FALSE (hasTemporaryFiles (folder));

    // A name the system refuses fails, and leaves nothing.
    EXPECT_TRUE (write (folder.getChildFile (juce::String::repeatedString ("n", 256)), "x").failed());
    EXPECT_FALSE (hasTemporaryFiles (folder));
}

TEST (Disk, aCopyReadsOnlyARegularFileWithinItsLimit)
{
    const Scratch scratch;
    const auto folder = scratch.folder ("copies");
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (source.replaceWithText ("0123456789"));
    const auto target = folder.getChildFile ("target.wav");
    ASSERT_TRUE (target.replaceWithText ("old"));
    const test::FifoGuard pipe ({ folder.getChildFile ("pipe.wav") });
    ASSERT_TRUE (pipe.allMade());

    EXPECT_TRUE (Disk::copy (source, target, 9).failed()) << "larger than the limit";
    EXPECT_TRUE (Disk::copy (folder.getChildFile ("pipe.wav"), target).failed());
    EXPECT_TRUE (Disk::copy (folder.getChildFile ("missing.wav"), target).failed());
    EXPECT_EQ (target.loadFileAsString(), "old");

    EXPECT_TRUE (Disk::copy (source, target, 10).wasOk());
    EXPECT_EQ (target.loadFileAsString(), "0123456789");
    EXPECT_FALSE (pipe.hadToRelease());
    EXPECT_FALSE (hasTemporaryFiles (folder));
}
