/*
 * Tests the cabinet card (CabComponent), which lists the impulse-response WAV files of the
 * processor's IR folder in a combo box and lets the user step, delete and import them. The CabCard
 * fixture builds a scratch tree, points processor.irFolder and the default IR at it, and removes
 * the tree afterwards. Each test then builds a card and drives it through stepIr,
 * manageMenuItemChosen, deleteIrOrFolder, importIr or a combo selection. It checks files on disk,
 * processor.cabinet's current IR and the listed items. Changes that reach the card through
 * messages are awaited with pumpMessagesUntil, and support guards simulate exhausted descriptors,
 * a full disk and named pipes.
 */
#include <gtest/gtest.h>

#include "editor/CabComponent.h"
#include "processor/ParameterIds.h"
#include "processor/constants/LookConstants.h"
#include "support/ComponentChildren.h"
#include "support/DataFolderFixture.h"
#include "support/FifoGuard.h"
#include "support/FileSizeLimit.h"
#include "support/MessagePump.h"
#include "support/NoDescriptorsLeft.h"
#include "support/ProcessorFixture.h"

#include <thread>

namespace
{
/** A processor whose IR folder is a fresh scratch folder holding Default.wav (the default
    IR, in use), a.wav, B.wav and a sub-folder Vintage with x.wav; plus a scratch folder
    outside the IR folder for files the user imports from. */
struct CabCard : public ::testing::Test
{
    // The folders and the processor are set up before any card exists, because a card lists the
    // folder when it is constructed.
    CabCard()
    {
        // Clears any tree left by an earlier run so that only the files below are listed.
        scratch.deleteRecursively();
        for (const auto& file : { defaultIr, a, b, x })
            test::writeImpulseWav (file, 4);
        outside.createDirectory();

        // Pointing the default IR at Default.wav makes it the IR in use, so the card starts with
        // it selected.
        processor.irFolder = root;
        processor.cabinet.setDefaultIr (defaultIr.getFullPathName());
    }

    // Removes the scratch tree after each test, imports included.
    ~CabCard() override { scratch.deleteRecursively(); }

