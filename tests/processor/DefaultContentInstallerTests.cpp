/*
 * Tests how the default-content installer fills a data folder. The result is a Presets folder with
 * Factory and User subfolders, an IRs folder, a default preset and a stage-mode document, each
 * byte-identical to its embedded resource. The fixture points the installer's Folders at a new
 * folder under the temporary directory and deletes it afterwards, so each test starts from nothing
 * and may call install() more than once. Other tests rerun the installer over aged, deleted,
 * blocked or linked files and check what it keeps, what it rewrites and that it writes nothing
 * outside the data folder. One test checks that the processor makes nothing when the home folder's
 * name is not UTF-8.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "processor/DefaultContentInstaller.h"
#include "processor/QoPluginAudioProcessor.h"
#include "support/ScopedPrivateHome.h"

#include <sys/stat.h>

namespace
{
// Installed names. Each maps to its resource identifier by turning the dot into an underscore,
// e.g. Jazz_Clean.xml becomes Jazz_Clean_xml, which expectDefaultTree relies on.
const juce::StringArray factoryPresetNames { "Funky_Clean.xml", "Dynamic_Overdrive.xml", "Jazz_Clean.xml",
                                             "Hard_Rock_Rhythm.xml", "Hard_Rock_Lead.xml", "Heavy_Crunch.xml",
                                             "Modern_Metal.xml", "Rhytm_and_Lead.xml", "Eighties_Vibez.xml",
                                             "Very_Clean.xml", "Bluesy_Solo.xml" };
const juce::StringArray impulseResponseNames { "CHP_AmericanModern.wav", "CHP_AmericanClassic.wav",
                                               "CHP_BritClassic.wav", "CHP_TweedClassic.wav",
                                               "CHP_VocsClassic.wav" };

// Copies an embedded resource's bytes. An unknown identifier yields a zero size and so an empty
// block, which then fails any comparison with a real file.
juce::MemoryBlock resourceBytes (const char* identifier)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (identifier, size);
    return { data, (size_t) size };
}

// A missing or unreadable file leaves the block empty, so a file the installer failed to write
// shows up as a byte mismatch.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Lists everything below the folder recursively, relative to it. Folders carry a trailing slash,
// so an empty folder still appears and is told apart from a file of the same name. sort (false)
// sorts case-sensitively, which makes the list independent of the iterator's order.
juce::StringArray relativePathsBelow (const juce::File& folder)
{
    juce::StringArray paths;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        paths.add (entry.getFile().getRelativePathFrom (folder) + (entry.isDirectory() ? "/" : ""));

    paths.sort (false);
    return paths;
}

/** The whole tree of a first installation, each file byte-identical to its resource. */
void expectDefaultTree (const DefaultContentInstaller::Folders& folders)
{
    // Folders end in a slash to match relativePathsBelow, so the comparison also fails on a
    // missing or extra empty folder such as Presets/User.
    juce::StringArray expected { "IRs/", "Presets/", "Presets/Default.xml", "Presets/Factory/",
                                 "Presets/StageMode.json", "Presets/User/" };
    for (const auto& name : factoryPresetNames)
        expected.add ("Presets/Factory/" + name);
    for (const auto& name : impulseResponseNames)
        expected.add ("IRs/" + name);
    // Sorted exactly as relativePathsBelow sorts, so the two arrays compare element by element.
    expected.sort (false);

    EXPECT_EQ (relativePathsBelow (folders.dataFolder), expected);

    // Pins the stage-mode document's size to the same figure EmbeddedResourcesTests expects of the
    // embedded resource.
    EXPECT_EQ (folders.stageModeFile.getSize(), 27627);
    EXPECT_EQ (fileBytes (folders.stageModeFile), resourceBytes ("StageMode_json"));
    EXPECT_EQ (fileBytes (folders.presetFolder.getChildFile ("Default.xml")), resourceBytes ("Default_xml"));

    // These checks run in a loop, so << name puts the file's name into any failure message.
    for (const auto& name : factoryPresetNames)
        EXPECT_EQ (fileBytes (folders.presetFolder.getChildFile ("Factory").getChildFile (name)),
                   resourceBytes (name.replaceCharacter ('.', '_').toRawUTF8())) << name;

    for (const auto& name : impulseResponseNames)
        EXPECT_EQ (fileBytes (folders.irFolder.getChildFile (name)),
                   resourceBytes (name.replaceCharacter ('.', '_').toRawUTF8())) << name;
}

