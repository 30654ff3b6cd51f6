/*
 * Drives the stage-mode panel against a real processor and a freshly written data folder, the way
 * a user or a remote action would. The StageModePanel fixture builds the data folder first, then
 * the processor, then a panel bound to it. It sizes the panel to 1000 × 600, fills the slot preset
 * menus and syncs the panel with the processor before each test. Tests click buttons, type into
 * labels, pick combo items or call the processor directly. They then check both what the panel
 * shows and what the stage-mode file holds on disk, read back through StageModeDocument. The cases
 * cover layout, scene stepping, slot selection, stored names, a file shared with a second
 * processor, preset menu order, tile drawing, overlays and the notice line shown when an edit or a
 * preset fails.
 */
#include "support/FileSizeLimit.h"
#include "support/MessagePump.h"
#include "support/ScopedPrivateHome.h"
#include "support/StageModeFiles.h"
#include "editor/StageModeComponent.h"
#include "processor/StageModeDocument.h"
#include "processor/constants/LookConstants.h"

#include <gtest/gtest.h>

namespace
{
/** Delivers the messages already posted (button clicks, asynchronous notifications). */
void deliverPendingMessages()
{
    // Stops at the first call that finds nothing waiting, or after 1000 dispatches, so a handler
    // that keeps posting messages cannot hang a test.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

void click (juce::Button& button)
{
    // triggerClick posts the click as a message rather than running it at once, so the queue is
    // pumped here to make its effect visible before the caller checks.
    button.triggerClick();
    deliverPendingMessages();
}

/** Types a text into a label the way a user does: open its editor, type, close it. */
void typeInto (juce::Label& label, const juce::String& text)
{
    // An ASSERT in a void helper returns only from the helper, so a label without an editor fails
    // the test without typing anything; the justification check applies to every name typed by
    // these tests.
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getJustificationType(), juce::Justification::centred);
    editor->setText (text, false);
    // Passing false keeps the typed text, so the label reports an edit and the panel converts and
    // stores it; hideEditor (true) would discard it instead.
    label.hideEditor (false);
}

/** Starts every test from the shipped data: default stage-mode file, presets installed by
    the processor. */
struct FreshDataFolder
{
    // Rewrites the data folder from the shipped default stage-mode text, so each test starts from
    // the same names and slot presets whatever earlier tests stored.
    FreshDataFolder() { test::freshDataFolder (test::defaultStageModeText()); }
};

// Fixture shared by the panel tests; its members are built in declaration order, so the data
// folder is ready before the processor reads it.
class StageModePanel : public testing::Test
{
protected:
    StageModePanel()
    {
        // The order matters: the panel is sized so its children have bounds, the menus are filled
        // so the boxes can select items, and stageModeChanged then loads the current scene's texts
        // and selections. The pump delivers the boxes' asynchronous change notifications before
        // any test runs.
        panel.setSize (1000, 600);
        panel.rebuildSlotPresetMenus();
        panel.stageModeChanged();
        deliverPendingMessages();
    }

    static juce::File presetFolder (const char* name) { return test::presetFolder().getChildFile (name); }

    // Parses the file from disk on each call, so it shows what was actually written, not the
    // processor's in-memory document.
    static juce::String storedSceneText (int scene, const juce::String& key)
    {
        const auto document = StageModeDocument::parse (test::stageModeFile().loadFileAsString());
        return StageModeDocument::getSceneText (document, scene, key);
    }

    // Indexes of the lit slot toggles in ascending order; an empty array means no slot is current.
    juce::Array<int> togglesOn()
    {
        juce::Array<int> on;
        for (int k = 0; k < StageModeComponent::numSlots; ++k)
            if (panel.getSlotToggle (k).getToggleState())
                on.add (k);
        return on;
    }

    // Must stay the first member: the processor below reads the data folder when it is
    // constructed.
    FreshDataFolder fresh;
    QoPluginAudioProcessor processor;
    StageModeComponent panel { processor };
};
} // namespace

