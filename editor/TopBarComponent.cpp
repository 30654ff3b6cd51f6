#include "TopBarComponent.h"

#include "PresetFileName.h"
#include "UserGuide.h"
#include "disk/Disk.h"
#include "processor/ParameterIds.h"
#include "processor/StateDocument.h"
#include "processor/constants/LookConstants.h"

namespace
{
/** The preset files directly inside folder (".xml" in any letter case), in the order of
    their full paths with letter case ignored. */
juce::Array<juce::File> presetFilesIn (const juce::File& folder)
{
    juce::Array<juce::File> files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        // A file named only ".xml" would make an item without text, which a combo box
        // refuses; the ids of the items after it would then no longer match the lists.
        if (PresetFileName::hasPresetExtension (file) && file.getFileNameWithoutExtension().isNotEmpty())
            files.add (file);

    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });

    return files;
}
} // namespace

TopBarComponent::TopBarComponent (QoPluginAudioProcessor& processor)
    : audioProcessor (processor),
      productFont (juce::Font (DisplayTypeface.get()).withHeight (14.0f))
{
    factoryFolder = audioProcessor.inPresetFolder ("Factory");
    userFolder = audioProcessor.inPresetFolder ("User");

    productLabel.setText ("VESKA", juce::dontSendNotification);
    productLabel.setJustificationType (juce::Justification::horizontallyCentred);
    productLabel.setColour (juce::Label::textColourId, TextColour);
    addAndMakeVisible (productLabel);

    const juce::String texts[] = { IconGlyphs::saveAs, IconGlyphs::save, IconGlyphs::previous, IconGlyphs::next,
                                   IconGlyphs::close, IconGlyphs::search, IconGlyphs::exportPreset,
                                   IconGlyphs::questionMark, IconGlyphs::dynamicControl, "STAGE MODE" };
    for (size_t i = 0; i < iconButtons.size(); ++i)
    {
        iconButtons[i]->setButtonText (texts[i]);
        setUpIconButton (*iconButtons[i], buttonTooltips[(int) i]);
    }
    stageModeButton.setComponentID ("stxt");
    stageModeButton.setTooltip ({});

    saveAsButton.onClick = [this] { showSaveAsOverlay(); };
    saveButton.onClick = [this] { saveActivePresetClicked(); };
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };
    deleteButton.onClick = [this] { askDeletePreset(); };
    searchButton.onClick = [this] { openSearchChooser(); };
    userManualButton.onClick = [this] { openUserManual(); };
    if (const auto guide = UserGuide::find(); guide.existsAsFile())
        userGuideUrl = juce::URL (guide);
    dynamicControlButton.onClick = [this] { onDynamicControlClicked(); };
    stageModeButton.onClick = [this] { onStageModeClicked(); };

    rebuildPresetList();
    presetBox.setSelectedId (findPresetItemId(), juce::dontSendNotification);

    presetBox.setLookAndFeel (&lookAndFeel);
    presetBox.setJustificationType (juce::Justification::centred);
    presetBox.setWantsKeyboardFocus (false);
    presetBox.addListener (this);
    presetBox.setTextWhenNothingSelected ("Select a preset...");
    addAndMakeVisible (presetBox);

    audioProcessor.addStageModeListener (this);

    lookAndFeel.setColour (juce::ComboBox::textColourId, TextColour);
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, BackgroundColour);
    lookAndFeel.setColour (juce::PopupMenu::textColourId, TextColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, BackgroundColour.brighter (0.1f));
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, TextColour.brighter (0.1f));
    factoryMenu.setLookAndFeel (&lookAndFeel);
    userMenu.setLookAndFeel (&lookAndFeel);

    if (QoPluginAudioProcessor::isStandalone())
    {
        audioSettingsButton.setButtonText (IconGlyphs::audioSettings);
        setUpIconButton (audioSettingsButton, "Audio Settings");
        audioSettingsButton.onClick = [this] { onAudioSettingsClicked(); };
    }

    presetNotice.setJustificationType (juce::Justification::centredTop);
    presetNotice.setColour (juce::Label::textColourId, AccentOrange);
    presetNotice.setInterceptsMouseClicks (false, false);
    addChildComponent (presetNotice);
    showPresetProblem();

    addChildComponent (confirmDialog);
    addChildComponent (saveAsDialog);
    // Above the save-as dialog, which stays open beneath it with the name.
    addChildComponent (replaceDialog);
    confirmDialog.onConfirm = [this] { deletePresetConfirmed(); };
    saveAsDialog.onSave = [this] { return saveAsConfirmed(); };
    replaceDialog.onConfirm = [this] { replacePresetConfirmed(); };
    replaceDialog.onBack = [this] { saveAsDialog.nameEditor.grabKeyboardFocus(); };

    exportButton.setVisible (false);

    startTimer (1000);
}