/** A data folder of its own inside the test's home folder. */
class DefaultContentInstallerTest : public ::testing::Test
{
protected:
    // Each test gets a folder under the temporary directory that does not exist yet;
    // getNonexistentChildFile picks another name if "installer" is taken. The Folders are only
    // named inside it, not created, so the installer must make every folder itself.
    void SetUp() override
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("installer", "", false);
        folders.dataFolder = root.getChildFile ("VESKA");
        folders.irFolder = folders.dataFolder.getChildFile ("IRs");
        folders.presetFolder = folders.dataFolder.getChildFile ("Presets");
        folders.stageModeFile = folders.presetFolder.getChildFile ("StageMode.json");
    }

    // Removing the whole root also removes anything a test put beside the data folder, such as
    // link targets.
    void TearDown() override { root.deleteRecursively(); }

    void install() const { DefaultContentInstaller::install (folders); }

    juce::File preset (const juce::String& name) const { return folders.presetFolder.getChildFile (name); }
    juce::File factory (const juce::String& name) const { return folders.presetFolder.getChildFile ("Factory").getChildFile (name); }
    juce::File impulseResponse (const juce::String& name) const { return folders.irFolder.getChildFile (name); }

    // Four days before the release reference time: a file stamped with it counts as older than the
    // installed release.
    static juce::Time before() { return DefaultContentInstaller::releaseReferenceTime() - juce::RelativeTime::days (4); }

    juce::File root;
    DefaultContentInstaller::Folders folders;
};
} // namespace

TEST_F (DefaultContentInstallerTest, FreshFolderGetsExactlyTheDefaultTreeWithResourceBytes)
{
    // Installs into an empty folder, the first-run case.
    install();
    expectDefaultTree (folders);
}

TEST (DefaultContentInstaller, FirstConstructionOnAFreshAccountInstallsTheTreeUnderDocuments)
{
    // Constructing a real processor installs into the documents folder of the account the test
    // runs under, so this test reads and writes that account's real folder.
    QoPluginAudioProcessor processor;
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (processor.dataFolder, documents.getChildFile ("VESKA"));
    // Folders is filled in the order data folder, impulse responses, presets, stage-mode file, as
    // at the install call further down.
    expectDefaultTree ({ processor.dataFolder, processor.irFolder, processor.presetFolder, processor.stageModeFile });
}

// A home folder named in Latin-1, as older systems have them: a path the framework cannot
// hold as it is (its folder of such a path can be the path itself). The plug-in starts
// without its data folder, says why, and makes nothing anywhere: not in that home, nor
// in the folders the framework would make of its name.
TEST (DefaultContentInstaller, AHomeFolderWhoseNameIsNotUtf8GetsNothingAndThePlugInRunsWithoutIt)
{
    // Each name holds raw bytes that are not valid UTF-8; std::string keeps them unchanged.
    for (const std::string name : { "Jos\xe9", "J\xfcrgen", "\xff" })
    {
        // The trace prints the name as hex, since the raw bytes would not print as text.
        SCOPED_TRACE (juce::String::toHexString (name.data(), (int) name.size()));
        const test::ScopedPrivateHome home ("veska-latin1-home", name);
        ASSERT_TRUE (home.isValid());
        // Snapshot of everything under the private home. It is compared at the end to show that
        // neither the processor nor the direct install call made any file or folder.
        const auto before = home.everythingMade();

        {
            QoPluginAudioProcessor processor;
            // With no usable data folder, every path derived from it is the default File, which
            // refers to nothing.
            EXPECT_EQ (processor.dataFolder, juce::File());
            EXPECT_EQ (processor.stageModeFile, juce::File());
            EXPECT_EQ (processor.getDefaultPresetFile(), juce::File());
            EXPECT_EQ (processor.inPresetFolder ("User"), juce::File()) << "not a folder in the root folder";
            EXPECT_TRUE (processor.dataFolderNotice.contains ("not UTF-8")) << processor.dataFolderNotice;
            EXPECT_EQ (processor.getPresetProblem(), juce::String()) << "no preset was chosen";

            // Edits are held, never written anywhere.
            processor.setSceneName ("Gig");
            // The scene-name edit stays in memory and is flagged as unwritten, as there is no
            // stage-mode file to take it.
            EXPECT_TRUE (processor.hasUnwrittenStageModeEdits());
            EXPECT_FALSE (processor.saveActivePreset()) << "no preset is active";

            // The installer itself refuses such a folder. (A String made from a std::string
            // would make the name UTF-8, changing it: the framework keeps a char* as it is.)
            const auto path = home.getHome() + "/Documents/VESKA";
            // CharPointer_UTF8 hands the bytes to File as they are, so the path keeps the
            // non-UTF-8 name the installer must refuse.
            const juce::File documents (juce::CharPointer_UTF8 (path.c_str()));
            DefaultContentInstaller::install ({ documents, documents.getChildFile ("IRs"), documents.getChildFile ("Presets"),
                                                documents.getChildFile ("Presets/StageMode.json") });
        }

        // Compared after the processor's scope has closed, so anything written while it was
        // destroyed would show up too.
        EXPECT_EQ (home.everythingMade(), before);
    }
}

