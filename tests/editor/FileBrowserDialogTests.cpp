/*
 * Tests the extension filter and the file browser dialog that imports impulse-response WAVs and
 * searches preset XMLs. A scratch folder in the home directory holds a sub-folder, WAV files in
 * three letter cases and a text file. Helpers wait for the browser's list to finish loading, read
 * the listed names, record the texts the rows draw, and select rows directly on the list box. The
 * tests check what is listed, when Open is enabled, what the callback receives on open or cancel,
 * folder navigation, and that the cab card and the top bar open dialogs set up for their file
 * types.
 */
#include <gtest/gtest.h>

#include "editor/CabComponent.h"
#include "editor/ExtensionFileFilter.h"
#include "editor/FileBrowserDialog.h"
#include "editor/TopBarComponent.h"
#include "support/DataFolderFixture.h"
#include "support/GlyphRecorder.h"
#include "support/MessagePump.h"

#include <optional>

namespace
{
/** A scratch folder with a sub-folder, WAV files in three letter cases, and a text file. */
struct BrowsedFolder
{
    // Deletes anything left from an earlier run, so the listing holds only these files. Creating
    // each parent folder is what makes the sub-folder exist, through inner.wav.
    BrowsedFolder()
    {
        folder.deleteRecursively();
        for (const auto& file : { folderItem.getChildFile ("inner.wav"), lower, upper, mixed, other })
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("x");
        }
    }

    ~BrowsedFolder() { folder.deleteRecursively(); }

    // The folder lives in the real home directory, and the destructor deletes it again
    // recursively.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("browsed");
    juce::File folderItem = folder.getChildFile ("Vintage Cabs");
    juce::File lower = folder.getChildFile ("a.wav");
    juce::File upper = folder.getChildFile ("B.WAV");
    juce::File mixed = folder.getChildFile ("c.Wav");
    juce::File other = folder.getChildFile ("notes.txt");
};

/** The browser's list once it has read its folder. */
juce::DirectoryContentsDisplayComponent& listedContents (FileBrowserDialog& dialog)
{
    auto& list = *dialog.browser.getDisplayComponent();
    // The contents list loads asynchronously. On a timeout the EXPECT records a failure, but the
    // list is still returned.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! list.directoryContentsList.isStillLoading(); }));
    return list;
}

juce::StringArray listedNames (juce::DirectoryContentsDisplayComponent& list)
{
    juce::StringArray names;
    for (int i = 0; i < list.directoryContentsList.getNumFiles(); ++i)
        names.add (list.directoryContentsList.getFile (i).getFileName());
    // Sorted ignoring case, so the order does not depend on how the file system lists the names.
    names.sort (true);
    return names;
}

/** The texts the list's rows draw with their look and feel, sorted (white space draws
    nothing, so names show without it). */
juce::StringArray drawnRowTexts (juce::DirectoryContentsDisplayComponent& list)
{
    // A reference dynamic_cast throws std::bad_cast if the display component is not a ListBox,
    // which fails the test.
    auto& box = dynamic_cast<juce::ListBox&> (list);
    box.updateContent(); // the list box learns of new rows asynchronously otherwise
    juce::StringArray texts;
    for (int row = 0; row < list.directoryContentsList.getNumFiles(); ++row)
        if (auto* item = box.getComponentForRowNumber (row))
            texts.add (test::textOf (test::recordText (*item)));
    texts.sort (false);
    return texts;
}

/** Selects the listed rows of the given files (several when the list allows it). */
void selectItems (juce::DirectoryContentsDisplayComponent& list, const juce::Array<juce::File>& files)
{
    auto& box = dynamic_cast<juce::ListBox&> (list);
    box.updateContent(); // the list box learns of new rows asynchronously otherwise
    // Clearing first, then selecting without deselecting others, leaves exactly the given rows
    // selected.
    box.deselectAllRows();
    for (int i = 0; i < list.directoryContentsList.getNumFiles(); ++i)
        if (files.contains (list.directoryContentsList.getFile (i)))
            box.selectRow (i, false, false);
}

