/*
 * Builds the stage-mode overlay: a scene title between previous and next buttons, then one tile
 * per slot with an editable name, a power toggle and a preset box. Edits never change the shown
 * state directly: they go to the processor (setSceneName, setSlotName, selectSlot, setSlotPreset,
 * previousScene, nextScene). The processor reports back through stageModeChanged, which redraws
 * texts, selections, toggles and the notice from its document and indices. Preset boxes hold
 * Default plus Factory and User submenus whose item IDs depend on factoryCount, so
 * rebuildSlotPresetMenus must run before refreshSlotPresets can match stored names.
 */
#include "StageModeComponent.h"
#include "EditorCallbacks.h"
#include "../processor/StageModeDocument.h"
#include "../processor/constants/LookConstants.h"

namespace
{
const char* const defaultPresetName = "Default";
// A ComboBox treats ID 0 as nothing selected, so Default takes 1 and the listed presets follow
// from 2: factory ones first, then user ones, e.g. with 3 factory presets the first user preset is
// item 5.
constexpr int defaultPresetItemId = 1;
constexpr int firstListedPresetItemId = 2;

// A tile whose slot is not current is drawn faint, its texts dimmed.
constexpr juce::uint8 inactiveTileAlpha = 0x59;
constexpr juce::uint8 inactiveTextAlpha = 0xA6;

// Share of a slot toggle's height that its glyph takes ("s_icn" toggles).
constexpr float toggleGlyphShare = 0.63f;

// The plain font that resized gives the scene name, the slot names and the notice.
juce::Font plainDefaultFont (float height)
{
    return juce::Font (height, juce::Font::plain);
}
} // namespace