TopBarComponent::~TopBarComponent()
{
    stopTimer();
    audioProcessor.removeStageModeListener (this);

    for (auto* button : iconButtons)
        button->setLookAndFeel (nullptr);
    audioSettingsButton.setLookAndFeel (nullptr);
    presetBox.setLookAndFeel (nullptr);
    factoryMenu.setLookAndFeel (nullptr);
    userMenu.setLookAndFeel (nullptr);
}

void TopBarComponent::setUpIconButton (juce::TextButton& button, const juce::String& tooltip)
{
    button.setLookAndFeel (&lookAndFeel);
    setButtonColour (button, TextColour);
    button.setWantsKeyboardFocus (false);
    button.setComponentID ("icn");
    button.setTooltip (tooltip);
    addAndMakeVisible (button);
}

//==============================================================================
void TopBarComponent::rebuildPresetList()
{
    factoryFiles = presetFilesIn (factoryFolder);
    userFiles = presetFilesIn (userFolder);
    factoryCount = factoryFiles.size();
    userCount = userFiles.size();

    presetBox.clear (juce::sendNotificationAsync);
    factoryMenu.clear();
    userMenu.clear();

    presetBox.addItem ("Default", 1);

    int id = 2;
    for (const auto& file : factoryFiles)
        factoryMenu.addItem (id++, file.getFileNameWithoutExtension());
    for (const auto& file : userFiles)
        userMenu.addItem (id++, file.getFileNameWithoutExtension());

    presetBox.getRootMenu()->addSubMenu ("Factory", factoryMenu);
    presetBox.getRootMenu()->addSubMenu ("User", userMenu);
}

int TopBarComponent::findPresetItemId() const
{
    const auto path = audioProcessor.activePresetFile.getFullPathName();

    if (path == audioProcessor.getDefaultPresetFile().getFullPathName())
        return 1;

    for (int i = 0; i < factoryCount; ++i)
        if (factoryFiles[i].getFullPathName() == path)
            return i + 2;

    for (int j = 0; j < userCount; ++j)
        if (userFiles[j].getFullPathName() == path)
            return factoryCount + j + 2;

    return 0;
}

void TopBarComponent::comboBoxChanged (juce::ComboBox* box)
{
    const auto id = box != nullptr ? box->getSelectedId() : 0;

    if (id <= 0)
        return;

    const auto k = id - 2;
    const auto file = id == 1 ? audioProcessor.getDefaultPresetFile()
                              : k < factoryCount ? factoryFiles[k] : userFiles[k - factoryCount];

    const auto loaded = audioProcessor.setActivePreset (file, true, true);
    showPresetProblem();

    // The item chosen is not what plays: the browser goes back to the preset that does,
    // marked as it was.
    if (loaded.failed())
    {
        presetBox.setSelectedId (findPresetItemId(), juce::dontSendNotification);
        timerCallback();
    }
}

void TopBarComponent::stageModeChanged()
{
    presetBox.setSelectedId (findPresetItemId(), juce::dontSendNotification);
    showPresetProblem();
}

void TopBarComponent::showPresetProblem()
{
    const auto problem = audioProcessor.getPresetProblem();
    if (problem != presetNotice.getText())
        presetNotice.setText (problem, juce::dontSendNotification);
    presetNotice.setVisible (problem.isNotEmpty());
}