TEST_F (DefaultContentInstallerTest, CurrentFilesStayAndOlderOrMissingOnesAreWrittenAgain)
{
    install();
    const juce::String userText ("saved by the user");

    // One file under test: makeOld back-dates it to before the release, and expectReplaced says
    // whether install must overwrite it with its resource.
    struct Case
    {
        juce::String description;
        juce::File file;
        bool makeOld;
        bool expectReplaced;
    };

    const Case cases[] {
        { "default preset saved now", preset ("Default.xml"), false, false },
        { "factory preset saved before the release", factory ("Jazz_Clean.xml"), true, true },
        { "impulse response saved now", impulseResponse ("CHP_TweedClassic.wav"), false, false },
        { "impulse response from an earlier release", impulseResponse ("CHP_VocsClassic.wav"), true, true },
        { "stage-mode file edited long ago", folders.stageModeFile, true, false },
    };

    // Every case file gets the same user text. Only makeOld cases are back-dated; the || lets the
    // others pass without touching their time.
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.file.replaceWithText (userText)) << c.description;
        ASSERT_TRUE (! c.makeOld || c.file.setLastModificationTime (before())) << c.description;
    }

    install();

    for (const auto& c : cases)
    {
        // A kept file still holds userText, and a replaced one holds its resource. The stage-mode
        // case is old yet kept, so age alone does not decide for that file.
        EXPECT_EQ (c.file.loadFileAsString() == userText, ! c.expectReplaced) << c.description;
    }

    EXPECT_EQ (fileBytes (factory ("Jazz_Clean.xml")), resourceBytes ("Jazz_Clean_xml"));
    // A rewritten file is stamped at or after the reference time, so a later install sees it as
    // current, like the files saved now.
    EXPECT_GE (factory ("Jazz_Clean.xml").getLastModificationTime(), DefaultContentInstaller::releaseReferenceTime());
}

TEST_F (DefaultContentInstallerTest, DeletedFilesComeBack)
{
    install();
    // Deleting differs from ageing: the missing factory preset, the stage-mode document and the
    // removed User folder must all be made again.
    ASSERT_TRUE (factory ("Jazz_Clean.xml").deleteFile());
    ASSERT_TRUE (folders.stageModeFile.deleteFile());
    ASSERT_TRUE (folders.presetFolder.getChildFile ("User").deleteRecursively());

    install();

    EXPECT_EQ (fileBytes (factory ("Jazz_Clean.xml")), resourceBytes ("Jazz_Clean_xml"));
    EXPECT_EQ (fileBytes (folders.stageModeFile), resourceBytes ("StageMode_json"));
    EXPECT_TRUE (folders.presetFolder.getChildFile ("User").isDirectory());
}

TEST_F (DefaultContentInstallerTest, AFolderInTheWayStaysWhenItHoldsAnythingAndGoesWhenEmpty)
{
    // A folder stands where an impulse-response file belongs. The folder holding a file must keep
    // it with its content; the empty folder is replaced by the resource file. Both are back-dated,
    // so by age alone both would be rewritten.
    const auto heldFolder = impulseResponse ("CHP_BritClassic.wav");
    const auto heldFile = heldFolder.getChildFile ("mine.wav");
    ASSERT_TRUE (heldFile.create());
    ASSERT_TRUE (heldFile.replaceWithText ("user data"));
    heldFolder.setLastModificationTime (before());

    const auto emptyFolder = impulseResponse ("CHP_VocsClassic.wav");
    ASSERT_TRUE (emptyFolder.createDirectory());
    emptyFolder.setLastModificationTime (before());

    install();

    EXPECT_TRUE (heldFolder.isDirectory());
    EXPECT_EQ (heldFile.loadFileAsString(), "user data");
    EXPECT_TRUE (emptyFolder.existsAsFile());
    EXPECT_EQ (fileBytes (emptyFolder), resourceBytes ("CHP_VocsClassic_wav"));
}

