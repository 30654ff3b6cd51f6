/*
 * Drives the preset browser bar against a real processor and real preset folders. Each test builds
 * a fixture that installs the shipped content, fills an empty User folder, and only then creates
 * the bar, so the bar reads its list with those files present. Tests act through the bar's box,
 * buttons, dialogs and public methods. They then check the files on disk, the processor's active
 * preset, slot and parameters, and the box's text and item ids. The bar's timer is stopped, so the
 * modified marker changes only when a test calls timerCallback, and a change the box sends
 * asynchronously arrives only when a test pumps messages.
 */
#include "editor/TopBarComponent.h"
#include "editor/UserGuide.h"
#include "processor/ParameterIds.h"
#include "processor/StateDocument.h"
#include "processor/constants/LookConstants.h"
#include "support/DataFolderFixture.h"
#include "support/FifoGuard.h"
#include "support/FileSizeLimit.h"
#include "support/MessagePump.h"
#include "support/NoDescriptorsLeft.h"
#include "support/ProcessorFixture.h"
#include "support/ScopedPrivateHome.h"

#include <optional>

namespace
{
/** Installed content, an empty User folder with the given presets, a processor, and a top
    bar made once the files are in place. */
struct TopBarFixture
{
    // Both folders are cleared and recreated before the bar exists, and the presets are copied in
    // before it too, so the bar reads the User folder with exactly these files in it.
    explicit TopBarFixture (juce::StringArray userPresetNames = {})
    {
        // Removing first means a folder left by an earlier fixture cannot add presets to this
        // one's list.
        userFolder.deleteRecursively();
        userFolder.createDirectory();
        outside.deleteRecursively();
        outside.createDirectory();

        for (const auto& name : userPresetNames)
            addUserPreset (name);

        // The processor member is already constructed by this point, because members are
        // initialised in declaration order before the constructor body runs.
        topBar = std::make_unique<TopBarComponent> (processor);
        // The layout test checks every bound against this size, so changing it changes all of
        // those expected rectangles.
        topBar->setSize (910, 85);
        // The test drives the marker itself.
        topBar->stopTimer();
    }

    ~TopBarFixture()
    {
        // The bar is destroyed first, while the folders and processor it works with still exist;
        // only then are the folders removed.
        topBar.reset();
        userFolder.deleteRecursively();
        outside.deleteRecursively();
    }

    /** A user preset (a copy of a factory preset) under the given file name. */
    juce::File addUserPreset (const juce::String& fileName)
    {
        // Every user preset is a byte copy of the factory Funky_Clean preset, so loading one gives
        // known, valid settings. fileName may include a subfolder, but that folder must already
        // exist.
        const auto file = userFolder.getChildFile (fileName);
        folders.factoryFolder.getChildFile ("Funky_Clean.xml").copyFileTo (file);
        return file;
    }

    /** A preset file outside the preset folders. */
    juce::File addOutsidePreset (const juce::String& relativePath, const char* source = "Jazz_Clean.xml")
    {
        // Unlike addUserPreset, this creates any subfolders in relativePath, so two files with the
        // same name can sit in different folders, as the several-file import test needs.
        const auto file = outside.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        folders.factoryFolder.getChildFile (source).copyFileTo (file);
        return file;
    }

    // Lists only the User folder's top level, with no recursion, and includes non-preset files and
    // pipes, so a test can compare the whole folder against an exact list.
    juce::StringArray userFileNames() const
    {
        juce::StringArray names;
        for (const auto& file : userFolder.findChildFiles (juce::File::findFiles, false, "*"))
            names.add (file.getFileName());
        // The true argument sorts ignoring letter case, which is why expected lists such as
        // Lead.xml, Lead_1.xml, my.lead.v2.xml, Upper.XML are written in that order.
        names.sort (true);
        return names;
    }

    // Texts in item order, with no sub-menu titles, for comparing against the expected flat list.
    juce::StringArray itemTexts() const
    {
        juce::StringArray texts;
        for (int i = 0; i < topBar->presetBox.getNumItems(); ++i)
            texts.add (topBar->presetBox.getItemText (i));
        return texts;
    }

    void waitForLoadingGuard()
    {
        // A load sets isLoadingState, and the bar leaves the marker alone while it holds. Edits
        // made before it clears would therefore not mark the preset, so this pumps messages until
        // the guard is released.
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! processor.isLoadingState; }));
    }

    /** Loads the first user preset through the browser and then edits gain_1 to 0.12, so
        the browser marks it as modified. Returns the preset's file. */
    juce::File loadFirstUserPresetAndEditIt()
    {
        // Ids are 1 for Default, then 2 to factoryCount + 1 for the factory presets, then the user
        // presets in sorted order. So factoryCount + 2 is always the first user preset.
        topBar->presetBox.setSelectedId (topBar->factoryCount + 2, juce::sendNotificationSync);
        waitForLoadingGuard();
        test::setParameter (processor, "gain_1", 0.12f);
        // The fixture stopped the timer, so this call is what compares the settings with the
        // preset and adds the star.
        topBar->timerCallback();
        EXPECT_TRUE (topBar->presetBox.getText().startsWith ("*"));
        return processor.activePresetFile;
    }

    /** Lets the box's pending change notification arrive. */
    void deliverPendingChange() { test::pumpMessages (50); }

    // Declared before the processor, so the shipped content is installed before the processor is
    // constructed.
    test::DataFolders folders = test::installShippedContent();
    juce::File userFolder = folders.presetFolder.getChildFile ("User");
    // A folder beside the data folder and outside every preset folder, used as the source of
    // imports and of presets that have no item in the box.
    juce::File outside = folders.dataFolder.getParentDirectory().getChildFile ("Downloads");
    QoPluginAudioProcessor processor;
    std::unique_ptr<TopBarComponent> topBar;
};

// Factory preset names without their extension, sorted ignoring case, matching the order the box
// is expected to list them in.
juce::StringArray factoryNames (const test::DataFolders& folders)
{
    juce::StringArray names;
    for (const auto& file : folders.factoryFolder.findChildFiles (juce::File::findFiles, false, "*.xml"))
        names.add (file.getFileNameWithoutExtension());
    names.sort (true);
    return names;
}
} // namespace

//==============================================================================
TEST (TopBar, listsDefaultThenFactoryThenUserPresetsWithoutGaps)
{
    // notes.txt is not a preset and folder.xml is a directory. Neither may appear as an item, and
    // neither may the preset nested inside that directory.
    TopBarFixture f ({ "b.xml", "A.XML", "C.xml", "notes.txt" });
    f.userFolder.getChildFile ("folder.xml").createDirectory();
    f.addUserPreset ("folder.xml/Nested.xml");
    EXPECT_EQ (f.topBar->presetBox.getSelectedId(), 1) << "the default preset is active after construction";
    // Rebuilt after the nested preset was added, so its absence from the list is not simply
    // because the bar read the folder earlier.
    f.topBar->rebuildPresetList();

    const auto factory = factoryNames (f.folders);
    ASSERT_FALSE (factory.isEmpty());

    juce::StringArray expected { "Default" };
    expected.addArray (factory);
    // User names lose their extension whatever its case and sort ignoring case, so b.xml, A.XML
    // and C.xml become A, b, C.
    expected.addArray (juce::StringArray { "A", "b", "C" });

    EXPECT_EQ (f.itemTexts(), expected) << f.itemTexts().joinIntoString ("|");
    EXPECT_EQ (f.topBar->factoryCount, factory.size());
    EXPECT_EQ (f.topBar->userCount, 3);
    // Ids run from 1 with no gaps, so item i has id i + 1. The id arithmetic in the other tests
    // rests on this.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (f.topBar->presetBox.getItemId (i), i + 1);

    // The two sub-menus, both present even when empty.
    juce::StringArray subMenus;
    // Walks the top level of the popup menu and collects the titles of entries that open a
    // sub-menu.
    for (juce::PopupMenu::MenuItemIterator it (*f.topBar->presetBox.getRootMenu()); it.next();)
        if (it.getItem().subMenu != nullptr)
            subMenus.add (it.getItem().text);
    EXPECT_EQ (subMenus, juce::StringArray ({ "Factory", "User" }));
}