TEST_F (StageModePanel, layoutFollowsThePanelSize)
{
    // The settings overlay covers the whole panel, and the scene label spans the full width along
    // the top 180 pixels.
    EXPECT_EQ (panel.getSettingsPanel().getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (15, 15, 30, 30));
    EXPECT_EQ (panel.getSettingsButton().getBounds(), juce::Rectangle<int> (955, 15, 30, 30));
    EXPECT_EQ (panel.getSceneLabel().getBounds(), juce::Rectangle<int> (0, 0, 1000, 180));
    processor.setSceneName ("A");   // short in any typeface: the full title font
    panel.refreshSceneTexts();
    // The full title font is 0.55 of the label height: 0.55 × 180 = 99.
    EXPECT_FLOAT_EQ (panel.getSceneLabel().getFont().getHeight(), 99.0f);
    // Both scene buttons are 180 square, with previous starting at x 180 and next ending at 820,
    // leaving 180 at each side of the panel.
    EXPECT_EQ (panel.getPreviousSceneButton().getBounds(), juce::Rectangle<int> (180, 0, 180, 180));
    EXPECT_EQ (panel.getNextSceneButton().getBounds(), juce::Rectangle<int> (640, 0, 180, 180));

    // Tiles 300 × 162, gaps 25 across and 43.56 down from 144; strips 89 high.
    EXPECT_EQ (panel.getSlotBounds (0), juce::Rectangle<float> (24.25f, 187.56f, 300.0f, 162.0f));
    // Each label is a strip 89 high across the top of its tile; the preset box fills the rest, 276
    // + 73 = 349, about the tile's bottom at 187.56 + 162.
    EXPECT_EQ (panel.getSlotLabel (0).getBounds(), juce::Rectangle<int> (24, 188, 300, 89));
    // The toggle is an 89-pixel square at the tile's top-left corner, overlapping the start of the
    // label strip.
    EXPECT_EQ (panel.getSlotToggle (0).getBounds(), juce::Rectangle<int> (24, 187, 89, 89));
    EXPECT_EQ (panel.getSlotPresetBox (0).getBounds(), juce::Rectangle<int> (24, 276, 300, 73));
    // Slots fill three columns and two rows: slot 4 sits in the middle column of the second row,
    // at 187.56 + 162 + 43.56 ≈ 393 down.
    EXPECT_EQ (panel.getSlotLabel (4).getBounds(), juce::Rectangle<int> (350, 393, 300, 89));
    EXPECT_EQ (panel.getSlotToggle (5).getBounds(), juce::Rectangle<int> (675, 393, 89, 89));
    EXPECT_EQ (panel.getSlotPresetBox (5).getBounds(), juce::Rectangle<int> (675, 482, 300, 73));
}

TEST_F (StageModePanel, sceneButtonsWrapAroundClearTheSlotAndLoadNothing)
{
    // No click is made: the toggle lights only because the panel follows the processor's
    // notification.
    processor.selectSlot (0);   // as a remote action would: the panel follows
    EXPECT_EQ (togglesOn(), juce::Array<int> { 0 });
    const auto activePreset = processor.activePresetFile;

    click (panel.getPreviousSceneButton());
    // Scenes wrap: going back from scene 0 lands on the last index, 63, and forward from 63
    // returns to 0.
    EXPECT_EQ (processor.currentSceneIndex, 63);
    // Changing scene leaves no slot current, so every toggle is dark.
    EXPECT_EQ (processor.currentSlotIndex, -1);
    EXPECT_TRUE (togglesOn().isEmpty());
    EXPECT_EQ (panel.getSceneLabel().getText(), storedSceneText (63, "name"));
    // Keys in the file count slots from 1, so slot index 5 reads "slot_6_name".
    EXPECT_EQ (panel.getSlotLabel (5).getText(), storedSceneText (63, "slot_6_name"));
    // The preset that was playing stays loaded: a scene change only shows the new scene's texts.
    EXPECT_EQ (processor.activePresetFile, activePreset);

    click (panel.getNextSceneButton());
    EXPECT_EQ (processor.currentSceneIndex, 0);
    EXPECT_EQ (panel.getSceneLabel().getText(), "SCENE 1");

    click (panel.getNextSceneButton());
    EXPECT_EQ (processor.currentSceneIndex, 1);
    // Two scene steps in a row still load nothing.
    EXPECT_EQ (processor.activePresetFile, activePreset);
}