TEST_F (DefaultContentInstallerTest, LeavesNoTemporaryFilesAndWritesNothingOutsideTheDataFolder)
{
    // Installing twice covers both the first writes and the later pass over existing files.
    install();
    install();

    // Names starting with a dot are hidden on Unix-like systems; any such file would be a leftover
    // of writing.
    for (const auto& entry : juce::RangedDirectoryIterator (folders.dataFolder, true, "*", juce::File::findFiles))
        EXPECT_FALSE (entry.getFile().getFileName().startsWithChar ('.')) << entry.getFile().getFullPathName();

    // The data folder is the root's only entry.
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    const auto outside = root.getChildFile ("elsewhere.wav");
    // installResource's last argument is the folder it must write within; a target outside it is
    // refused with false and never created.
    EXPECT_FALSE (DefaultContentInstaller::installResource (outside, "CHP_VocsClassic_wav", folders.dataFolder));
    EXPECT_FALSE (outside.exists());
}

// A link the user put in a default file's place (to an older file of their own elsewhere, to
// a folder, to a named pipe, to nothing) stays as it is, and nothing it leads to is written.
TEST_F (DefaultContentInstallerTest, ALinkInADefaultFilesPlaceIsLeftAloneWhereverItLeads)
{
    install();
    const auto elsewhere = root.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory() && elsewhere.getChildFile ("kept.wav").replaceWithText ("the user's"));
    ASSERT_TRUE (elsewhere.getChildFile ("kept.wav").setLastModificationTime (before()));
    // Makes a named pipe, readable and writable by the owner only (0600), to serve as one link
    // target.
    ASSERT_EQ (::mkfifo (elsewhere.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);

    struct Case { juce::File place; juce::File leadsTo; };
    // Targets: a back-dated user file, a folder, the pipe, and a file that does not exist, which
    // leaves that link dangling.
    const Case cases[] = {
        { factory ("Jazz_Clean.xml"), elsewhere.getChildFile ("kept.wav") },
        { impulseResponse ("CHP_BritClassic.wav"), elsewhere },
        { impulseResponse ("CHP_VocsClassic.wav"), elsewhere.getChildFile ("pipe") },
        { preset ("Default.xml"), elsewhere.getChildFile ("gone.xml") },
    };
    // Each default file is deleted and a symbolic link made in its place. createSymbolicLink's
    // second argument allows overwriting an existing entry.
    for (const auto& c : cases)
        ASSERT_TRUE (c.place.deleteFile() && c.leadsTo.createSymbolicLink (c.place, true));

    install();

    for (const auto& c : cases)
    {
        EXPECT_TRUE (c.place.isSymbolicLink()) << c.place.getFileName();
        EXPECT_EQ (c.place.getLinkedTarget(), c.leadsTo) << c.place.getFileName();
    }
    // The old target would be due for a rewrite by age, yet it keeps its text. elsewhere still
    // holds only kept.wav and the pipe, so following the dangling link made no gone.xml.
    EXPECT_EQ (elsewhere.getChildFile ("kept.wav").loadFileAsString(), "the user's");
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST_F (DefaultContentInstallerTest, ReferenceTimeIsTheFifthOfJanuary2025AtLocalMidnight)
{
    const auto t = DefaultContentInstaller::releaseReferenceTime();
    EXPECT_EQ (t.getYear(), 2025);
    // JUCE counts months from 0. Together with the zero hour, minute and second, this pins the
    // reference to exactly a local midnight.
    EXPECT_EQ (t.getMonth(), 0);
    EXPECT_EQ (t.getDayOfMonth(), 5);
    EXPECT_EQ (t.getHours(), 0);
    EXPECT_EQ (t.getMinutes(), 0);
    EXPECT_EQ (t.getSeconds(), 0);
}