// Registers with the processor as its last step, once every child that stageModeChanged updates
// exists.
StageModeComponent::StageModeComponent (QoPluginAudioProcessor& processorToUse)
    : processor (processorToUse),
      settingsPanel (processorToUse),
      closeButton (IconGlyphs::close),
      settingsButton (IconGlyphs::audioSettings),
      previousSceneButton (IconGlyphs::previous),
      nextSceneButton (IconGlyphs::next),
      factoryFolder (processorToUse.inPresetFolder ("Factory")),
      userFolder (processorToUse.inPresetFolder ("User"))
{
    // paint draws each tile in slotColours, faded when its slot is not current, and each name
    // strip in stripColours; here all slots start alike.
    slotColours.fill (CompCardColour);
    stripColours.fill (BackgroundColour);

    sceneLabel.setName ("Scene 1");
    sceneLabel.setText ("Scene 1", juce::dontSendNotification);
    sceneLabel.setJustificationType (juce::Justification::centred);
    sceneLabel.setColour (juce::Label::textColourId, TextColour);
    sceneLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    // One click starts editing, and leaving the field keeps what was typed; onTextChange then
    // hands it on in upper case.
    sceneLabel.setEditable (true, false, false);
    sceneLabel.onTextChange = [this] { sceneNameEdited(); };
    // The label's text editor only exists while editing, so its justification is set each time it
    // appears.
    sceneLabel.onEditorShow = [this] { centreEditorText (sceneLabel); };
    addAndMakeVisible (sceneLabel);

    // buttons and buttonTooltips are read by the same index.
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto* button = buttons[i];
        button->setLookAndFeel (&lookAndFeel);
        button->setColour (juce::TextButton::textColourOnId, TextColour.darker (0.05f));
        button->setColour (juce::TextButton::textColourOffId, TextColour);
        button->setWantsKeyboardFocus (false);
        button->setTooltip (buttonTooltips[i]);
        addAndMakeVisible (button);
    }

    closeButton.setComponentID ("icn");
    settingsButton.setComponentID ("icn");
    previousSceneButton.setComponentID ("s_icn");
    nextSceneButton.setComponentID ("s_icn");

    closeButton.onClick = closeOverlay (*this);
    settingsButton.onClick = [this] { settingsPanel.showOscAddress(); };
    previousSceneButton.onClick = [this] { previousSceneClicked(); };
    nextSceneButton.onClick = [this] { nextSceneClicked(); };

    // k is captured by value, so each label's callbacks name their own slot.
    for (int k = 0; k < numSlots; ++k)
    {
        auto& label = slotLabels[(size_t) k];
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
        label.setEditable (true, false, false);
        // A placeholder: refreshSceneTexts replaces it with the scene's stored slot name.
        label.setText ("SLOT " + juce::String (k + 1), juce::dontSendNotification);
        label.onTextChange = [this, k] { slotNameEdited (k); };
        label.onEditorShow = [this, k] { centreEditorText (slotLabels[(size_t) k]); };
        addAndMakeVisible (label);
    }

    for (auto& toggle : slotToggles)
    {
        toggle.setLookAndFeel (&lookAndFeel);
        toggle.setWantsKeyboardFocus (false);
        toggle.setColour (juce::ToggleButton::tickColourId, TextColour);
        toggle.setColour (juce::ToggleButton::tickDisabledColourId, InactiveColour);
        // Clicks reach buttonClicked; stageModeChanged sets the states back from currentSlotIndex
        // without notification.
        toggle.addListener (this);
        toggle.setButtonText (IconGlyphs::power);
        toggle.setComponentID ("s_icn");
        addAndMakeVisible (toggle);
    }

    for (auto& box : slotPresetBoxes)
    {
        box.setLookAndFeel (&lookAndFeel);
        box.setJustificationType (juce::Justification::centred);
        box.setWantsKeyboardFocus (false);
        // Selections reach comboBoxChanged; refreshSlotPresets selects without notification, so
        // showing a stored preset does not send it to the processor again.
        box.addListener (this);
        box.setComponentID ("bigcb");
        // Shown when findSlotPresetItemId finds the stored name in no list and returns 0.
        box.setTextWhenNothingSelected ("Select a preset...");
        addAndMakeVisible (box);
    }

    // Without a data folder nothing is ever written: the line says why, all the time.
    unsavedNotice.setText (processor.dataFolderNotice.isNotEmpty() ? processor.dataFolderNotice : juce::String (unsavedText),
                           juce::dontSendNotification);
    unsavedNotice.setJustificationType (juce::Justification::centred);
    unsavedNotice.setColour (juce::Label::textColourId, AccentOrange);
    // The text may be squeezed to half its width before it is cut short.
    unsavedNotice.setMinimumHorizontalScale (0.5f);
    unsavedNotice.setInterceptsMouseClicks (false, false);
    // Added hidden; stageModeChanged shows it only while it has text.
    addChildComponent (unsavedNotice);

    // The preset boxes' popup menus take these colours from the look-and-feel they share with the
    // buttons and toggles.
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, BackgroundColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, BackgroundColour.brighter (0.1f));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, TextColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, TextColour.brighter (0.1f));

    // Added after every other child, so when shown it lies above them; resized gives it the whole
    // area.
    addChildComponent (settingsPanel);

    processor.addStageModeListener (this);
}

StageModeComponent::~StageModeComponent()
{
    // A LookAndFeel must not be destroyed while components still point to it, so the children let
    // go of lookAndFeel first.
    for (auto* button : buttons)
        button->setLookAndFeel (nullptr);
    for (auto& toggle : slotToggles)
        toggle.setLookAndFeel (nullptr);
    for (auto& box : slotPresetBoxes)
        box.setLookAndFeel (nullptr);

    // After this the processor no longer holds a pointer to this panel.
    processor.removeStageModeListener (this);
}

//==============================================================================
void StageModeComponent::stageModeChanged()
{
    // Everything is read again from the processor rather than from what changed, so one call
    // serves every kind of change.
    refreshSceneTexts();
    refreshSlotPresets();

    // Only the current slot's toggle is on; a currentSlotIndex of -1, which selectSlot gets when a
    // toggle is turned off, leaves all of them off.
    for (int k = 0; k < numSlots; ++k)
        slotToggles[(size_t) k].setToggleState (k == processor.currentSlotIndex, juce::dontSendNotification);

    // The panel covers the top bar's line: a slot whose preset did not load is told here.
    const juce::String notice = processor.dataFolderNotice.isNotEmpty() ? processor.dataFolderNotice
                                : processor.hasUnwrittenStageModeEdits() ? juce::String (unsavedText)
                                                                         : processor.getPresetProblem();
    // The missing data folder comes first, then unwritten edits, then the preset problem; an empty
    // text hides the line.
    unsavedNotice.setText (notice, juce::dontSendNotification);
    unsavedNotice.setVisible (notice.isNotEmpty());
    // paint reads the toggles, which just changed, to decide which tiles are faded.
    repaint();
}