    /** Item texts of the list in id order, sub-menu items after a "folder/" prefix. */
    std::vector<juce::String> listedItems (CabComponent& card) const
    {
        // Walks the top-level menu and expands one level of sub-menus, giving entries such as
        // "Vintage/x #4", so both order and ids are compared.
        std::vector<juce::String> items;
        // The false argument keeps the iteration to the top-level menu; sub-menus are expanded by
        // hand below.
        for (juce::PopupMenu::MenuItemIterator it (*card.irComboBox.getRootMenu(), false); it.next();)
        {
            auto& item = it.getItem();
            if (item.subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                    items.push_back (item.text + "/" + sub.getItem().text + " #" + juce::String (sub.getItem().itemID));
            else
                items.push_back (item.text + " #" + juce::String (item.itemID));
        }
        return items;
    }

    // Under the test process's private home, so parallel tests never share these folders.
    juce::File scratch = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("cab-card");
    // All paths derive from scratch, which must stay declared first because members initialise in
    // declaration order.
    juce::File root = scratch.getChildFile ("IRs");
    juce::File outside = scratch.getChildFile ("outside");
    juce::File defaultIr = root.getChildFile ("Default.wav");
    juce::File a = root.getChildFile ("a.wav");
    juce::File b = root.getChildFile ("B.wav");
    juce::File x = root.getChildFile ("Vintage").getChildFile ("x.wav");
    // Declared last, so it is built after every path it will be given.
    QoPluginAudioProcessor processor;
};
} // namespace

// Top-level WAVs come first in case-insensitive name order (a, B, Default, Upper), matched by a
// case-insensitive extension. Then come sub-folders in name order with their own WAVs.
// Vintage/Deep/y, Empty, Notes and the text files never appear. Ids run from 1 in list order, so
// irFiles[4] is item 5, Alpha/z.
TEST_F (CabCard, listsTheWavFilesOfTheFolderAndOfEachSubFolderInNameOrder)
{
    test::writeImpulseWav (root.getChildFile ("Upper.WAV"), 4);
    test::writeImpulseWav (root.getChildFile ("Vintage").getChildFile ("Deep").getChildFile ("y.wav"), 4);
    test::writeImpulseWav (root.getChildFile ("Alpha").getChildFile ("z.wav"), 4);
    root.getChildFile ("Empty").createDirectory();
    root.getChildFile ("Notes").getChildFile ("readme.txt").create();
    root.getChildFile ("notes.txt").create();

    CabComponent card (processor);

    // Default is item 3 and is selected, since the fixture made it the IR in use.
    const std::vector<juce::String> expected { "a #1", "B #2", "Default #3", "Upper #4", "Alpha/z #5", "Vintage/x #6" };
    EXPECT_EQ (listedItems (card), expected);
    // irFiles holds one file per item, indexed by item id minus 1.
    ASSERT_EQ (card.irFiles.size(), 6);
    EXPECT_EQ (card.irFiles[4], root.getChildFile ("Alpha").getChildFile ("z.wav"));
    EXPECT_EQ (card.irFiles[5], x);
    EXPECT_EQ (card.irComboBox.getNumItems(), 6);

    // The IR in use is selected, and choosing another one hands it to the cabinet.
    EXPECT_EQ (card.irComboBox.getSelectedId(), 3);
    // Item 6 is Vintage/x, so selecting it must make x the cabinet's current IR.
    card.irComboBox.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (processor.cabinet.getCurrentIr(), x.getFullPathName());
}

// With the default renamed to c.wav, stepping from a wraps in both directions over a, B, c and
// Vintage/x.
TEST_F (CabCard, previousAndNextStepThroughTheListAndWrapAround)
{
    // The default IR now names a file that no longer exists.
    defaultIr.moveFileTo (root.getChildFile ("c.wav")); // the list is a, B, Vintage/x
    processor.cabinet.setIrFile (a.getFullPathName());
    CabComponent card (processor);
    ASSERT_EQ (card.irComboBox.getSelectedId(), 1);

    struct Step { int step; const juce::File& expected; };
    const juce::File c = root.getChildFile ("c.wav");
    // From a, −1 wraps to the last item, x; from x, +1 wraps back to a.
    const Step steps[] = { { -1, x }, { 1, a }, { 1, b }, { 1, c }, { 1, x }, { -1, c } };
    for (const auto& s : steps)
    {
        card.stepIr (s.step);
        // A step reaches the cabinet through messages, so each one is awaited.
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor.cabinet.getCurrentIr() == s.expected.getFullPathName(); }))
            << s.step << " to " << s.expected.getFileName() << ", got " << processor.cabinet.getCurrentIr();
    }
}

// An IR from outside the folder selects nothing, and its name without extension is shown as the
// text for no selection.
TEST_F (CabCard, withNothingSelectedNextTakesTheFirstAndPreviousFallsBackToTheDefault)
{
    const auto elsewhere = outside.getChildFile ("Elsewhere.wav");
    test::writeImpulseWav (elsewhere, 4);
    processor.cabinet.setIrFile (elsewhere.getFullPathName());
    CabComponent card (processor);
    // Id 0 means nothing is selected in the combo box.
    EXPECT_EQ (card.irComboBox.getSelectedId(), 0);
    EXPECT_EQ (card.irComboBox.getTextWhenNothingSelected(), "Elsewhere") << "the box names what plays";

    // Listing the folder again (an import) changes nothing of that.
    test::writeImpulseWav (outside.getChildFile ("New.wav"), 4);
    card.importIr (outside.getChildFile ("New.wav"));
    test::pumpMessages (100);
    EXPECT_EQ (processor.cabinet.getCurrentIr(), elsewhere.getFullPathName());
    EXPECT_EQ (card.irComboBox.getSelectedId(), 0);
    EXPECT_EQ (card.irComboBox.getTextWhenNothingSelected(), "Elsewhere");

    // With nothing selected, +1 takes item 1 (a).
    card.stepIr (1);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor.cabinet.getCurrentIr() == a.getFullPathName(); }));

    processor.cabinet.setIrFile (elsewhere.getFullPathName());
    EXPECT_EQ (card.irComboBox.getSelectedId(), 0);
    // With nothing selected, −1 falls back to the default IR (item 3) and clears the no-selection
    // text.
    card.stepIr (-1);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor.cabinet.getCurrentIr() == defaultIr.getFullPathName(); }));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return card.irComboBox.getSelectedId() == 3; }));
    EXPECT_EQ (card.irComboBox.getTextWhenNothingSelected(), "");
}