TEST_F (StageModePanel, slotToggleLoadsItsPresetAndClickingItAgainClearsTheSlot)
{
    click (panel.getSlotToggle (1));
    EXPECT_EQ (processor.currentSlotIndex, 1);
    // The file's preset for slot index 1 is loaded from the factory folder.
    EXPECT_EQ (processor.activePresetFile, presetFolder ("Factory/Dynamic_Overdrive.xml"));
    EXPECT_EQ (togglesOn(), juce::Array<int> { 1 });

    // Lighting another toggle switches the current slot and darkens the previous one.
    click (panel.getSlotToggle (3));
    EXPECT_EQ (processor.currentSlotIndex, 3);
    EXPECT_EQ (processor.activePresetFile, presetFolder ("Factory/Hard_Rock_Rhythm.xml"));
    EXPECT_EQ (togglesOn(), juce::Array<int> { 3 });

    click (panel.getSlotToggle (3));
    // Clicking the lit toggle clears the current slot but keeps its preset playing.
    EXPECT_EQ (processor.currentSlotIndex, -1);
    EXPECT_TRUE (togglesOn().isEmpty());
    EXPECT_EQ (processor.activePresetFile, presetFolder ("Factory/Hard_Rock_Rhythm.xml"));

    // Remote action indexes put the slots after two other actions, so action 4 is the third slot,
    // index 2.
    processor.performRemoteAction (4);   // slot 3 by MIDI or OSC
    EXPECT_EQ (togglesOn(), juce::Array<int> { 2 });
}

TEST_F (StageModePanel, typedNamesAreShownAndStoredInUpperCase)
{
    // The same typing is checked on the scene label and on slot label 2, each paired with its key
    // in the file.
    const struct
    {
        juce::Label* label;
        const char* key;
    } cases[] = { { &panel.getSceneLabel(), "name" }, { &panel.getSlotLabel (2), "slot_3_name" } };

    // Moving to scene 1 first lets the last check prove that an edit lands in the current scene
    // only.
    click (panel.getNextSceneButton());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // The label uses the centred editor that typeInto checks, and the text is converted to
        // upper case before it is shown and stored.
        typeInto (*c.label, "clean tone 2");
        EXPECT_EQ (c.label->getText(), "CLEAN TONE 2");
        // The text is checked both in the processor's in-memory document and in the file, so the
        // edit is written as well as kept.
        EXPECT_EQ (StageModeDocument::getSceneText (processor.stageModeDocument, 1, c.key), "CLEAN TONE 2");
        EXPECT_EQ (storedSceneText (1, c.key), "CLEAN TONE 2");
        EXPECT_NE (storedSceneText (0, c.key), "CLEAN TONE 2");
    }
}

TEST_F (StageModePanel, anEditThatTookUpAnotherInstancesFileShowsWhatItHolds)
{
    // A second processor shares the same data folder and writes its own edits to the stage-mode
    // file.
    QoPluginAudioProcessor other;
    other.setSlotName ("OTHER'S SLOT", 0);
    other.setSlotPreset ("Heavy_Crunch", 1);
    // Until an edit is made here, the panel still shows the names it loaded at construction.
    EXPECT_EQ (panel.getSlotLabel (0).getText(), "SLOT 1");   // nothing edited here yet

    // Storing this edit takes up the file as the other instance left it, so the other's slot name
    // and preset show here next to the typed name.
    typeInto (panel.getSlotLabel (2), "mine");
    EXPECT_EQ (panel.getSlotLabel (0).getText(), "OTHER'S SLOT");
    EXPECT_EQ (panel.getSlotLabel (2).getText(), "MINE");
    EXPECT_EQ (panel.getSlotPresetBox (1).getText(), "Heavy_Crunch");
    EXPECT_EQ (storedSceneText (0, "slot_1_name"), "OTHER'S SLOT");
    EXPECT_EQ (storedSceneText (0, "slot_3_name"), "MINE");

    // Opening the panel again stores every shown preset again: the other's choice stands.
    other.setSlotPreset ("Modern_Metal", 0);
    panel.rebuildSlotPresetMenus();
    panel.stageModeChanged();
    // Pumping lets the cleared boxes' asynchronous notifications run, which is when each shown
    // preset is stored again.
    test::pumpMessages (50);
    EXPECT_EQ (storedSceneText (0, "slot_1_preset"), "Modern_Metal");
    EXPECT_EQ (panel.getSlotPresetBox (0).getText(), "Modern_Metal");
    EXPECT_EQ (storedSceneText (0, "slot_2_preset"), "Heavy_Crunch");
}