bool hasDisplay()
{
    // Tests that put windows on the desktop are skipped when no display is known.
    return juce::Desktop::getInstance().getDisplays().displays.size() > 0;
}
} // namespace

TEST (ExtensionFileFilter, matchesItsExtensionInAnyLetterCaseAndEveryFolder)
{
    // Files match only when they end in the dot and the extension, in any letter case, so "wav",
    // ".wave" and ".wav.txt" are rejected. Every directory is suitable.
    const ExtensionFileFilter filter ("wav");
    const std::pair<const char*, bool> cases[] = {
        { "/x/a.wav", true }, { "/x/B.WAV", true }, { "/x/c.Wav", true },  { "/x/d.wave", false },
        { "/x/wav", false },  { "/x/e.xml", false }, { "/x/f.wav.txt", false },
    };
    for (const auto& [path, suitable] : cases)
        EXPECT_EQ (filter.isFileSuitable (juce::File (path)), suitable) << path;

    EXPECT_TRUE (filter.isDirectorySuitable (juce::File ("/x/Cabs.d")));
    EXPECT_TRUE (ExtensionFileFilter ("xml").isFileSuitable (juce::File ("/x/Lead.XML")));
}

TEST (FileBrowserDialog, listsFoldersAndMatchingFilesDrawnByTheProjectsLookAndFeel)
{
    BrowsedFolder browsed;
    FileBrowserDialog dialog ("Import IRs ...", browsed.folder, "wav",
                              juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectDirectories,
                              [] (const juce::Array<juce::File>&) {});
    dialog.setSize (600, 400);

    EXPECT_EQ (dialog.browser.getRoot(), browsed.folder);
    EXPECT_EQ (&dialog.browser.getLookAndFeel(), &dialog.lookAndFeel);

    auto& list = listedContents (dialog);
    // notes.txt is filtered out, and inner.wav is not listed because it lies in the sub-folder.
    EXPECT_EQ (listedNames (list), juce::StringArray ({ "a.wav", "B.WAV", "c.Wav", "Vintage Cabs" }));

    // The list alone fills the browser; its rows show upper-case names without extension.
    EXPECT_EQ (dynamic_cast<juce::Component&> (list).getBounds(), dialog.browser.getLocalBounds());
    EXPECT_EQ (drawnRowTexts (list), juce::StringArray ({ "A", "B", "C", "VINTAGECABS" }));
}

TEST (FileBrowserDialog, importChoosesOneFileOrOneFolderAndCancelChoosesNothing)
{
    BrowsedFolder browsed;
    struct Case
    {
        juce::File selected;
        const char* shown;
        bool open;
        juce::Array<juce::File> handedOver;
    };
    // Cancel must still call back exactly once, with an empty array.
    const Case cases[] = {
        { browsed.folderItem, "VINTAGE CABS", true, { browsed.folderItem } },
        { browsed.upper, "B", true, { browsed.upper } },
        { browsed.lower, "A", false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected.getFileName() + (c.open ? " OPEN" : " CANCEL"));
        int calls = 0;
        juce::Array<juce::File> result;
        FileBrowserDialog dialog ("Import IRs ...", browsed.folder, "wav",
                                  juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectDirectories,
                                  [&] (const juce::Array<juce::File>& chosen) { result = chosen; ++calls; });
        dialog.setSize (600, 400);
        // openMode is set even though the caller did not pass it.
        EXPECT_TRUE ((dialog.flags & juce::FileBrowserComponent::openMode) != 0);
        EXPECT_FALSE ((dialog.flags & juce::FileBrowserComponent::canSelectMultipleItems) != 0);

        auto& list = listedContents (dialog);
        EXPECT_FALSE (dialog.openButton.isEnabled()) << "nothing chosen yet";

        selectItems (list, { c.selected });
        EXPECT_EQ (dialog.chosenItems(), juce::Array<juce::File> ({ c.selected }));
        EXPECT_TRUE (dialog.openButton.isEnabled());
        // The chosen label shows the name in upper case without its extension, and keeps the space
        // that the rows drop.
        EXPECT_EQ (dialog.chosenLabel.getText(), c.shown);

        (c.open ? dialog.openButton : dialog.cancelButton).triggerClick();
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return calls > 0; }));
        dialog.finish (true); // a finished dialog calls back once only
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (result, c.handedOver);
    }
}