// The card follows setIrFile at once on the message thread and later from another thread, and must
// be detached from the processor once destroyed.
TEST_F (CabCard, theListFollowsIrChangesMadeElsewhereWhileTheCardExists)
{
    {
        CabComponent card (processor);

        // A preset or state load on the message thread moves the list at once.
        processor.cabinet.setIrFile (b.getFullPathName());
        EXPECT_EQ (card.irComboBox.getSelectedId(), 2);

        // An IR that is not listed leaves the list without a selection.
        const auto elsewhere = outside.getChildFile ("Elsewhere.wav");
        test::writeImpulseWav (elsewhere, 4);
        processor.cabinet.setIrFile (elsewhere.getFullPathName());
        EXPECT_EQ (card.irComboBox.getSelectedId(), 0);

        // A host restoring its state on another thread: the list moves on the message thread.
        std::thread hostThread ([&] { processor.cabinet.setIrFile (x.getFullPathName()); });
        // After the host thread finishes, the selection still waits for the message loop.
        hostThread.join();
        // Item 4 is Vintage/x here, since the card listed the folder before any import.
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return card.irComboBox.getSelectedId() == 4; }));
    }

    // The card is gone: the processor must not call into it.
    processor.cabinet.setIrFile (a.getFullPathName());
    // Passing this after the card's scope shows the processor no longer calls into the destroyed
    // card.
    EXPECT_EQ (processor.cabinet.getCurrentIr(), a.getFullPathName());
}

// The menu item ids are 2 for Delete IR, 3 for Delete Folder and 0 for a dismissed menu. Deleting
// the default IR is refused. Deleting another IR falls back to the default and relists, so ids
// shift and Default becomes item 2.
TEST_F (CabCard, deleteIrRemovesTheSelectedFileButNeverTheDefault)
{
    CabComponent card (processor);
    // Menu item id for Delete IR, as passed to manageMenuItemChosen.
    constexpr int deleteIrItem = 2;

    // The default IR is in use here, and it must survive.
    card.manageMenuItemChosen (deleteIrItem);
    EXPECT_TRUE (defaultIr.existsAsFile());

    processor.cabinet.setIrFile (b.getFullPathName());
    card.manageMenuItemChosen (0); // the menu dismissed
    EXPECT_TRUE (b.existsAsFile());
    card.manageMenuItemChosen (deleteIrItem);
    EXPECT_FALSE (b.exists());
    EXPECT_EQ (processor.cabinet.getCurrentIr(), defaultIr.getFullPathName());
    // The list is renumbered after B is removed, and the default is reselected.
    const std::vector<juce::String> expected { "a #1", "Default #2", "Vintage/x #3" };
    EXPECT_EQ (listedItems (card), expected);
    EXPECT_EQ (card.irComboBox.getSelectedId(), 2);
}

// Delete Folder acts only on a sub-folder of the IR folder: on a top-level IR it does nothing. On
// x it removes Vintage, including the nested Deep, and falls back to the default.
TEST_F (CabCard, deleteFolderRemovesTheSubFolderOfTheSelectedIrButNeverTheIrFolder)
{
    test::writeImpulseWav (root.getChildFile ("Vintage").getChildFile ("Deep").getChildFile ("y.wav"), 4);
    CabComponent card (processor);
    constexpr int deleteFolderItem = 3;

    // a sits directly in the IR folder, so its folder is the IR folder itself.
    processor.cabinet.setIrFile (a.getFullPathName());
    card.manageMenuItemChosen (deleteFolderItem);
    EXPECT_TRUE (root.isDirectory());
    EXPECT_TRUE (a.existsAsFile());
    EXPECT_EQ (processor.cabinet.getCurrentIr(), a.getFullPathName());

    // x lives in Vintage, so Vintage with all its contents goes.
    processor.cabinet.setIrFile (x.getFullPathName());
    card.manageMenuItemChosen (deleteFolderItem);
    EXPECT_FALSE (root.getChildFile ("Vintage").exists());
    EXPECT_TRUE (a.existsAsFile());
    EXPECT_EQ (processor.cabinet.getCurrentIr(), defaultIr.getFullPathName());
    const std::vector<juce::String> expected { "a #1", "B #2", "Default #3" };
    EXPECT_EQ (listedItems (card), expected);
}