void StageModeComponent::refreshSceneTexts()
{
    const auto& document = processor.stageModeDocument;
    // The scene name is stored under "name", each slot's name under slotNameKey of that slot, both
    // in the current scene.
    const int scene = processor.currentSceneIndex;

    // Without notification, so setting it does not run sceneNameEdited and write it back.
    sceneLabel.setText (StageModeDocument::getSceneText (document, scene, "name"), juce::dontSendNotification);

    for (int k = 0; k < numSlots; ++k)
        slotLabels[(size_t) k].setText (StageModeDocument::getSceneText (document, scene, StageModeDocument::slotNameKey (k)),
                                        juce::dontSendNotification);
}

void StageModeComponent::refreshSlotPresets()
{
    for (int k = 0; k < numSlots; ++k)
    {
        const auto presetName = StageModeDocument::getSceneText (processor.stageModeDocument, processor.currentSceneIndex,
                                                                 StageModeDocument::slotPresetKey (k));
        // A name that no longer matches a file gets ID 0 and the box shows its empty text.
        slotPresetBoxes[(size_t) k].setSelectedId (findSlotPresetItemId (presetName), juce::dontSendNotification);
    }
}

int StageModeComponent::findSlotPresetItemId (const juce::String& presetName) const
{
    // Checked before the lists, so a stored "Default" maps to item 1 even when a preset file has
    // that name.
    if (presetName == defaultPresetName)
        return defaultPresetItemId;

    // The factory preset wins over a user preset of the same name, as when the slot loads.
    for (int i = 0; i < factoryPresets.size(); ++i)
        if (factoryPresets.getReference (i).getFileNameWithoutExtension() == presetName)
            return firstListedPresetItemId + i;

    // User IDs start after the factory range, e.g. with factoryCount 4 the user preset at index 0
    // is item 6.
    for (int i = 0; i < userPresets.size(); ++i)
        if (userPresets.getReference (i).getFileNameWithoutExtension() == presetName)
            return factoryCount + firstListedPresetItemId + i;

    // Unknown names give 0: nothing selected.
    return 0;
}

juce::Array<juce::File> StageModeComponent::findPresetFiles (const juce::File& folder)
{
    juce::Array<juce::File> files;

    // Only the folder's own files, not subfolders, and only those ending in .xml in any letter
    // case.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileExtension().equalsIgnoreCase (".xml"))
            files.add (file);

    // Sorting keeps the menu order, and so each item ID, the same from one scan to the next,
    // whatever order the file system lists the files in.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return files;
}

void StageModeComponent::rebuildSlotPresetMenus()
{
    factoryPresets = findPresetFiles (factoryFolder);
    userPresets = findPresetFiles (userFolder);
    // These counts fix the ID ranges that findSlotPresetItemId and presetNameForItemId use until
    // the next rebuild.
    factoryCount = factoryPresets.size();
    userCount = userPresets.size();

    for (size_t k = 0; k < (size_t) numSlots; ++k)
    {
        auto& box = slotPresetBoxes[k];
        auto& factoryMenu = factoryMenus[k];
        auto& userMenu = userMenus[k];

        // The change notice comes later, from the message loop; comboBoxChanged then passes
        // nothing on unless the box has a selection by then.
        box.clear (juce::sendNotificationAsync);
        factoryMenu.clear();
        userMenu.clear();

        // Default sits on the root menu, above the two submenus.
        box.addItem (defaultPresetName, defaultPresetItemId);

        for (int i = 0; i < factoryCount; ++i)
            factoryMenu.addItem (firstListedPresetItemId + i, factoryPresets.getReference (i).getFileNameWithoutExtension());

        for (int j = 0; j < userCount; ++j)
            userMenu.addItem (factoryCount + firstListedPresetItemId + j, userPresets.getReference (j).getFileNameWithoutExtension());

        box.getRootMenu()->addSubMenu ("Factory", factoryMenu);
        box.getRootMenu()->addSubMenu ("User", userMenu);
    }
}