TEST (FileBrowserDialog, searchChoosesSeveralPresetFilesButNoFolder)
{
    BrowsedFolder browsed;
    const auto lead = browsed.folder.getChildFile ("Lead.XML");
    const auto rhythm = browsed.folder.getChildFile ("Rhythm.xml");
    lead.replaceWithText ("x");
    rhythm.replaceWithText ("x");

    std::optional<juce::Array<juce::File>> result;
    FileBrowserDialog dialog ("Search Preset ...", browsed.folder, "xml",
                              juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectMultipleItems,
                              [&] (const juce::Array<juce::File>& chosen) { result = chosen; });
    dialog.setSize (600, 400);

    auto& list = listedContents (dialog);
    // The folder is listed even though only .xml files match; the WAV and text files are not.
    EXPECT_EQ (listedNames (list), juce::StringArray ({ "Lead.XML", "Rhythm.xml", "Vintage Cabs" }));

    // The folder is selected too, but without canSelectDirectories only the two files are chosen.
    selectItems (list, { lead, rhythm, browsed.folderItem });
    EXPECT_EQ (dialog.chosenItems().size(), 2);
    EXPECT_TRUE (dialog.chosenItems().contains (lead));
    EXPECT_TRUE (dialog.chosenItems().contains (rhythm));

    // A double-clicked folder is opened, not chosen; the up button goes back.
    dialog.browser.setRoot (browsed.folderItem);
    EXPECT_TRUE (dialog.folderLabel.getText().endsWith ("Vintage Cabs"));
    EXPECT_EQ (dialog.folderLabel.getTooltip(), browsed.folderItem.getFullPathName());
    dialog.upButton.triggerClick();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return dialog.browser.getRoot() == browsed.folder; }));

    // Going up reloads the list, so it has to be awaited again before selecting.
    auto& reread = listedContents (dialog);
    selectItems (reread, { lead, rhythm });
    dialog.finish (true);
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->size(), 2);
}

TEST (FileBrowserDialog, importIrsAndSearchPresetOpenTheProjectsBrowser)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    // Installs the shipped content and returns its folders. The search dialog must open in the
    // "User" folder under the preset folder.
    const auto folders = test::installShippedContent();
    QoPluginAudioProcessor processor;

    CabComponent card (processor);
    card.setSize (210, 154);
    card.chooseIrsToImport();
    ASSERT_NE (card.importChooser, nullptr);
    EXPECT_EQ (card.importChooser->getName(), "Import IRs ...");
    // openMode is masked out, so only the flags that the cab card chose are compared.
    EXPECT_EQ (card.importChooser->flags & ~juce::FileBrowserComponent::openMode,
               juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectDirectories);
    EXPECT_EQ (card.importChooser->filter.extensionWithDot, ".wav");
    EXPECT_TRUE (card.importChooser->isOnDesktop());
    // finish(false) must take the dialog off the desktop.
    card.importChooser->finish (false);
    EXPECT_FALSE (card.importChooser->isOnDesktop());

    TopBarComponent topBar (processor);
    topBar.setSize (910, 85);
    topBar.openSearchChooser();
    ASSERT_NE (topBar.searchChooser, nullptr);
    EXPECT_EQ (topBar.searchChooser->getName(), "Search Preset ...");
    EXPECT_EQ (topBar.searchChooser->flags & ~juce::FileBrowserComponent::openMode,
               juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectMultipleItems);
    EXPECT_EQ (topBar.searchChooser->filter.extensionWithDot, ".xml");
    EXPECT_EQ (topBar.searchChooser->browser.getRoot(), folders.presetFolder.getChildFile ("User"));
    topBar.searchChooser->finish (false);
}