// Neither delete may reach a file outside the IR folder, whether it is named directly or reached
// through a linked sub-folder.
TEST_F (CabCard, deletingNeverRemovesAnythingOutsideTheIrFolder)
{
    // An IR in use can come from anywhere (a host state holds a full path), and a sub-folder
    // of the IR folder can be a link to a folder elsewhere.
    const auto userFolder = outside.getChildFile ("Music");
    const auto userFile = userFolder.getChildFile ("Song.wav");
    const auto linkedFile = outside.getChildFile ("Linked").getChildFile ("z.wav");
    test::writeImpulseWav (userFile, 4);
    test::writeImpulseWav (linkedFile, 4);
    // Links outside/Linked in as the IR folder's sub-folder Linked.
    ASSERT_TRUE (linkedFile.getParentDirectory().createSymbolicLink (root.getChildFile ("Linked"), true));
    const auto throughLink = root.getChildFile ("Linked").getChildFile ("z.wav");

    CabComponent card (processor);

    struct Case { const char* name; juce::File current; bool folder; };
    const Case cases[] = {
        { "Delete IR on a file elsewhere", userFile, false },
        { "Delete Folder on a file elsewhere", userFile, true },
        { "Delete IR through a linked sub-folder", throughLink, false },
        { "Delete Folder on a linked sub-folder", throughLink, true },
    };
    for (const auto& c : cases)
    {
        processor.cabinet.setIrFile (c.current.getFullPathName());
        ASSERT_EQ (processor.cabinet.getCurrentIr(), c.current.getFullPathName()) << c.name;
        card.deleteIrOrFolder (c.folder);
        EXPECT_TRUE (userFile.existsAsFile()) << c.name;
        EXPECT_TRUE (linkedFile.existsAsFile()) << c.name;
    }

    // Deleting the linked sub-folder removed only the link.
    EXPECT_FALSE (root.getChildFile ("Linked").exists());
    // The other IRs are untouched by all four deletes.
    EXPECT_TRUE (a.existsAsFile() && b.existsAsFile() && x.existsAsFile());
}

// A clashing name gets "_n" appended to the last name tried, with n counting up. For example, Cab
// and Cab_1 are taken, so the copy becomes Cab_1_2; the same import again clashes with all three
// and becomes Cab_1_2_3. Clashes ignore letter case, so b.wav becomes b_1.wav beside B.wav.
TEST_F (CabCard, importCopiesAFileUnderANameNothingInTheFolderHasYet)
{
    test::writeImpulseWav (root.getChildFile ("Cab.wav"), 4);
    test::writeImpulseWav (root.getChildFile ("Cab_1.wav"), 4);
    processor.cabinet.setIrFile (b.getFullPathName());
    CabComponent card (processor);

    const auto source = outside.getChildFile ("Cab.wav");
    test::writeImpulseWav (source, 30);

    struct Case { const char* name; juce::File item; juce::String expectedName; };
    // Sources are written with 30 samples against the folder's 4, so identical content proves each
    // copy came from its source and not from an existing file.
    const Case cases[] = {
        { "a clash with Cab and Cab_1", source, "Cab_1_2.wav" },
        { "the same again", source, "Cab_1_2_3.wav" },
        { "a name differing only in letter case", outside.getChildFile ("b.wav"), "b_1.wav" },
        { "an upper-case extension", outside.getChildFile ("Loud.WAV"), "Loud.WAV" },
    };
    for (const auto& c : cases)
    {
        if (! c.item.existsAsFile())
            test::writeImpulseWav (c.item, 30);
        card.importIr (c.item);
        const auto copy = root.getChildFile (c.expectedName);
        EXPECT_TRUE (copy.existsAsFile()) << c.name;
        EXPECT_TRUE (copy.hasIdenticalContentTo (c.item)) << c.name;
        EXPECT_TRUE (c.item.existsAsFile()) << c.name;
    }

    // The originals are untouched, the list shows the copies, the IR in use stays selected.
    EXPECT_FALSE (root.getChildFile ("Cab.wav").hasIdenticalContentTo (source));
    EXPECT_FALSE (b.hasIdenticalContentTo (outside.getChildFile ("b.wav")));
    EXPECT_EQ (processor.cabinet.getCurrentIr(), b.getFullPathName());
    EXPECT_EQ (card.irComboBox.getText(), "B");
    // Ten items: the fixture's four, Cab and Cab_1, and the four copies.
    EXPECT_EQ (card.irComboBox.getNumItems(), 10);
    EXPECT_EQ (card.lastImportFolder, outside.getFullPathName());
}