juce::String StageModeComponent::presetNameForItemId (int itemId) const
{
    if (itemId == defaultPresetItemId)
        return defaultPresetName;

    // Reverses the numbering: with factoryCount 3, item 4 is factoryPresets[2] and item 5 is
    // userPresets[0].
    if (itemId < factoryCount + firstListedPresetItemId)
        return factoryPresets[itemId - firstListedPresetItemId].getFileNameWithoutExtension();

    return userPresets[itemId - firstListedPresetItemId - factoryCount].getFileNameWithoutExtension();
}

//==============================================================================
void StageModeComponent::buttonClicked (juce::Button* button)
{
    for (int k = 0; k < numSlots; ++k)
    {
        if (button == &slotToggles[(size_t) k])
        {
            // A toggle turned on selects its slot; turning the lit one off sends -1.
            processor.selectSlot (button->getToggleState() ? k : -1);
            return;
        }
    }
}

void StageModeComponent::comboBoxChanged (juce::ComboBox* box)
{
    for (int k = 0; k < numSlots; ++k)
    {
        if (box == &slotPresetBoxes[(size_t) k])
        {
            const int itemId = box->getSelectedId();
            // ID 0, left by clearing or by a name that matches no file, sends nothing.
            if (itemId > 0)
                processor.setSlotPreset (presetNameForItemId (itemId), k);
            return;
        }
    }
}

void StageModeComponent::previousSceneClicked()
{
    processor.previousScene();
}

void StageModeComponent::nextSceneClicked()
{
    processor.nextScene();
}

void StageModeComponent::sceneNameEdited()
{
    // Names are stored in upper case; setting the label back without notification keeps this from
    // running a second time.
    const auto text = sceneLabel.getText().toUpperCase();
    sceneLabel.setText (text, juce::dontSendNotification);
    processor.setSceneName (text);
}

void StageModeComponent::slotNameEdited (int slot)
{
    // at() checks the slot index against the array's size.
    auto& label = slotLabels.at ((size_t) slot);
    const auto text = label.getText().toUpperCase();
    label.setText (text, juce::dontSendNotification);
    processor.setSlotName (text, slot);
}

void StageModeComponent::centreEditorText (juce::Label& label)
{
    // Null when the label is not being edited.
    if (auto* editor = label.getCurrentTextEditor())
        editor->setJustification (juce::Justification::centred);
}

//==============================================================================
void StageModeComponent::paint (juce::Graphics& g)
{
    g.setColour (PanelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), panelCornerSize);

    for (size_t k = 0; k < (size_t) numSlots; ++k)
    {
        // The toggle state decides which tile is lit; stageModeChanged keeps it equal to the
        // processor's current slot.
        const bool isCurrent = slotToggles[k].getToggleState();

        g.setColour (isCurrent ? slotColours[k] : slotColours[k].withAlpha (inactiveTileAlpha));
        g.fillRoundedRectangle (slotBounds[k], slotCornerSize);
        g.setColour (stripColours[k]);
        g.fillRoundedRectangle (stripBounds[k], slotCornerSize);

        const auto textColour = isCurrent ? TextColour : TextColour.withAlpha (inactiveTextAlpha);
        // The children's text colours follow the same state here, so their texts fade with the
        // tile.
        slotLabels[k].setColour (juce::Label::textColourId, textColour);
        slotPresetBoxes[k].setColour (juce::ComboBox::textColourId, textColour);
    }
}