void TopBarComponent::stepPreset (int delta)
{
    const auto selected = presetBox.getSelectedId();
    const auto base = selected > 0 ? selected : lastSelectedId;
    const auto numItems = presetBox.getNumItems();

    auto id = base + delta;
    if (id > numItems)
        id = 1;
    else if (id == 0)
        id = numItems;

    presetBox.setSelectedId (id, juce::sendNotificationAsync);
}

void TopBarComponent::timerCallback()
{
    // A host program may have chosen a slot whose preset did not load.
    showPresetProblem();

    const auto text = presetBox.getText();

    if (audioProcessor.isActivePresetUnchanged())
    {
        if (text.startsWith (modifiedMarker))
            presetBox.setText (text.removeCharacters (modifiedMarker), juce::dontSendNotification);
        return;
    }

    const auto selected = presetBox.getSelectedId();
    if (! text.startsWith (modifiedMarker) && selected > 0 && ! audioProcessor.isLoadingState)
    {
        lastSelectedId = selected;
        presetBox.setText (modifiedMarker + text, juce::dontSendNotification);
    }
}

//==============================================================================
void TopBarComponent::paint (juce::Graphics&)
{
    // The editor's background shows through; only the dynamic-control button follows the
    // state: green while it works, orange while targets are set but its switch is off.
    auto colour = TextColour;

    if (audioProcessor.dynamicControl.detector.enabled.load())
    {
        const auto* master = audioProcessor.parameters.getRawParameterValue (ParameterIds::isDynControlOn);
        colour = master != nullptr && master->load() != 0.0f ? AccentGreen : OverdriveCardColour;
    }

    setButtonColour (dynamicControlButton, colour);
}

void TopBarComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    productLabel.setBounds (0, 0, (int) ((float) width * 0.1904f), height);
    productFont.setHeight ((float) height * 0.6f);
    productLabel.setFont (productFont);

    const auto side = (int) ((float) height * 0.3061f);
    const auto boxWidth = (int) ((float) width * 0.16f);
    const auto boxX = (int) ((float) (width - boxWidth) * 0.5f);
    const auto boxY = (int) ((float) (height - side) * 0.5f);
    presetBox.setBounds (boxX, boxY, boxWidth, side);

    const auto gap = (int) ((float) width * 0.012f);
    const auto halfGap = (int) ((float) gap * 0.5f);
    previousButton.setBounds (boxX - halfGap - side, boxY, side, side);
    saveButton.setBounds (previousButton.getX() - gap - side, boxY, side, side);
    saveAsButton.setBounds (saveButton.getX() - gap - side, boxY, side, side);
    nextButton.setBounds (boxX + boxWidth + halfGap, boxY, side, side);
    deleteButton.setBounds (nextButton.getX() + side + gap, boxY, side, side);
    searchButton.setBounds (deleteButton.getX() + side + gap, boxY, side, side);
    exportButton.setBounds (searchButton.getBounds());

    const auto edge = (height - 2 * side) / 3;
    userManualButton.setBounds (width - edge - side, edge, side, side);
    auto* leftmost = &userManualButton;

    if (QoPluginAudioProcessor::isStandalone())
    {
        audioSettingsButton.setBounds (userManualButton.getX() - edge - side, edge, side, side);
        leftmost = &audioSettingsButton;
    }

    dynamicControlButton.setBounds (leftmost->getX() - edge - side, edge, side, side);

    const auto rowBottom = edge + side;
    const auto stageX = dynamicControlButton.getX();
    stageModeButton.setBounds (stageX, (int) ((float) (height - rowBottom) * 0.2f + (float) rowBottom),
                               width - edge - stageX, (int) ((float) (height - rowBottom) * 0.6f));

    // Below the browser, as wide as its row of buttons.
    const auto noticeY = boxY + side;
    presetNotice.setBounds (saveAsButton.getX(), noticeY, searchButton.getRight() - saveAsButton.getX(), height - noticeY);
    presetNotice.setBorderSize ({ 1, 0, 1, 0 });
    presetNotice.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, (float) side * 0.55f), juce::Font::plain));

    confirmDialog.setBounds (0, 0, width, height);
    saveAsDialog.setBounds (0, 0, width, height);
    replaceDialog.setBounds (0, 0, width, height);
}