TEST (TopBar, choosingAnItemLoadsItsPresetAndClearsTheSlot)
{
    // The user items sort as Gone then Mine, so Gone gets id factoryCount + 2 and Mine gets
    // factoryCount + 3.
    TopBarFixture f ({ "Mine.xml", "Gone.xml" });
    const auto mine = f.userFolder.getChildFile ("Mine.xml");
    const auto mineId = f.topBar->factoryCount + 3;
    // A slot and a changed gain are set first, so the test can see the load clear the slot to -1
    // and replace the 0.99.
    f.processor.currentSlotIndex = 2;
    test::setParameter (f.processor, "gain_1", 0.99f);

    f.topBar->presetBox.setSelectedId (mineId, juce::sendNotificationSync);
    EXPECT_EQ (f.processor.activePresetFile, mine);
    EXPECT_EQ (f.processor.currentSlotIndex, -1);
    EXPECT_NE (test::valueOf (f.processor, "gain_1"), 0.99f);

    // An item whose file went away does nothing.
    f.userFolder.getChildFile ("Gone.xml").deleteFile();
    // mineId - 1 is Gone's item. Its file was just deleted, so choosing it loads nothing and Mine
    // stays active.
    f.topBar->presetBox.setSelectedId (mineId - 1, juce::sendNotificationSync);
    EXPECT_EQ (f.processor.activePresetFile, mine);

    // Id 1 is the Default item, which loads the processor's default preset file.
    f.topBar->presetBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (f.processor.activePresetFile, f.processor.getDefaultPresetFile());
}

TEST (TopBar, stepsWrapAroundAndLoadThroughTheChangeNotification)
{
    TopBarFixture f ({ "U1.xml", "U2.xml", "U3.xml" });
    auto& box = f.topBar->presetBox;
    // Default, every factory preset, and three user presets: with 10 factory presets the last id
    // would be 14.
    const auto last = box.getNumItems();
    ASSERT_EQ (last, 1 + f.topBar->factoryCount + 3);

    box.setSelectedId (last, juce::sendNotificationSync);
    ASSERT_EQ (f.processor.activePresetFile, f.userFolder.getChildFile ("U3.xml"));

    // Stepping past the last item wraps to Default, id 1. The box changes at once, but the load
    // happens only after the pending change is delivered.
    f.topBar->stepPreset (1);
    EXPECT_EQ (box.getSelectedId(), 1);
    f.deliverPendingChange();
    EXPECT_EQ (f.processor.activePresetFile, f.processor.getDefaultPresetFile());

    // Stepping back from Default wraps the other way to the last item, U3.
    f.topBar->stepPreset (-1);
    EXPECT_EQ (box.getSelectedId(), last);
    f.deliverPendingChange();
    EXPECT_EQ (f.processor.activePresetFile, f.userFolder.getChildFile ("U3.xml"));

    // A step back that does not wrap moves by exactly one id.
    f.topBar->stepPreset (-1);
    EXPECT_EQ (box.getSelectedId(), last - 1);
}

TEST (TopBar, theModifiedMarkerFollowsTheSettings)
{
    TopBarFixture f ({ "Lead.xml", "Next.xml" });
    auto& box = f.topBar->presetBox;
    const auto leadId = f.topBar->factoryCount + 2;
    box.setSelectedId (leadId, juce::sendNotificationSync);
    const auto original = test::valueOf (f.processor, "gain_1");
    // Moves gain by 0.02 in whichever direction stays inside 0 to 1. For example, 0.7 becomes 0.68
    // and 0.3 becomes 0.32, so the setting truly differs from the preset's.
    const auto moved = original > 0.5f ? original - 0.02f : original + 0.02f;

    // Not while the loading guard holds.
    test::setParameter (f.processor, "gain_1", moved);
    // Selecting the item has just started a load, so the guard still holds and this tick must
    // leave the text unmarked.
    ASSERT_TRUE (f.processor.isLoadingState);
    f.topBar->timerCallback();
    EXPECT_EQ (box.getText(), "Lead");

    f.waitForLoadingGuard();
    f.topBar->timerCallback();
    EXPECT_EQ (box.getText(), "*Lead");
    // The starred text matches no item, so the selected id reads 0. lastSelectedId keeps the item
    // the marker belongs to.
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (f.topBar->lastSelectedId, leadId);
    // A second tick with the same changed settings must not add a second star.
    f.topBar->timerCallback();
    EXPECT_EQ (box.getText(), "*Lead") << "marked once";

    // Delete does nothing while the marker shows.
    f.topBar->askDeletePreset();
    EXPECT_FALSE (f.topBar->confirmDialog.isVisible());

    // Putting back the preset's own value removes the marker and reselects the item, with no load
    // needed.
    test::setParameter (f.processor, "gain_1", original);
    f.topBar->timerCallback();
    EXPECT_EQ (box.getText(), "Lead");
    EXPECT_EQ (box.getSelectedId(), leadId);

    // Next from a marked item goes to the item after it.
    test::setParameter (f.processor, "gain_1", moved);
    f.topBar->timerCallback();
    ASSERT_EQ (box.getText(), "*Lead");
    // The step starts from lastSelectedId, not from id 0, so it lands on leadId + 1, which is
    // Next.
    f.topBar->stepPreset (1);
    EXPECT_EQ (box.getSelectedId(), leadId + 1);
    f.deliverPendingChange();
    EXPECT_EQ (f.processor.activePresetFile, f.userFolder.getChildFile ("Next.xml"));

    // No marker is added while nothing is selected.
    f.waitForLoadingGuard();
    // Nothing is selected, and gain is moved far from its current value, to 0.1 or 0.9. With no
    // item there is nothing to mark, so the text stays empty.
    box.setSelectedId (0, juce::dontSendNotification);
    test::setParameter (f.processor, "gain_1", test::valueOf (f.processor, "gain_1") > 0.5f ? 0.1f : 0.9f);
    f.topBar->timerCallback();
    EXPECT_EQ (box.getText(), "");
}