void StageModeComponent::resized()
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();

    settingsPanel.setBounds (getLocalBounds());
    // Proportions of the panel's size: at width 1000 the corners are about 11.8 and the buttons 30
    // wide with a margin of 15.
    panelCornerSize = 0.01181f * width;

    const int buttonSize = (int) (0.03f * width);
    const int margin = (int) (0.5f * (float) buttonSize);
    closeButton.setBounds (margin, margin, buttonSize, buttonSize);
    settingsButton.setBounds (getWidth() - margin - buttonSize, margin, buttonSize, buttonSize);

    // At height 500 the title row is 150 high and its font 82.5.
    const int titleHeight = (int) (0.3f * height);
    sceneLabel.setBounds (0, 0, getWidth(), titleHeight);
    const auto titleFont = plainDefaultFont (0.55f * (float) titleHeight);
    if (sceneLabel.getFont() != titleFont)
        sceneLabel.setFont (titleFont);

    // At width 1000 the previous button starts at 180 and the next button ends at 820.
    const int sceneButtonInset = (int) (0.18f * width);
    previousSceneButton.setBounds (sceneButtonInset, 0, titleHeight, titleHeight);
    nextSceneButton.setBounds (getWidth() - sceneButtonInset - titleHeight, 0, titleHeight, titleHeight);
    // The name is centred on the whole panel, and so between the scene buttons.
    sceneLabel.setCoveredEnds (previousSceneButton.getRight(), getWidth() - nextSceneButton.getX());

    // At 1000 × 500: tiles 300 × 135, gapX 25; the title buttons end at 150 so top is 120, gapY is
    // (500 − 120 − 270) × 0.33 = 36.3, giving rows at 156.3 and 327.6.
    const float tileWidth = 0.3f * width;
    const float tileHeight = 0.27f * height;
    const float gapX = (width - 3.0f * tileWidth) * 0.25f;
    const auto& titleButton = previousSceneButton;
    // Tiles start a fifth of the title button's height above its bottom edge.
    const float top = (float) titleButton.getY() + (float) titleButton.getHeight() - 0.2f * (float) titleButton.getHeight();
    const float gapY = (height - top - 2.0f * tileHeight) * 0.33f;
    const float row1 = top + gapY;
    const float row2 = row1 + tileHeight + gapY;

    // The outer tiles sit 3 % of a gap further out than an even spread.
    const std::array<float, 3> columns { 0.97f * gapX, 2.0f * gapX + tileWidth, 2.0f * tileWidth + 3.03f * gapX };

    // 74 in the 1000 × 500 example; the name strip, the toggle's size and the preset box's top
    // edge all follow it.
    const int stripHeight = (int) (0.55f * tileHeight);

    for (size_t k = 0; k < (size_t) numSlots; ++k)
    {
        // k % 3 picks the column; slots 0 to 2 take the top row and the rest take the second.
        const float x = columns[k % 3];
        const float y = k < 3 ? row1 : row2;

        slotBounds[k] = { x, y, tileWidth, tileHeight };
        stripBounds[k] = { x, y, tileWidth, (float) stripHeight };

        auto& label = slotLabels[k];
        label.setBounds (juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (tileWidth), stripHeight);
        label.setFont (plainDefaultFont (0.45f * (float) stripHeight));
        // A square toggle at the strip's left end.
        slotToggles[k].setBounds ((int) x, (int) y, stripHeight, stripHeight);
        // Clear of the toggle at the strip's left end, and at the right end as far from the
        // edge as the toggle's glyph is from its own.
        label.setCoveredEnds (slotToggles[k].getRight() - label.getX(),
                              (int) (0.5f * (1.0f - toggleGlyphShare) * (float) stripHeight));
        // The preset box fills the tile below the strip.
        slotPresetBoxes[k].setBounds ((int) x, (int) (y + (float) stripHeight), (int) tileWidth,
                                      (int) (tileHeight - (float) stripHeight));
    }

    // The tile and strip corners scale with the strip, 29.6 in the example.
    slotCornerSize = 0.4f * (float) stripHeight;

    // In the room under the tiles.
    const int tilesBottom = (int) (row2 + tileHeight);
    // In the example the tiles end at 462, so the notice is 38 high with a font of 15.2.
    unsavedNotice.setBounds (0, tilesBottom, getWidth(), getHeight() - tilesBottom);
    unsavedNotice.setFont (plainDefaultFont (0.4f * (float) unsavedNotice.getHeight()));
}