//==============================================================================
void TopBarComponent::showSaveAsOverlay()
{
    saveAsDialog.nameEditor.clear();
    saveAsDialog.setVisible (true);
}

void TopBarComponent::saveActivePresetClicked()
{
    // A save that could not write the file leaves the marker: the settings still differ
    // from the preset on the disk.
    const auto saved = audioProcessor.saveActivePreset();
    if (saved)
        presetBox.setSelectedId (findPresetItemId(), juce::dontSendNotification);

    showSaveResult (saved);
    showPresetProblem();
}

void TopBarComponent::showSaveResult (bool saved)
{
    setButtonColour (saveButton, saved ? AccentGreen : AccentOrange);
    // A later save shows its own outcome for the whole time again.
    saveResultTimer.startTimer (saveResultMilliseconds);
}

void TopBarComponent::SaveResultTimer::timerCallback()
{
    stopTimer();
    setButtonColour (topBar.saveButton, TextColour);
}

void TopBarComponent::setButtonColour (juce::TextButton& button, juce::Colour colour)
{
    button.setColour (juce::TextButton::textColourOnId, colour.darker (0.05f));
    button.setColour (juce::TextButton::textColourOffId, colour);
}

void TopBarComponent::askDeletePreset()
{
    const auto id = presetBox.getSelectedId();
    if (id < 2)
        return;

    // Only the preset the browser shows may be offered, and only while it is the one that
    // plays (a choice that did not load leaves the browser on that one).
    const auto k = id - 2;
    const auto shown = k < factoryCount ? factoryFiles[k] : userFiles[k - factoryCount];
    if (shown != audioProcessor.activePresetFile)
        return;

    confirmDialog.setPresetToDelete (audioProcessor.activePresetFile);
}

void TopBarComponent::deletePresetConfirmed()
{
    // The file the dialog named, not the active preset: a remote action (MIDI, OSC, a host
    // program, a stage-mode slot) may have made another preset active while it was open.
    // Only a factory or user preset is ever deleted.
    const auto file = confirmDialog.presetFile;
    const bool wasActive = file == audioProcessor.activePresetFile;

    if (file.existsAsFile() && (file.getParentDirectory() == factoryFolder || file.getParentDirectory() == userFolder))
        file.deleteFile();

    rebuildPresetList();
    presetBox.setSelectedId (wasActive ? 0 : findPresetItemId(), juce::dontSendNotification);
    lastSelectedId = 1;
}

bool TopBarComponent::saveAsConfirmed()
{
    // Without a data folder there is no User folder to write to: the name is not at fault.
    if (userFolder == juce::File())
    {
        saveAsDialog.showNotSaved (notWrittenText);
        return false;
    }

    // The typed name becomes one file directly inside the User folder, or nothing at all.
    const auto name = saveAsDialog.nameEditor.getText();
    const auto file = PresetFileName::childFile (userFolder, name, PresetFileName::presetExtension);
    if (file == juce::File())
    {
        saveAsDialog.showNotSaved (PresetFileName::isTooLong (name, PresetFileName::presetExtension) ? tooLongNameText
                                                                                                    : unusableNameText);
        return false;
    }

    // Another preset of that name is only replaced once the user says so.
    if (Disk::isRegularFile (file))
    {
        replaceDialog.setPresetToReplace (file);
        return false;
    }

    return saveAsTo (file);
}

void TopBarComponent::replacePresetConfirmed()
{
    // Exactly the file the question named, whatever the field holds by now.
    if (saveAsTo (replaceDialog.presetFile))
        saveAsDialog.setVisible (false);
}