TEST (TopBar, saveWritesTheActivePresetAndClearsTheMarker)
{
    TopBarFixture f ({ "Lead.xml" });
    const auto lead = f.loadFirstUserPresetAndEditIt();
    ASSERT_EQ (f.topBar->presetBox.getText(), "*Lead");

    // Writes the current settings over the active preset's file; the marker then goes without
    // reloading anything.
    f.topBar->saveActivePresetClicked();
    EXPECT_EQ (f.topBar->presetBox.getText(), "Lead");
    // Reads the file back to prove gain_1 holds the edited 0.12 and not Funky_Clean's value.
    auto document = StateDocument::readFile (lead, f.processor.parameters);
    ASSERT_NE (document, nullptr);
    EXPECT_NEAR (StateDocument::findParam (*document, "gain_1")->getDoubleAttribute ("value"), 0.12, 1e-6);
    EXPECT_TRUE (f.processor.isActivePresetUnchanged());

    // The Save button shows for a moment that the preset was written.
    auto& save = f.topBar->saveButton;
    // Read fresh on each call, so the wait below can see the colour return to TextColour after the
    // green confirmation.
    const auto glyphColour = [&] { return save.findColour (juce::TextButton::textColourOffId); };
    EXPECT_EQ (glyphColour(), AccentGreen);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return glyphColour() == TextColour; }));
}

TEST (TopBar, aSaveThatCannotWriteShowsItAndKeepsTheMarker)
{
    TopBarFixture f ({ "Lead.xml" });
    const auto lead = f.loadFirstUserPresetAndEditIt();
    // Snapshot of the preset's bytes, to prove the failed save left the file exactly as it was.
    juce::MemoryBlock before;
    lead.loadFileAsData (before);
    {
        // The size limit lasts only for this block, so the save fails and the reads that follow
        // work normally.
        test::ScopedFileSizeLimit fullDisk (64);
        f.topBar->saveActivePresetClicked();
    }

    // A failed write keeps the marker, because the settings still differ from the file, and the
    // Save button turns AccentOrange instead of green.
    EXPECT_EQ (f.topBar->presetBox.getText(), "*Lead");
    EXPECT_EQ (f.topBar->saveButton.findColour (juce::TextButton::textColourOffId), AccentOrange);
    juce::MemoryBlock after;
    lead.loadFileAsData (after);
    EXPECT_EQ (after, before);
}

TEST (TopBar, saveAsWritesAUserPresetMakesItActiveAndSelectsIt)
{
    TopBarFixture f ({ "Other.xml" });
    // Slot 4 and gain 0.32 are set, so the test can tell a Save as without a load from the load
    // that follows it.
    f.processor.currentSlotIndex = 4;
    test::setParameter (f.processor, "gain_1", 0.32f);

    // Calls the button's handler directly, which is expected to show the name dialog.
    f.topBar->saveAsButton.onClick();
    ASSERT_TRUE (f.topBar->saveAsDialog.isVisible());
    f.topBar->saveAsDialog.nameEditor.setText ("My Lead");
    f.topBar->saveAsDialog.okButton.onClick();

    const auto file = f.userFolder.getChildFile ("My Lead.xml");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (f.processor.activePresetFile, file);
    // Save as makes the new file active without loading it, so the slot and gain are both
    // untouched at this point.
    EXPECT_EQ (f.processor.currentSlotIndex, 4) << "made active without a load; the slot is kept";
    EXPECT_EQ (f.topBar->presetBox.getText(), "My Lead");
    EXPECT_FLOAT_EQ (test::valueOf (f.processor, "gain_1"), 0.32f);

    // The box's pending change then loads the same preset with the slot cleared.
    f.deliverPendingChange();
    EXPECT_EQ (f.processor.currentSlotIndex, -1);
    EXPECT_NEAR (test::valueOf (f.processor, "gain_1"), 0.32f, 1e-6);

    // Showing the dialog again starts from an empty name.
    f.topBar->saveAsButton.onClick();
    // The dialog must not offer the previous name again.
    EXPECT_TRUE (f.topBar->saveAsDialog.nameEditor.isEmpty());
}

TEST (TopBar, aTypedNameNeverLeavesTheUserFolder)
{
    // Each case pairs a typed name with the single file expected in the User folder, or with
    // nullptr where nothing may be written. A slash, backslash, drive colon or tilde becomes an
    // underscore, so "../../../../tmp/Escaped" becomes ".._.._.._.._tmp_Escaped.xml", while "."
    // and ".." are refused. Plain spaces and dots inside a name are kept.
    struct Case { const char* typed; const char* savedAs; };
    const Case cases[] = {
        { "../Escaped", ".._Escaped.xml" },
        { "../../../../tmp/Escaped", ".._.._.._.._tmp_Escaped.xml" },
        { "/tmp/Absolute", "_tmp_Absolute.xml" },
        { "..\\Back", ".._Back.xml" },
        { "C:Drive", "C_Drive.xml" },
        { "Sub/Folder", "Sub_Folder.xml" },
        { "..", nullptr },
        { ".", nullptr },
        { " ", " .xml" },
        { "v1.2", "v1.2.xml" },
        { "~", "_.xml" },
        { "~root/Home", "_root_Home.xml" },
    };

    TopBarFixture f;
    const auto active = f.processor.activePresetFile;

    for (const auto& c : cases)
    {
        // Each case starts from an empty User folder and the first active preset. A refused name
        // can then be checked by nothing appearing and nothing changing.
        f.userFolder.deleteRecursively();
        f.userFolder.createDirectory();
        // Puts back the active preset that the previous case's save replaced.
        f.processor.setActivePreset (active, false, true);
        // Counts the files directly in the preset and data folders, to catch a write one or two
        // levels above the User folder.
        const auto presetFolderFiles = f.folders.presetFolder.findChildFiles (juce::File::findFiles, false, "*").size();
        const auto dataFolderFiles = f.folders.dataFolder.findChildFiles (juce::File::findFiles, false, "*").size();

        f.topBar->showSaveAsOverlay();
        f.topBar->saveAsDialog.nameEditor.setText (c.typed);
        // The Return key is expected to submit the name just as OK does.
        f.topBar->saveAsDialog.nameEditor.onReturnKey();

        EXPECT_EQ (f.folders.presetFolder.findChildFiles (juce::File::findFiles, false, "*").size(), presetFolderFiles) << c.typed;
        EXPECT_EQ (f.folders.dataFolder.findChildFiles (juce::File::findFiles, false, "*").size(), dataFolderFiles) << c.typed;
        // Absolute paths under /tmp are checked too, for names that would have left the data
        // folder entirely.
        EXPECT_FALSE (juce::File ("/tmp/Escaped.xml").exists());
        EXPECT_FALSE (juce::File ("/tmp/Absolute.xml").exists());

        if (c.savedAs == nullptr)
        {
            EXPECT_TRUE (f.userFileNames().isEmpty()) << c.typed;
            EXPECT_EQ (f.processor.activePresetFile, active) << c.typed;
        }
        else
        {
            EXPECT_EQ (f.userFileNames(), juce::StringArray (c.savedAs)) << c.typed;
            EXPECT_EQ (f.processor.activePresetFile, f.userFolder.getChildFile (c.savedAs)) << c.typed;
        }
    }
}