// A folder import copies its whole tree under a clash-free name (Vintage_1 beside Vintage). The
// menu shows only its top-level WAVs, and the selection stays on the default, item 3.
TEST_F (CabCard, importCopiesAFolderWithItsContents)
{
    const auto pack = outside.getChildFile ("Vintage");
    test::writeImpulseWav (pack.getChildFile ("v1.wav"), 30);
    test::writeImpulseWav (pack.getChildFile ("More").getChildFile ("v2.wav"), 30);
    // A link to the folder inside itself, which the copy must not follow.
    ASSERT_TRUE (pack.createSymbolicLink (pack.getChildFile ("Loop"), true)); // must not make the copy endless

    CabComponent card (processor);
    card.importIr (pack);

    const auto copy = root.getChildFile ("Vintage_1");
    EXPECT_TRUE (copy.getChildFile ("v1.wav").hasIdenticalContentTo (pack.getChildFile ("v1.wav")));
    EXPECT_TRUE (copy.getChildFile ("More").getChildFile ("v2.wav").existsAsFile());
    EXPECT_TRUE (x.existsAsFile());
    EXPECT_EQ (card.lastImportFolder, pack.getFullPathName());

    // More/v2 is copied but not listed, since only one folder level is listed.
    const std::vector<juce::String> expected { "a #1", "B #2", "Default #3", "Vintage/x #4", "Vintage_1/v1 #5" };
    EXPECT_EQ (listedItems (card), expected);
    EXPECT_EQ (card.irComboBox.getSelectedId(), 3);
}

// Refused: items already in the IR folder, the folder itself, anything holding it (directly or
// through a link), non-WAV files, a missing file and an empty File.
TEST_F (CabCard, importRefusesWhatIsAlreadyThereWhatHoldsTheIrFolderAndWhatIsNoWavFile)
{
    CabComponent card (processor);
    const auto text = outside.getChildFile ("notes.txt");
    text.replaceWithText ("not an impulse response");
    const auto linkToScratch = outside.getChildFile ("ScratchLink");
    ASSERT_TRUE (scratch.createSymbolicLink (linkToScratch, true));

    // Each entry stands for one refusal case: files and folders inside root, root itself, its
    // parent directly and by link, a text file, a missing path, and an empty File.
    const juce::File refused[] = { a, x, root.getChildFile ("Vintage"), root, scratch, linkToScratch, text,
                                   outside.getChildFile ("Missing.wav"), juce::File() };
    for (const auto& item : refused)
    {
        card.importIr (item);
        // Five entries are the fixture's own (Default, a, B, Vintage and Vintage/x), so nothing
        // was added.
        EXPECT_EQ (root.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 5) << item.getFullPathName();
    }
    EXPECT_TRUE (card.lastImportFolder.isEmpty());
}

// A named pipe where an IR is imported from would block the program in the copy.
TEST_F (CabCard, importCopiesOnlyRegularFilesAndNeverWaitsOnAPipe)
{
    // A named pipe is never copied, either alone or inside an imported folder, and the copy still
    // takes the regular files beside it.
    CabComponent card (processor);
    const auto pack = outside.getChildFile ("Pack");
    test::writeImpulseWav (pack.getChildFile ("p1.wav"), 30);
    // FifoGuard creates the pipes; allMade and hadToRelease are its checks.
    test::FifoGuard pipes ({ outside.getChildFile ("Pipe.wav"), pack.getChildFile ("Pipe.wav") });
    ASSERT_TRUE (pipes.allMade());

    card.importIr (outside.getChildFile ("Pipe.wav"));
    EXPECT_FALSE (root.getChildFile ("Pipe.wav").exists());

    card.importIr (pack);
    EXPECT_TRUE (root.getChildFile ("Pack").getChildFile ("p1.wav").hasIdenticalContentTo (pack.getChildFile ("p1.wav")));
    EXPECT_FALSE (root.getChildFile ("Pack").getChildFile ("Pipe.wav").exists());
    // hadToRelease must stay false after both imports.
    EXPECT_FALSE (pipes.hadToRelease());
}