bool TopBarComponent::saveAsTo (const juce::File& file)
{
    // A failed save leaves the browser alone: rebuilt, it would drop the marker on unsaved
    // settings, and its pending change would load the active preset over them.
    if (! audioProcessor.savePresetTo (file))
    {
        saveAsDialog.showNotSaved (notWrittenText);
        return false;
    }

    audioProcessor.setActivePreset (file, false, false);
    rebuildPresetList();
    presetBox.setSelectedId (findPresetItemId(), juce::dontSendNotification);
    showPresetProblem();
    return true;
}

void TopBarComponent::openSearchChooser()
{
    const auto startFolder = lastSearchFolder.getFullPathName().isNotEmpty() && lastSearchFolder.exists()
                                 ? lastSearchFolder
                                 : userFolder;

    // Owned by the top bar, so it never calls back into a top bar that is gone.
    constexpr auto severalFiles = juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectMultipleItems;
    searchChooser = std::make_unique<FileBrowserDialog> ("Search Preset ...", startFolder, "xml", severalFiles,
                                                         [this] (const auto& chosen) { importPresetFiles (chosen); });
    searchChooser->launch (this);
}

void TopBarComponent::importPresetFiles (const juce::Array<juce::File>& results)
{
    lastSearchFolder = results.isEmpty() ? juce::File() : results.getFirst().getParentDirectory();
    const auto textBefore = presetBox.getText();
    bool loadedAny = false;

    // Names already taken, letter case ignored: the user presets on the disk now (a file
    // saved since the last rebuild, by another instance or program, is never replaced) and
    // each copy made by this import, so two chosen files of one name never land on the
    // same copy.
    juce::StringArray names;
    for (const auto& file : presetFilesIn (userFolder))
        names.add (file.getFileNameWithoutExtension());

    for (const auto& file : results)
    {
        if (! Disk::isRegularFile (file) || ! PresetFileName::hasPresetExtension (file))
            continue;

        if (StateDocument::isInside (file, factoryFolder) || StateDocument::isInside (file, userFolder))
        {
            if (audioProcessor.setActivePreset (file, true, true))
            {
                presetBox.setSelectedId (findPresetItemId(), juce::dontSendNotification);
                loadedAny = true;
            }
            continue;
        }

        // A name that would make too long a file name with its extension, or with a number
        // added, loses its end instead.
        const auto extension = file.getFileExtension();
        auto base = PresetFileName::startWithinBytes (PresetFileName::sanitised (file.getFileNameWithoutExtension()),
                                                      PresetFileName::maximumNameBytes (extension));
        if (base.isEmpty())
            continue;

        const auto isTaken = [&] (const juce::String& candidate)
        { return names.contains (candidate, true) || userFolder.getChildFile (candidate + extension).exists(); };

        for (int counter = 1; isTaken (base); ++counter)
        {
            const auto suffix = "_" + juce::String (counter);
            base = PresetFileName::startWithinBytes (base, PresetFileName::maximumNameBytes (suffix + extension)) + suffix;
        }

        const auto target = PresetFileName::childFile (userFolder, base, extension);
        if (target == juce::File())
            continue;

        names.add (base);

        // Copied beside the target and renamed over it, so a failed copy never costs the
        // preset that may be there. Only a regular file is read (a named pipe would block
        // the program), and only one small enough to be loaded at all.
        const auto copied = Disk::copy (file, target, StateDocument::maximumFileBytes).wasOk();

        if (copied && results.size() == 1)
            loadedAny = audioProcessor.setActivePreset (target, true, true).wasOk();
    }

    rebuildPresetList();
    presetBox.setSelectedId (findPresetItemId(), juce::dontSendNotification);
    showPresetProblem();

    // When nothing was loaded (a cancelled search, several files copied) a marked box stays
    // marked: the rebuild's pending change then finds no item, instead of reloading the
    // active preset over settings the user has not saved.
    if (! loadedAny && textBefore.startsWith (modifiedMarker))
        presetBox.setText (textBefore, juce::dontSendNotification);
}

void TopBarComponent::openUserManual()
{
    if (! userGuideUrl.isEmpty())
        launchUrl (userGuideUrl);
}