TEST (TopBar, aLongNameIsHeldToWhatAFileNameCanHoldAndItsPresetSavesAndLoadsBack)
{
    // A character that takes two bytes in UTF-8.
    const juce::String umlaut (juce::CharPointer_UTF8 ("\xc3\x84"));
    struct Case { const char* what; juce::String typed; juce::String saved; };
    // The name is capped in UTF-8 bytes, not characters, and a character is never split. 300 ASCII
    // letters keep 237. 130 two-byte characters keep 118, which is 236 bytes, because a 119th
    // would make 238.
    const Case cases[] = {
        { "ASCII", juce::String::repeatedString ("a", 300), juce::String::repeatedString ("a", 237) },
        { "two-byte characters", juce::String::repeatedString (umlaut, 130), juce::String::repeatedString (umlaut, 118) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TopBarFixture f;
        test::setParameter (f.processor, "gain_1", 0.32f);

        f.topBar->showSaveAsOverlay();
        // Inserted as typing would be, so the field's own limit trims it. The failing Save as test
        // uses setText to get past that limit.
        f.topBar->saveAsDialog.nameEditor.insertTextAtCaret (c.typed);
        f.topBar->saveAsDialog.okButton.onClick();

        const auto file = f.userFolder.getChildFile (c.saved + ".xml");
        EXPECT_FALSE (f.topBar->saveAsDialog.isVisible());
        EXPECT_EQ (f.userFileNames(), juce::StringArray (file.getFileName()));
        EXPECT_EQ (f.processor.activePresetFile, file);
        EXPECT_EQ (f.topBar->presetBox.getText(), c.saved);

        // The edit, the cleared selection and the reselection by findPresetItemId make the load
        // read the long-named file back from disk.
        test::setParameter (f.processor, "gain_1", 0.9f);
        f.topBar->presetBox.setSelectedId (0, juce::dontSendNotification);
        f.topBar->presetBox.setSelectedId (f.topBar->findPresetItemId(), juce::sendNotificationSync);
        EXPECT_NEAR (test::valueOf (f.processor, "gain_1"), 0.32f, 1e-6) << "the saved preset loads back";
    }
}

// Whatever keeps a preset from being written, the user sees it in the bar, the name stays
// to be changed, and nothing else moves: no file, the active preset, the browser's text
// with its marker, and the settings (which the browser's pending change must not reload).
TEST (TopBar, aSaveAsThatCannotWriteKeepsTheBarOpenWithItsReasonAndChangesNothingElse)
{
    // reason is the text the notice must show. fullDisk applies the size limit only around the OK
    // click and any REPLACE answer, so the setup can still write.
    struct Case
    {
        const char* what;
        juce::String name;
        std::function<void (TopBarFixture&)> prepare;
        const char* reason;
        bool fullDisk = false;
    };
    // Lead already exists, so that case asks about replacing, and the answer REPLACE makes the
    // write fail over an existing file. A directory named Taken.xml blocks the file's place. 238
    // letters are one byte over the 237 a name may hold.
    const Case cases[] = {
        { "a full disk, over an existing preset", "Lead", {}, TopBarComponent::notWrittenText, true },
        { "a full disk, a new name", "New", {}, TopBarComponent::notWrittenText, true },
        { "a folder in the file's place", "Taken", [] (TopBarFixture& f) { f.userFolder.getChildFile ("Taken.xml").createDirectory(); },
          TopBarComponent::notWrittenText },
        { "a name no file can have", "..", {}, TopBarComponent::unusableNameText },
        { "a name too long for a file, put in from outside the field", juce::String::repeatedString ("a", 238), {},
          TopBarComponent::tooLongNameText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TopBarFixture f ({ "Lead.xml" });
        // Every case starts edited and marked, which is the state that all of the checks below
        // require to survive.
        const auto lead = f.loadFirstUserPresetAndEditIt();
        ASSERT_EQ (f.topBar->presetBox.getText(), "*Lead");

        juce::MemoryBlock before;
        lead.loadFileAsData (before);
        if (c.prepare)
            c.prepare (f);
        // A recursive, sorted list of every file and folder under the preset folder, so anything
        // left or made anywhere beneath it fails the last check.
        const auto entriesOfPresetFolder = [&]
        {
            auto entries = f.folders.presetFolder.findChildFiles (juce::File::findFilesAndDirectories, true, "*");
            entries.sort();
            return entries;
        };
        const auto presetFolderEntries = entriesOfPresetFolder();

        auto& dialog = f.topBar->saveAsDialog;
        f.topBar->showSaveAsOverlay();
        dialog.nameEditor.setText (c.name);
        {
            // The limit is made only for the full-disk cases and ends with this block.
            std::optional<test::ScopedFileSizeLimit> fullDisk;
            if (c.fullDisk)
                fullDisk.emplace (64);
            dialog.okButton.onClick();
            // Only the existing-name case asks. Answering REPLACE drives the write that then
            // fails.
            if (f.topBar->replaceDialog.isVisible())
                f.topBar->replaceDialog.okButton.onClick();
        }
        // Delivers any change the box still has pending. If it reloaded the settings, the gain and
        // marker checks below would fail.
        f.deliverPendingChange();

        EXPECT_TRUE (dialog.isVisible());
        EXPECT_TRUE (dialog.notSavedNotice.isVisible());
        EXPECT_EQ (dialog.notSavedNotice.getText(), juce::String (c.reason));
        EXPECT_EQ (dialog.nameEditor.getText(), c.name);

        EXPECT_EQ (f.processor.activePresetFile, lead);
        EXPECT_EQ (f.topBar->presetBox.getText(), "*Lead");
        EXPECT_FLOAT_EQ (test::valueOf (f.processor, "gain_1"), 0.12f);
        juce::MemoryBlock after;
        lead.loadFileAsData (after);
        EXPECT_EQ (after, before);
        EXPECT_EQ (entriesOfPresetFolder(), presetFolderEntries) << "no file left or made";

        // BACK must close the dialog even after a failure.
        dialog.backButton.onClick();
        EXPECT_FALSE (dialog.isVisible());
    }
}

// Without a data folder (a home folder named in Latin-1) no preset can be written: Save as
// says so, rather than blaming the name, and makes nothing anywhere.
TEST (TopBarWithoutDataFolder, saveAsSaysThePresetCouldNotBeWrittenAndMakesNothing)
{
    // Gives the test a private home folder with this name for its lifetime; isValid confirms it
    // was set up.
    const test::ScopedPrivateHome home ("veska-latin1-home", "Jos\xe9");
    ASSERT_TRUE (home.isValid());
    // Snapshot of everything in the private home, compared again once the processor and bar are
    // gone.
    const auto before = home.everythingMade();

    {
        // The processor and bar live only in this block, so anything they write while being
        // destroyed is also caught by the final comparison.
        QoPluginAudioProcessor processor;
        // A non-empty notice confirms the processor found no usable data folder.
        ASSERT_TRUE (processor.dataFolderNotice.isNotEmpty());
        TopBarComponent topBar (processor);
        auto& dialog = topBar.saveAsDialog;
        topBar.showSaveAsOverlay();
        dialog.nameEditor.setText ("Lead");
        dialog.okButton.onClick();

        EXPECT_TRUE (dialog.isVisible());
        EXPECT_TRUE (dialog.notSavedNotice.isVisible());
        EXPECT_EQ (dialog.notSavedNotice.getText(), juce::String (TopBarComponent::notWrittenText));
    }

    EXPECT_EQ (home.everythingMade(), before);
}

// Save as onto the name of a preset that exists asks first, as Delete does: BACK returns to
// the name with nothing written, REPLACE saves over exactly that preset.
TEST (TopBar, saveAsOntoAnExistingPresetAsksBeforeReplacingIt)
{
    TopBarFixture f;
    auto& dialog = f.topBar->saveAsDialog;
    auto& question = f.topBar->replaceDialog;
    const auto lead = f.userFolder.getChildFile ("My Lead.xml");
    // Reads gain_1 back from the file, or -1 when it cannot be read, so a missing file shows up as
    // a value no save produces.
    const auto savedGain = [&]
    {
        const auto document = StateDocument::readFile (lead, f.processor.parameters);
        return document != nullptr ? StateDocument::findParam (*document, "gain_1")->getDoubleAttribute ("value") : -1.0;
    };
    // Opens the dialog afresh, types the name and presses OK, as a user would.
    const auto saveAs = [&] (const juce::String& name)
    {
        f.topBar->showSaveAsOverlay();
        dialog.nameEditor.setText (name);
        dialog.okButton.onClick();
    };

    test::setParameter (f.processor, "gain_1", 0.32f);
    saveAs ("My Lead");
    EXPECT_FALSE (question.isVisible()) << "a new name is not asked about";
    EXPECT_NEAR (savedGain(), 0.32, 1e-6);
    // Lets the first save's pending change arrive before the second save, so it cannot interfere
    // with the question that follows.
    f.deliverPendingChange();

    test::setParameter (f.processor, "gain_1", 0.77f);
    saveAs ("My Lead");
    EXPECT_TRUE (question.isVisible());
    // The question names the preset in upper case, as the delete question does.
    EXPECT_EQ (question.message, "REPLACE PRESET \"MY LEAD\" ?");
    EXPECT_EQ (question.okButton.getButtonText(), "REPLACE");
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_NEAR (savedGain(), 0.32, 1e-6) << "nothing written before the answer";

    // BACK returns to the name with nothing written; the file still holds the first save's 0.32.
    question.backButton.onClick();
    EXPECT_FALSE (question.isVisible());
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.nameEditor.getText(), "My Lead");
    EXPECT_NEAR (savedGain(), 0.32, 1e-6);

    // OK on the same name asks again rather than writing.
    dialog.okButton.onClick();
    ASSERT_TRUE (question.isVisible());
    // REPLACE writes 0.77 over exactly that file, closes both dialogs and keeps a single user
    // preset.
    question.okButton.onClick();
    EXPECT_FALSE (question.isVisible());
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_NEAR (savedGain(), 0.77, 1e-6);
    EXPECT_EQ (f.processor.activePresetFile, lead);
    EXPECT_EQ (f.topBar->presetBox.getText(), "My Lead");
    EXPECT_EQ (f.userFileNames(), juce::StringArray ("My Lead.xml"));
}

// A preset chosen that does not load (read and found damaged, or not readable at all, here
// with no file descriptor left) leaves the browser on the preset that plays, marked as it
// was, says why below it, and Save then writes the preset that plays, never the other.
TEST (TopBar, aPresetThatDoesNotLoadLeavesTheBrowserOnThePresetThatPlaysAndSaysWhy)
{
    struct Case
    {
        const char* what;
        bool noDescriptors;
        const char* reason;
    };
    // Each case pairs a way a load can fail with the notice text PresetManager shows for it.
    const Case cases[] = { { "damaged", false, PresetManager::damagedText },
                           { "not readable", true, PresetManager::notReadText } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TopBarFixture f ({ "Lead.xml", "Worn.xml" });
        const auto lead = f.loadFirstUserPresetAndEditIt();
        const auto worn = f.userFolder.getChildFile ("Worn.xml");
        // The damaged case overwrites Worn with text that is not a preset. The other case leaves
        // Worn intact and takes away file descriptors instead.
        if (! c.noDescriptors)
            worn.replaceWithText ("damaged");
        juce::MemoryBlock before;
        // Snapshot of Worn, to prove the later Save writes Lead and never Worn.
        worn.loadFileAsData (before);
        EXPECT_FALSE (f.topBar->presetNotice.isVisible());

        {
            // Descriptors are taken only around the selection and given back when the block ends,
            // before the checks read any file.
            std::optional<test::ScopedNoDescriptorsLeft> none;
            if (c.noDescriptors)
                none.emplace();
            // factoryCount + 3 is Worn, the second user preset in sorted order.
            f.topBar->presetBox.setSelectedId (f.topBar->factoryCount + 3, juce::sendNotificationSync);
        }

        // The failed load leaves Lead active, the edited 0.12 in place, and the box back on the
        // marked Lead, with the reason shown below.
        EXPECT_EQ (f.processor.activePresetFile, lead);
        EXPECT_FLOAT_EQ (test::valueOf (f.processor, "gain_1"), 0.12f);
        EXPECT_EQ (f.topBar->presetBox.getText(), "*Lead");
        EXPECT_TRUE (f.topBar->presetNotice.isVisible());
        EXPECT_EQ (f.topBar->presetNotice.getText(), juce::String (c.reason));

        // Save writes the preset that plays, shows green, and hides the notice.
        f.topBar->saveActivePresetClicked();
        EXPECT_EQ (f.topBar->saveButton.findColour (juce::TextButton::textColourOffId), AccentGreen);
        EXPECT_FALSE (f.topBar->presetNotice.isVisible()) << "answered by the save";
        juce::MemoryBlock after;
        worn.loadFileAsData (after);
        EXPECT_EQ (after, before);
        EXPECT_NEAR (StateDocument::findParam (*StateDocument::readFile (lead, f.processor.parameters), "gain_1")
                         ->getDoubleAttribute ("value"), 0.12, 1e-6);
    }
}

// A stage-mode slot (as MIDI, OSC or a host program choose it) whose preset does not load
// leaves the slot and the preset that play, and the bar says why.
TEST (TopBar, aSlotWhosePresetDoesNotLoadKeepsTheSlotThatPlaysAndTheBarSaysWhy)
{
    TopBarFixture f ({ "Lead.xml", "Worn.xml" });
    const auto lead = f.userFolder.getChildFile ("Lead.xml");
    f.userFolder.getChildFile ("Worn.xml").replaceWithText ("damaged");
    // Slot 0 holds Lead and slot 1 holds the damaged Worn.
    f.processor.setSlotPreset ("Lead", 0);
    f.processor.setSlotPreset ("Worn", 1);

    f.processor.selectSlot (0);
    ASSERT_EQ (f.processor.activePresetFile, lead);
    test::setParameter (f.processor, "gain_1", 0.12f);

    // Slot 1's preset fails to load, so the slot index stays 0 and the edited gain remains.
    f.processor.selectSlot (1);
    EXPECT_EQ (f.processor.currentSlotIndex, 0);
    EXPECT_EQ (f.processor.activePresetFile, lead);
    EXPECT_FLOAT_EQ (test::valueOf (f.processor, "gain_1"), 0.12f);
    // The box stays on Lead's item, the first user preset, while the notice gives the damage as
    // the reason.
    EXPECT_EQ (f.topBar->presetBox.getSelectedId(), f.topBar->factoryCount + 2);
    EXPECT_TRUE (f.topBar->presetNotice.isVisible());
    EXPECT_EQ (f.topBar->presetNotice.getText(), juce::String (PresetManager::damagedText));

    // A slot whose preset does load hides the notice.
    f.processor.selectSlot (0);
    EXPECT_FALSE (f.topBar->presetNotice.isVisible()) << "gone once a preset loads";
}

TEST (TopBar, deleteAsksForAListedPresetAndRemovesOnlyItsFile)
{
    TopBarFixture f ({ "Keep.xml", "Drop.xml" });
    auto& box = f.topBar->presetBox;
    const auto drop = f.userFolder.getChildFile ("Drop.xml");

    // Nothing to delete with "Default" or nothing selected.
    f.topBar->askDeletePreset();
    EXPECT_FALSE (f.topBar->confirmDialog.isVisible());
    box.setSelectedId (0, juce::dontSendNotification);
    f.topBar->askDeletePreset();
    EXPECT_FALSE (f.topBar->confirmDialog.isVisible());

    // Drop sorts before Keep, so factoryCount + 2 is Drop.
    box.setSelectedId (f.topBar->factoryCount + 2, juce::sendNotificationSync);
    ASSERT_EQ (f.processor.activePresetFile, drop);
    f.topBar->deleteButton.onClick();
    ASSERT_TRUE (f.topBar->confirmDialog.isVisible());
    EXPECT_EQ (f.topBar->confirmDialog.message, "DELETE PRESET \"DROP\" ?");

    f.topBar->confirmDialog.okButton.onClick();
    EXPECT_FALSE (drop.exists());
    EXPECT_EQ (f.userFileNames(), juce::StringArray ("Keep.xml"));
    EXPECT_EQ (f.topBar->userCount, 1);
    // Once its file is gone the box selects nothing and lastSelectedId falls back to 1. The
    // processor still names the deleted file as its active preset.
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (f.topBar->lastSelectedId, 1);
    EXPECT_EQ (f.processor.activePresetFile, drop) << "the processor's active preset stays";
}

TEST (TopBar, deleteNeverRemovesAFileOutsideTheFactoryAndUserFolders)
{
    TopBarFixture f ({ "Listed.xml" });
    const auto outsidePreset = f.addOutsidePreset ("Lead.xml");

    // The dialog's file is set directly, past the checks askDeletePreset makes, so OK alone must
    // refuse the default preset's file and the preset outside the folders.
    for (const auto& named : { f.processor.getDefaultPresetFile(), outsidePreset })
    {
        f.processor.setActivePreset (named, false, true);
        f.topBar->confirmDialog.setPresetToDelete (named);
        f.topBar->confirmDialog.okButton.onClick();
        EXPECT_TRUE (named.existsAsFile()) << named.getFullPathName();
    }

    // A chosen item whose file vanished loads nothing: the browser goes back to the preset
    // that plays, and only that one is offered for deletion.
    const auto listed = f.userFolder.getChildFile ("Listed.xml");
    // Listed's file vanishes, while its item stays in the box as it was read.
    listed.deleteFile();
    const auto jazz = f.folders.factoryFolder.getChildFile ("Jazz_Clean.xml");
    f.processor.setActivePreset (jazz, true, true);
    // Choosing the vanished item loads nothing, so the box goes back to Jazz_Clean, the preset
    // that plays.
    f.topBar->presetBox.setSelectedId (f.topBar->factoryCount + 2, juce::sendNotificationSync);
    EXPECT_EQ (f.topBar->presetBox.getText(), "Jazz_Clean");
    // The delete question then names Jazz_Clean's file, not the vanished one; BACK keeps it.
    f.topBar->askDeletePreset();
    EXPECT_TRUE (f.topBar->confirmDialog.isVisible());
    EXPECT_EQ (f.topBar->confirmDialog.presetFile, jazz);
    f.topBar->confirmDialog.backButton.onClick();
    EXPECT_TRUE (jazz.existsAsFile());
}

TEST (TopBar, deleteRemovesThePresetTheDialogNamesEvenWhenAnotherBecameActive)
{
    TopBarFixture f ({ "A.xml", "B.xml" });
    const auto a = f.userFolder.getChildFile ("A.xml");
    const auto b = f.userFolder.getChildFile ("B.xml");
    f.topBar->presetBox.setSelectedId (f.topBar->factoryCount + 2, juce::sendNotificationSync);
    ASSERT_EQ (f.processor.activePresetFile, a);
    f.topBar->deleteButton.onClick();
    ASSERT_EQ (f.topBar->confirmDialog.message, "DELETE PRESET \"A\" ?");

    // While the question is shown a remote action (a stage-mode slot, say) loads B.
    f.processor.setActivePreset (b, true, true);
    f.topBar->stageModeChanged();
    // OK deletes A, the file the question named, not B, which is now active.
    f.topBar->confirmDialog.okButton.onClick();

    EXPECT_EQ (f.userFileNames(), juce::StringArray ("B.xml"));
    EXPECT_EQ (f.processor.activePresetFile, b);
    EXPECT_EQ (f.topBar->presetBox.getText(), "B") << "the browser still shows the active preset";
}

TEST (TopBar, importCopiesUnderAFreeNameAndLoadsASingleFile)
{
    // With Lead and Lead_1 both taken, importing Lead.xml is expected to arrive as Lead_1_2.xml.
    TopBarFixture f ({ "Lead.xml", "Lead_1.xml" });
    const auto lead = f.addOutsidePreset ("Lead.xml");

    f.topBar->importPresetFiles ({ lead });

    const auto copy = f.userFolder.getChildFile ("Lead_1_2.xml");
    EXPECT_EQ (f.userFileNames(), juce::StringArray ({ "Lead.xml", "Lead_1.xml", "Lead_1_2.xml" }));
    EXPECT_EQ (f.processor.activePresetFile, copy);
    EXPECT_EQ (f.topBar->presetBox.getText(), "Lead_1_2");
    // The import remembers the source's folder as where to look next time.
    EXPECT_EQ (f.topBar->lastSearchFolder, f.outside);

    // The copy must be byte for byte the chosen file.
    juce::MemoryBlock original, copied;
    lead.loadFileAsData (original);
    copy.loadFileAsData (copied);
    EXPECT_EQ (copied, original);
}

TEST (TopBar, importOfAFileWhoseNameIsTooLongForAPresetShortensTheName)
{
    // A name the file system holds (250 bytes with ".xml") but longer than a preset's may be.
    TopBarFixture f;
    // 246 letters plus ".xml" is 250 bytes, which the file system holds.
    const auto source = f.addOutsidePreset (juce::String::repeatedString ("b", 246) + ".xml");
    ASSERT_TRUE (source.existsAsFile());

    // Importing the same file twice makes a second, numbered copy.
    f.topBar->importPresetFiles ({ source });
    f.topBar->importPresetFiles ({ source });

    // The second copy's number takes the place of the name's last characters.
    const auto first = f.userFolder.getChildFile (juce::String::repeatedString ("b", 237) + ".xml");
    const auto second = f.userFolder.getChildFile (juce::String::repeatedString ("b", 235) + "_1.xml");
    EXPECT_EQ (f.userFileNames().size(), 2);
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_TRUE (second.existsAsFile());
    // Each single-file import loads its copy, so the second one is active.
    EXPECT_EQ (f.processor.activePresetFile, second);
}

TEST (TopBar, importOfSeveralFilesCopiesEachAndLoadsNone)
{
    TopBarFixture f;
    const auto active = f.processor.activePresetFile;
    // Two files named Lead from different folders with different content, an upper-case extension,
    // a name with extra dots, a text file and a missing file.
    const juce::Array<juce::File> chosen { f.addOutsidePreset ("A/Lead.xml"), f.addOutsidePreset ("B/Lead.xml", "Very_Clean.xml"),
                                           f.addOutsidePreset ("Upper.XML"), f.addOutsidePreset ("my.lead.v2.xml"),
                                           f.addOutsidePreset ("notes.txt"), f.outside.getChildFile ("Missing.xml") };

    f.topBar->importPresetFiles (chosen);

    // The text file and the missing file are skipped. The second Lead becomes Lead_1, Upper.XML
    // keeps its case, and the list is sorted ignoring case.
    EXPECT_EQ (f.userFileNames(), juce::StringArray ({ "Lead.xml", "Lead_1.xml", "my.lead.v2.xml", "Upper.XML" }));
    // Importing several files loads none of them.
    EXPECT_EQ (f.processor.activePresetFile, active);
    EXPECT_EQ (f.topBar->userCount, 4);

    // The second Lead keeps its own content rather than replacing the first copy.
    juce::MemoryBlock second, copied;
    chosen[1].loadFileAsData (second);
    f.userFolder.getChildFile ("Lead_1.xml").loadFileAsData (copied);
    EXPECT_EQ (copied, second);
}

TEST (TopBar, importNeverReplacesAFileSavedSinceTheListWasRead)
{
    // Another instance or program saves a user preset after the browser read its list; its
    // name may differ from the imported one in letter case only.
    for (const char* savedSince : { "Lead.xml", "LEAD.xml", "lead.XML" })
    {
        SCOPED_TRACE (savedSince);
        TopBarFixture f;
        const auto saved = f.addUserPreset (savedSince);
        juce::MemoryBlock savedContent;
        saved.loadFileAsData (savedContent);
        const auto lead = f.addOutsidePreset ("Lead.xml");

        f.topBar->importPresetFiles ({ lead });

        EXPECT_EQ (f.userFileNames(), juce::StringArray ({ savedSince, "Lead_1.xml" }));
        juce::MemoryBlock after;
        saved.loadFileAsData (after);
        EXPECT_EQ (after, savedContent);
        EXPECT_EQ (f.processor.activePresetFile, f.userFolder.getChildFile ("Lead_1.xml"));
    }
}

TEST (TopBar, anImportThatLoadsNothingKeepsUnsavedSettings)
{
    TopBarFixture f ({ "Lead.xml" });
    f.topBar->presetBox.setSelectedId (f.topBar->factoryCount + 2, juce::sendNotificationSync);
    f.waitForLoadingGuard();
    test::setParameter (f.processor, "gain_1", 0.12f);
    f.topBar->timerCallback();
    ASSERT_EQ (f.topBar->presetBox.getText(), "*Lead");

    // An empty selection, as from a cancelled chooser, and a two-file import: neither loads
    // anything.
    const juce::Array<juce::File> cancelled, several { f.addOutsidePreset ("One.xml"), f.addOutsidePreset ("Two.xml") };
    for (const auto* results : { &cancelled, &several })
    {
        f.topBar->importPresetFiles (*results);
        // Delivered so that a pending change would show up as lost settings or a lost marker.
        f.deliverPendingChange();
        EXPECT_FLOAT_EQ (test::valueOf (f.processor, "gain_1"), 0.12f) << results->size();
        EXPECT_EQ (f.topBar->presetBox.getText(), "*Lead") << results->size();
    }
    // The two-file import still copied both files.
    EXPECT_EQ (f.userFileNames(), juce::StringArray ({ "Lead.xml", "One.xml", "Two.xml" }));
}

TEST (TopBar, importOfAPresetInsideThePresetFoldersJustLoadsIt)
{
    TopBarFixture f ({ "Mine.xml" });
    const auto mine = f.userFolder.getChildFile ("Mine.xml");

    // A file already in the User folder is not copied again; it is loaded and its item selected.
    f.topBar->importPresetFiles ({ mine });

    EXPECT_EQ (f.userFileNames(), juce::StringArray ("Mine.xml"));
    EXPECT_EQ (f.processor.activePresetFile, mine);
    EXPECT_EQ (f.topBar->presetBox.getSelectedId(), f.topBar->factoryCount + 2);
}

// A named pipe among the chosen files would block the program in the copy or the load; a
// file larger than any preset could never load.
TEST (TopBar, importReadsOnlyRegularFilesSmallEnoughToBeAPreset)
{
    TopBarFixture f;
    const auto active = f.processor.activePresetFile;
    const auto huge = f.outside.getChildFile ("Huge.xml");
    // One byte over StateDocument::maximumFileBytes, filled with zeros.
    huge.replaceWithData (juce::MemoryBlock (StateDocument::maximumFileBytes + 1, true).getData(), StateDocument::maximumFileBytes + 1);
    const auto outsidePipe = f.outside.getChildFile ("Pipe.xml");
    const auto userPipe = f.userFolder.getChildFile ("InUser.xml");
    // One pipe outside the folders and one inside User, so both the copy path and the
    // load-in-place path are tried.
    test::FifoGuard pipes ({ outsidePipe, userPipe });
    ASSERT_TRUE (pipes.allMade());

    // Chosen alone, none of them may load or change the active preset.
    for (const auto& chosen : { outsidePipe, userPipe, huge })
    {
        f.topBar->importPresetFiles ({ chosen });
        EXPECT_EQ (f.processor.activePresetFile, active) << chosen.getFileName();
    }

    // Mixed with a good file, only Fine is copied. InUser.xml appears only because that pipe sits
    // in the User folder.
    f.topBar->importPresetFiles ({ outsidePipe, huge, f.addOutsidePreset ("Fine.xml") });
    EXPECT_EQ (f.userFileNames(), juce::StringArray ({ "Fine.xml", "InUser.xml" }));
    // The guard reports it never had to release a pipe.
    EXPECT_FALSE (pipes.hadToRelease());
}

TEST (TopBar, anImportedFileNameNeverLeavesTheUserFolder)
{
    TopBarFixture f;
    // Names a Linux file may carry that would climb out or split into folders elsewhere.
    const auto dots = f.addOutsidePreset ("...xml");
    const auto backslashes = f.addOutsidePreset ("..\\..\\Back.xml");
    const auto presetFolderFiles = f.folders.presetFolder.findChildFiles (juce::File::findFiles, false, "*").size();
    const auto dataFolderFiles = f.folders.dataFolder.findChildFiles (juce::File::findFiles, false, "*").size();

    f.topBar->importPresetFiles ({ dots, backslashes });

    // The ...xml file is not copied, and the backslashes become underscores, so the one copy stays
    // inside the User folder.
    EXPECT_EQ (f.userFileNames(), juce::StringArray (".._.._Back.xml"));
    EXPECT_EQ (f.folders.presetFolder.findChildFiles (juce::File::findFiles, false, "*").size(), presetFolderFiles);
    EXPECT_EQ (f.folders.dataFolder.findChildFiles (juce::File::findFiles, false, "*").size(), dataFolderFiles);
    EXPECT_FALSE (f.folders.dataFolder.getChildFile ("Presets.xml").exists());
}

TEST (TopBar, aStageModeChangeSelectsTheActivePresetsItem)
{
    TopBarFixture f ({ "Slot.xml" });
    // Slot.xml lies in User, so its item is found. A file outside the folders has no item, and the
    // box selects nothing.
    f.processor.setActivePreset (f.userFolder.getChildFile ("Slot.xml"), true, false);
    f.topBar->stageModeChanged();
    EXPECT_EQ (f.topBar->presetBox.getSelectedId(), f.topBar->factoryCount + 2);

    f.processor.setActivePreset (f.addOutsidePreset ("Elsewhere.xml"), true, false);
    f.topBar->stageModeChanged();
    EXPECT_EQ (f.topBar->presetBox.getSelectedId(), 0);
}

TEST (TopBar, layoutAt910By85)
{
    // Runs once as a plugin and once in standalone mode, which shows the audio settings button and
    // shifts the right-hand group.
    for (const bool standalone : { false, true })
    {
        std::optional<test::ScopedStandaloneMode> mode;
        if (standalone)
            mode.emplace();

        TopBarFixture f;
        auto& t = *f.topBar;
        EXPECT_EQ (t.productLabel.getBounds(), juce::Rectangle<int> (0, 0, 173, 85));
        // The label's font height is 0.6 of the bar's 85-pixel height, which is 51.
        EXPECT_FLOAT_EQ (t.productLabel.getFont().getHeight(), 85 * 0.6f);
        EXPECT_EQ (t.presetBox.getBounds(), juce::Rectangle<int> (382, 29, 145, 26));

        struct Row { juce::Component* button; int x; };
        // Save as, Save and Previous sit left of the box at 36-pixel steps. The box spans 382 to
        // 527, then Next, Delete and Search follow at the same step from 532.
        const Row row[] = { { &t.saveAsButton, 279 }, { &t.saveButton, 315 }, { &t.previousButton, 351 },
                            { &t.nextButton, 532 }, { &t.deleteButton, 568 }, { &t.searchButton, 604 } };
        for (const auto& r : row)
            EXPECT_EQ (r.button->getBounds(), juce::Rectangle<int> (r.x, 29, 26, 26)) << r.x;

        EXPECT_EQ (t.userManualButton.getBounds(), juce::Rectangle<int> (873, 11, 26, 26));
        EXPECT_FALSE (t.exportButton.isVisible());
        EXPECT_EQ (t.audioSettingsButton.isVisible(), standalone);

        // In standalone the audio settings button takes 836 and dynamic control moves 37 pixels
        // left, to 799.
        const auto dynamicX = standalone ? 799 : 836;
        EXPECT_EQ (t.dynamicControlButton.getBounds(), juce::Rectangle<int> (dynamicX, 11, 26, 26));
        // Stage mode's width puts its right edge at 899, the manual button's right (873 + 26): 100
        // wide in standalone, 63 otherwise.
        EXPECT_EQ (t.stageModeButton.getBounds(), juce::Rectangle<int> (dynamicX, 46, 899 - dynamicX, 28));
        EXPECT_EQ (t.stageModeButton.getRight(), t.userManualButton.getRight());
        if (standalone)
        {
            EXPECT_EQ (t.audioSettingsButton.getBounds(), juce::Rectangle<int> (836, 11, 26, 26));
        }

        // Both dialogs cover the whole bar.
        EXPECT_EQ (t.saveAsDialog.getBounds(), t.getLocalBounds());
        EXPECT_EQ (t.confirmDialog.getBounds(), t.getLocalBounds());
    }
}

TEST (TopBar, buttonsCallTheEditorsActions)
{
    // Standalone mode is needed so the audio settings button is shown and wired.
    test::ScopedStandaloneMode standalone;
    TopBarFixture f;
    juce::StringArray called;
    f.topBar->onDynamicControlClicked = [&] { called.add ("dynamic"); };
    f.topBar->onStageModeClicked = [&] { called.add ("stage"); };
    f.topBar->onAudioSettingsClicked = [&] { called.add ("audio"); };

    f.topBar->dynamicControlButton.onClick();
    f.topBar->stageModeButton.onClick();
    f.topBar->audioSettingsButton.onClick();
    EXPECT_EQ (called, juce::StringArray ({ "dynamic", "stage", "audio" }));
}

TEST (TopBar, theUserManualButtonOpensTheShippedGuideAsAFileUrl)
{
    TopBarFixture f;
    juce::Array<juce::URL> launched;
    // Records the URLs instead of opening them and reports success.
    f.topBar->launchUrl = [&] (const juce::URL& url) { launched.add (url); return true; };

    // The build puts the guide beside the test program, as beside the standalone program.
    const auto guide = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (UserGuide::fileName);
    ASSERT_TRUE (guide.existsAsFile());

    f.topBar->userManualButton.onClick();
    ASSERT_EQ (launched.size(), 1);
    EXPECT_TRUE (launched[0].isLocalFile());
    EXPECT_EQ (launched[0].getLocalFile(), guide);
    // A local file URL written with three slashes.
    EXPECT_TRUE (launched[0].toString (false).startsWith ("file:///"));

    // With an empty guide URL the button must open nothing.
    f.topBar->userGuideUrl = {};
    f.topBar->userManualButton.onClick();
    EXPECT_EQ (launched.size(), 1) << "without a guide the button opens nothing";
}

TEST (TopBar, theDynamicControlButtonShowsWhetherTheControlWorks)
{
    TopBarFixture f;
    // All ten bands' dynamic flags are turned off first, so band 3 alone decides the target in
    // every case.
    for (int band = 0; band < 10; ++band)
        test::setParameter (f.processor, ParameterIds::isDynOn (band), 0.0f);

    juce::Image image (juce::Image::ARGB, 910, 85, true);
    // The colour is read after a paint into an offscreen image of the bar's size, because the test
    // expects painting to set it.
    const auto colourAfterPaint = [&]
    {
        juce::Graphics g (image);
        f.topBar->paint (g);
        return f.topBar->dynamicControlButton.findColour (juce::TextButton::textColourOffId);
    };

    // Each case sets band 3's flag and the master switch, then expects the button's off colour.
    // The two cases with band 3 off expect the same colour whatever the master switch says.
    struct Case { bool target; bool master; juce::uint32 colour; };
    const Case cases[] = { { false, true, 0xFFEBEBEB }, { true, true, 0xFF72A276 }, { true, false, 0xFFFA9500 },
                           { false, false, 0xFFEBEBEB } };
    for (const auto& c : cases)
    {
        test::setParameter (f.processor, ParameterIds::isDynOn (3), c.target ? 1.0f : 0.0f);
        test::setParameter (f.processor, ParameterIds::isDynControlOn, c.master ? 1.0f : 0.0f);
        EXPECT_EQ (colourAfterPaint().getARGB(), c.colour) << c.target << c.master;
        // In every case the on colour is the off colour darkened by 0.05.
        EXPECT_EQ (f.topBar->dynamicControlButton.findColour (juce::TextButton::textColourOnId),
                   juce::Colour (c.colour).darker (0.05f));
    }
}