// An IR chosen while it cannot be read (no descriptor left, as in a host out of them) stays
// named in the box, the card says so in the glyph's place, and choosing its item reads it.
TEST_F (CabCard, anIrThatCouldNotBeReadIsNamedAndSaidSoAndChoosingItReadsItAgain)
{
    // A read that fails leaves the IR named in the box but unselected, so choosing its item is a
    // real change that reads it again.
    CabComponent card (processor);
    card.setSize (210, 154);
    {
        // The descriptor shortage lasts only for this block, so the later selection can read the
        // file.
        const test::ScopedNoDescriptorsLeft none;
        processor.cabinet.setIrFile (a.getFullPathName());
    }
    ASSERT_TRUE (processor.cabinet.isCurrentIrUnread());
    EXPECT_EQ (card.irComboBox.getSelectedId(), 0) << "so that choosing its item is a choice";
    EXPECT_EQ (card.irComboBox.getTextWhenNothingSelected(), "a");
    EXPECT_TRUE (card.notice.isVisible());
    EXPECT_EQ (card.notice.getText(), juce::String (CabComponent::unreadText));
    // 53 + 104 = 157, so the notice fills exactly the gap between the Previous and Next buttons.
    EXPECT_EQ (card.notice.getBounds(), juce::Rectangle<int> (53, 42, 104, 77)) << "between Previous and Next";

    // Item 1 is a; choosing it reads the file again and clears the notice.
    card.irComboBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (processor.cabinet.isCurrentIrUnread());
    EXPECT_EQ (processor.cabinet.getCurrentIr(), a.getFullPathName());
    EXPECT_EQ (card.irComboBox.getSelectedId(), 1);
    EXPECT_FALSE (card.notice.isVisible());
}

// An import that cannot copy (here a full disk) says so; the IR in use stays selected.
TEST_F (CabCard, anImportThatCouldNotCopyIsShown)
{
    // A failed copy leaves no file behind, shows notImportedText, and keeps the default (item 3)
    // selected. A later successful copy hides the notice.
    CabComponent card (processor);
    const auto source = outside.getChildFile ("Big.wav");
    test::writeImpulseWav (source, 30, 4096);
    {
        // The file size limit lasts only for this block, so the second import can complete.
        test::ScopedFileSizeLimit fullDisk (64);
        card.importIr (source);
    }
    EXPECT_FALSE (root.getChildFile ("Big.wav").exists());
    EXPECT_TRUE (card.notice.isVisible());
    EXPECT_EQ (card.notice.getText(), juce::String (CabComponent::notImportedText));
    EXPECT_EQ (card.irComboBox.getSelectedId(), 3);

    card.importIr (source);
    EXPECT_TRUE (root.getChildFile ("Big.wav").hasIdenticalContentTo (source));
    EXPECT_FALSE (card.notice.isVisible()) << "a later import that copies answers it";
}

// paint sets combo, popup menu and button text colours from the isCabOn parameter. It also lays
// the card out at 210 × 154.
TEST_F (CabCard, paintDimsTheListButtonsAndGlyphWhileTheCabinetIsOff)
{
    CabComponent card (processor);
    card.setSize (210, 154);

    for (const bool on : { true, false })
    {
        test::setParameter (processor, ParameterIds::isCabOn, on ? 1.0f : 0.0f);
        test::paintOnce (card);
        // The popup colours are read from the combo box's look-and-feel, so they are set there and
        // not on the box.
        EXPECT_EQ (card.irComboBox.findColour (juce::ComboBox::textColourId), on ? TextColour : InactiveColour) << on;
        EXPECT_EQ (card.irComboBox.getLookAndFeel().findColour (juce::PopupMenu::textColourId), on ? TextColour : InactiveColour) << on;
        EXPECT_EQ (card.irComboBox.getLookAndFeel().findColour (juce::PopupMenu::highlightedTextColourId),
                   on ? juce::Colour (0xFFECECEC) : TextColour) << on;
        for (auto* button : card.buttons)
        {
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), on ? TextColour : BackgroundColour) << on;
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId),
                       on ? juce::Colour (0xFFDFDFDF) : juce::Colour (0xFF151515)) << on;
        }
    }

    // The combo box sits at the bottom, Previous and Next are 53 px strips at the sides, the 77 px
    // glyph is centred between them, and the manage button is at the top-left.
    EXPECT_EQ (card.irComboBox.getBounds(), juce::Rectangle<int> (5, 120, 199, 30));
    EXPECT_EQ (card.glyphBounds, juce::Rectangle<int> (66, 42, 77, 77));
    EXPECT_EQ (card.previousButton.getBounds(), juce::Rectangle<int> (0, 42, 53, 77));
    EXPECT_EQ (card.nextButton.getBounds(), juce::Rectangle<int> (157, 42, 53, 77));
    EXPECT_EQ (card.manageButton.getBounds().getPosition(), juce::Point<int> (0, 0));
}