TEST_F (StageModePanel, presetBoxesListDefaultThenFactoryThenUserPresets)
{
    // One factory preset is copied under a new name, under the same name as a factory preset, and
    // as a non-XML file.
    const auto factory = presetFolder ("Factory/Jazz_Clean.xml");
    factory.copyFileTo (presetFolder ("User/My Tone.xml"));
    factory.copyFileTo (presetFolder ("User/Jazz_Clean.xml"));   // same name as a factory preset
    factory.copyFileTo (presetFolder ("User/notes.txt"));
    panel.rebuildSlotPresetMenus();

    // The text file is not listed, but the user copy that repeats a factory name still counts as a
    // user preset.
    ASSERT_EQ (panel.getFactoryCount(), 11);
    ASSERT_EQ (panel.getUserCount(), 2);

    // Item ids are Default 1, factory presets 2 to 12 in sorted order, then user presets from 11 +
    // 2 = 13. User "Jazz_Clean" sorts before "My Tone", so "My Tone" gets 14. A name that is not
    // listed, including the empty one, gives 0.
    const struct
    {
        const char* name;
        int itemId;
    } cases[] = {
        { "Default", 1 },
        { "Bluesy_Solo", 2 },        // factory presets sorted, from 2
        { "Jazz_Clean", 2 + 7 },     // the factory item wins over the user one
        { "Very_Clean", 2 + 10 },
        { "My Tone", 11 + 2 + 1 },   // user presets after the factory ones
        { "jazz_clean", 0 },         // names compare with letter case
        { "notes", 0 },
        { "", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (panel.findSlotPresetItemId (c.name), c.itemId) << c.name;

    auto& box = panel.getSlotPresetBox (0);
    juce::StringArray topLevel;
    for (juce::PopupMenu::MenuItemIterator items (*box.getRootMenu()); items.next();)
        topLevel.add (items.getItem().text);
    EXPECT_EQ (topLevel, juce::StringArray ({ "Default", "Factory", "User" }));
    // The item id found by name is the one the box itself holds for that text.
    EXPECT_EQ (box.getItemText (box.indexOfItemId (14)), "My Tone");

    // A slot naming a preset that does not exist: its box shows no item, while box 0 keeps its own
    // slot's preset.
    processor.setSlotPreset ("Gone", 5);
    panel.stageModeChanged();
    EXPECT_EQ (box.getText(), "Funky_Clean");
    EXPECT_EQ (panel.getSlotPresetBox (5).getSelectedId(), 0);
}

TEST_F (StageModePanel, choosingAPresetStoresItsNameButLoadsNothing)
{
    // Snapshot of the file, to show that re-storing unchanged selections writes the same text.
    const auto fileBefore = test::stageModeFile().loadFileAsString();
    presetFolder ("Factory/Jazz_Clean.xml").copyFileTo (presetFolder ("User/Jazz_Clean.xml"));

    // Showing the panel again re-stores each shown preset once the cleared boxes notify.
    panel.rebuildSlotPresetMenus();
    panel.stageModeChanged();
    test::pumpMessages (50);
    // The extra user preset does not change any selection, so the file is the same afterwards.
    EXPECT_EQ (test::stageModeFile().loadFileAsString(), fileBefore);

    click (panel.getSlotToggle (0));
    const auto activePreset = processor.activePresetFile;

    // The user item of a name the factory also has stores that name: the slot loads the
    // factory preset later.
    panel.getSlotPresetBox (0).setSelectedId (panel.getFactoryCount() + 2, juce::sendNotificationSync);
    panel.getSlotPresetBox (3).setSelectedId (1, juce::sendNotificationSync);

    EXPECT_EQ (storedSceneText (0, "slot_1_preset"), "Jazz_Clean");
    EXPECT_EQ (storedSceneText (0, "slot_4_preset"), "Default");
    // Choosing a preset, even for the current slot 0, neither loads it nor changes which slot is
    // current.
    EXPECT_EQ (processor.activePresetFile, activePreset);
    EXPECT_EQ (processor.currentSlotIndex, 0);
}

TEST_F (StageModePanel, emptyFactoryFolderLeavesAnEmptySubMenuAndUserPresetsStartAtTwo)
{
    // Every factory preset is removed, leaving the folder itself in place.
    for (const auto& file : presetFolder ("Factory").findChildFiles (juce::File::findFiles, false, "*"))
        file.deleteFile();
    // An upper-case extension still lists the file, under the name "Mine".
    processor.getDefaultPresetFile().copyFileTo (presetFolder ("User/Mine.XML"));
    panel.rebuildSlotPresetMenus();

    EXPECT_EQ (panel.getFactoryCount(), 0);
    // With no factory items, user presets start right after Default at id 2.
    EXPECT_EQ (panel.findSlotPresetItemId ("Mine"), 2);

    juce::PopupMenu::MenuItemIterator items (*panel.getSlotPresetBox (2).getRootMenu());
    // The second top-level item is the Factory entry, still present with an empty sub-menu.
    ASSERT_TRUE (items.next() && items.next());
    EXPECT_EQ (items.getItem().text, "Factory");
    ASSERT_NE (items.getItem().subMenu, nullptr);
    EXPECT_EQ (items.getItem().subMenu->getNumItems(), 0);

    // Selecting id 2 stores the user preset's name in slot 3's key.
    panel.getSlotPresetBox (2).setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (storedSceneText (0, "slot_3_preset"), "Mine");
}

TEST_F (StageModePanel, tilesOfSlotsNotCurrentAreDrawnFaint)
{
    // Slot 4 is made current so that every other tile is drawn faint.
    processor.selectSlot (4);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds());

    const auto tilePixel = [&] (int slot)
    {
        const auto tile = panel.getSlotBounds (slot);
        // Samples the horizontal centre of each tile, 3 pixels above its bottom edge.
        return image.getPixelAt ((int) tile.getCentreX(), (int) tile.getBottom() - 3);
    };
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    EXPECT_TRUE (near (tilePixel (4), CompCardColour)) << tilePixel (4).toString();
    // The expected faint colour is the card colour at reduced alpha laid over the panel colour;
    // the near() check allows 2 units per channel for blending.
    const auto faint = PanelColour.overlaidWith (CompCardColour.withAlpha ((juce::uint8) 0x59));
    EXPECT_TRUE (near (tilePixel (0), faint)) << tilePixel (0).toString();

    // Text on the current tile uses the full text colour, and text on the other tiles uses the
    // same colour at reduced alpha.
    EXPECT_EQ (panel.getSlotLabel (4).findColour (juce::Label::textColourId), TextColour);
    EXPECT_EQ (panel.getSlotPresetBox (4).findColour (juce::ComboBox::textColourId), TextColour);
    EXPECT_EQ (panel.getSlotLabel (0).findColour (juce::Label::textColourId), TextColour.withAlpha ((juce::uint8) 0xA6));
    EXPECT_EQ (panel.getSlotPresetBox (5).findColour (juce::ComboBox::textColourId), TextColour.withAlpha ((juce::uint8) 0xA6));
}

TEST_F (StageModePanel, settingsOpensTheTableAndCloseButtonsHideEachOverlay)
{
    juce::Component editor;
    // The panel is given a parent so that hiding it through its close button can be observed.
    editor.addChildComponent (panel);
    panel.setVisible (true);

    click (panel.getSettingsButton());
    auto& settings = panel.getSettingsPanel();
    EXPECT_TRUE (settings.isVisible());
    // Opening the settings page also writes its OSC address line.
    EXPECT_TRUE (settings.getAddressLabel().getText().startsWith ("OSC Address: "));

    // Closing the settings page leaves the stage-mode panel open underneath.
    click (settings.getCloseButton());
    EXPECT_FALSE (settings.isVisible());
    EXPECT_TRUE (panel.isVisible());

    click (panel.getCloseButton());
    EXPECT_FALSE (panel.isVisible());
    editor.removeChildComponent (&panel);
}

// A slot whose preset does not load (damaged here) leaves the slot that plays lit, and the
// line under the tiles, over the top bar's, says why until a preset loads.
TEST_F (StageModePanel, aSlotWhosePresetDoesNotLoadLeavesTheSlotThatPlaysAndTheLineSaysWhy)
{
    // Slot 1 plays a preset that loads, so there is something to keep.
    click (panel.getSlotToggle (1));
    const auto playing = processor.activePresetFile;
    const auto worn = presetFolder ("User").getChildFile ("Worn.xml");
    ASSERT_TRUE (worn.getParentDirectory().createDirectory());
    ASSERT_TRUE (worn.replaceWithText ("damaged"));
    // A text file that is not a preset, named in slot 3 as "Worn".
    processor.setSlotPreset ("Worn", 3);

    click (panel.getSlotToggle (3));
    // The failed load leaves slot 1 current and lit, with its preset still playing.
    EXPECT_EQ (processor.currentSlotIndex, 1);
    EXPECT_EQ (togglesOn(), juce::Array<int> { 1 });
    EXPECT_EQ (processor.activePresetFile, playing);
    EXPECT_TRUE (panel.getUnsavedNotice().isVisible());
    // The notice line shows the preset manager's text for a damaged preset.
    EXPECT_EQ (panel.getUnsavedNotice().getText(), juce::String (PresetManager::damagedText));

    // A preset that loads hides the notice again.
    click (panel.getSlotToggle (2));
    EXPECT_EQ (togglesOn(), juce::Array<int> { 2 });
    EXPECT_FALSE (panel.getUnsavedNotice().isVisible());
    worn.deleteFile();
}

TEST_F (StageModePanel, editsThatCannotBeWrittenShowALineUnderTheTilesUntilTheyAre)
{
    auto& notice = panel.getUnsavedNotice();
    EXPECT_FALSE (notice.isVisible());
    // The notice lies below the last tile and reaches the bottom of the panel.
    EXPECT_GE (notice.getY(), (int) panel.getSlotBounds (5).getBottom());
    EXPECT_EQ (notice.getBottom(), panel.getHeight());

    {
        // While the limit is in force the stage-mode file cannot be written; it ends with this
        // block.
        test::ScopedFileSizeLimit fullDisk (4096);
        typeInto (panel.getSlotLabel (2), "kept");
    }
    EXPECT_TRUE (notice.isVisible());
    // The notice names the file that could not be written.
    EXPECT_TRUE (notice.getText().contains ("StageMode.json"));
    EXPECT_EQ (panel.getSlotLabel (2).getText(), "KEPT");
    // The label keeps the typed name although the file does not.
    EXPECT_NE (storedSceneText (0, "slot_3_name"), "KEPT");

    // The next edit writes both.
    typeInto (panel.getSceneLabel(), "saved");
    // Once writing works again, the held edit is written together with the new one and the notice
    // hides.
    EXPECT_FALSE (notice.isVisible());
    EXPECT_EQ (storedSceneText (0, "slot_3_name"), "KEPT");
    EXPECT_EQ (storedSceneText (0, "name"), "SAVED");
}

// Without a data folder (a home folder named in Latin-1) nothing is ever written: the line
// says why from the start.
TEST (StageModePanelWithoutDataFolder, theLineSaysWhyNothingIsSaved)
{
    // The scoped home folder has a name with a Latin-1 byte, so the processor gets no data folder.
    const test::ScopedPrivateHome home ("veska-latin1-home", "J\xfcrgen");
    ASSERT_TRUE (home.isValid());
    QoPluginAudioProcessor processor;
    StageModeComponent panel (processor);
    panel.setSize (800, 600);
    panel.stageModeChanged();

    // The processor reports why it has no data folder, and the panel shows that same text from its
    // first update.
    ASSERT_TRUE (processor.dataFolderNotice.isNotEmpty());
    EXPECT_TRUE (panel.getUnsavedNotice().isVisible());
    EXPECT_EQ (panel.getUnsavedNotice().getText(), processor.dataFolderNotice);
}

// StageMode.json a link to a folder (a user's music folder): an edit typed in the panel is
// refused, held and shown, and the folder is neither renamed nor replaced.
TEST_F (StageModePanel, anEditThroughALinkToAFolderIsHeldAndShownAndTheFolderStays)
{
    // A Music folder in the home directory, holding one file, stands in for the user's own folder.
    const auto music = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Music");
    music.deleteRecursively();
    ASSERT_TRUE (music.createDirectory() && music.getChildFile ("song.wav").replaceWithText ("music"));
    // The stage-mode file is replaced by a symbolic link to that folder.
    ASSERT_TRUE (test::stageModeFile().deleteFile() && music.createSymbolicLink (test::stageModeFile(), true));

    typeInto (panel.getSlotLabel (2), "kept");
    // The edit is refused, so the notice shows, yet the label keeps the typed text.
    EXPECT_TRUE (panel.getUnsavedNotice().isVisible());
    EXPECT_EQ (panel.getSlotLabel (2).getText(), "KEPT");
    EXPECT_TRUE (music.isDirectory() && test::stageModeFile().isSymbolicLink());
    // The folder still holds exactly its one file, with its contents unchanged, and no renamed
    // copy was left beside it.
    EXPECT_EQ (music.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1);
    EXPECT_EQ (music.getChildFile ("song.wav").loadFileAsString(), "music");
    EXPECT_FALSE (music.getSiblingFile ("Music.broken").exists());
    music.deleteRecursively();
}

TEST_F (StageModePanel, aDestroyedPanelIsNoLongerTold)
{
    {
        // A second panel on the same processor is built and destroyed within this block.
        StageModeComponent second { processor };
        second.setSize (800, 500);
    }

    // Both calls notify the processor's panels; they must reach the remaining panel and not the
    // destroyed one.
    processor.nextScene();
    processor.selectSlot (2);
    EXPECT_EQ (panel.getSceneLabel().getText(), storedSceneText (1, "name"));
    EXPECT_EQ (togglesOn(), juce::Array<int> { 2 });
}
