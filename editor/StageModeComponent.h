#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../processor/QoPluginAudioProcessor.h"
#include "NameLabel.h"
#include "QoLookAndFeel.h"
#include "StageModeSettingsComponent.h"

/** The stage-mode overlay for playing live: the current scene's name with previous and
    next scene buttons, and six slot tiles, each with an editable name, a toggle that makes
    it the current slot (loading its preset) and a box that assigns it a preset. A settings
    button opens the remote-control table, a close button hides the overlay.

    Everything shown comes from the processor's stage-mode document for the current scene;
    edits go back through the processor, which rewrites the stage-mode file; while that
    file cannot be written, a line under the tiles says so, and otherwise why the preset
    of a slot chosen did not load (the slot that plays stays lit). The panel
    listens to the processor for its whole life, so it follows scene and slot changes from
    MIDI, OSC and host programs even while hidden. Message thread. */
class StageModeComponent final : public juce::Component,
                                 public juce::Button::Listener,
                                 public juce::ComboBox::Listener,
                                 public QoPluginAudioProcessor::StageModeListener
{
public:
    static constexpr int numSlots = 6;

    /** The most characters a scene name and a slot name take when typed: as many as the
        title and a tile show whole, in a font still readable at the smallest editor size. */
    static constexpr int maximumSceneNameLength = 24;
    static constexpr int maximumSlotNameLength = 16;

    explicit StageModeComponent (QoPluginAudioProcessor& processorToUse);
    ~StageModeComponent() override;

    /** Shows the current scene's names and slot presets, which slot is current, and
        whether edits wait to be written. */
    void stageModeChanged() override;

    /** Scene name and slot names from the document, without notification. */
    void refreshSceneTexts();

    /** Selects each slot's stored preset in its box, without notification. */
    void refreshSlotPresets();

    /** The box item id of a preset name: 1 for "Default", then the factory presets from 2,
        then the user presets; 0 when no listed preset has that name (exact comparison). */
    int findSlotPresetItemId (const juce::String& presetName) const;

    /** Lists the factory and user presets again and refills every slot's box with
        "Default" and the sub-menus "Factory" and "User". */
    void rebuildSlotPresetMenus();

    /** A slot toggle: on makes its slot current (loading its preset), off clears the slot. */
    void buttonClicked (juce::Button*) override;

    /** A slot box: stores the chosen preset's name in the slot; loads nothing. */
    void comboBoxChanged (juce::ComboBox*) override;

    /** Scene buttons: move to the previous / next scene (wrapping) with no slot current,
        loading nothing. */
    void previousSceneClicked();
    void nextSceneClicked();

    /** Label edits: stored and shown in upper case. */
    void sceneNameEdited();
    void slotNameEdited (int slot);

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    /** Children, for the editor and tests. */
    StageModeSettingsComponent& getSettingsPanel() noexcept { return settingsPanel; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getSettingsButton() noexcept { return settingsButton; }
    juce::TextButton& getPreviousSceneButton() noexcept { return previousSceneButton; }
    juce::TextButton& getNextSceneButton() noexcept { return nextSceneButton; }
    NameLabel& getSceneLabel() noexcept { return sceneLabel; }
    NameLabel& getSlotLabel (int slot) { return slotLabels.at ((size_t) slot); }
    juce::ToggleButton& getSlotToggle (int slot) { return slotToggles.at ((size_t) slot); }
    juce::ComboBox& getSlotPresetBox (int slot) { return slotPresetBoxes.at ((size_t) slot); }
    juce::Rectangle<float> getSlotBounds (int slot) const { return slotBounds.at ((size_t) slot); }
    int getFactoryCount() const noexcept { return factoryCount; }
    int getUserCount() const noexcept { return userCount; }
    juce::Label& getUnsavedNotice() noexcept { return unsavedNotice; }

    /** What the line under the tiles says while edits cannot be written. */
    static constexpr const char* unsavedText = "Changes not saved: StageMode.json cannot be written. Trying again.";

private:
    static void centreEditorText (juce::Label&);
    static juce::Array<juce::File> findPresetFiles (const juce::File& folder);
    juce::String presetNameForItemId (int itemId) const;

    QoPluginAudioProcessor& processor;
    QoLookAndFeel lookAndFeel;
    StageModeSettingsComponent settingsPanel;
    float panelCornerSize = 10.0f;

    juce::TextButton closeButton;
    juce::TextButton settingsButton;
    juce::TextButton previousSceneButton;
    juce::TextButton nextSceneButton;
    std::array<juce::TextButton*, 4> buttons { &closeButton, &settingsButton, &previousSceneButton, &nextSceneButton };
    std::array<juce::String, 4> buttonTooltips { "Close", "Settings", "Previous", "Next" };

    NameLabel sceneLabel { maximumSceneNameLength };

    float slotCornerSize = 50.0f;
    std::array<juce::Rectangle<float>, numSlots> slotBounds;
    std::array<juce::Colour, numSlots> slotColours;
    std::array<juce::Rectangle<float>, numSlots> stripBounds;
    std::array<juce::Colour, numSlots> stripColours;
    std::array<NameLabel, numSlots> slotLabels { NameLabel (maximumSlotNameLength), NameLabel (maximumSlotNameLength),
                                                 NameLabel (maximumSlotNameLength), NameLabel (maximumSlotNameLength),
                                                 NameLabel (maximumSlotNameLength), NameLabel (maximumSlotNameLength) };
    std::array<juce::ToggleButton, numSlots> slotToggles;
    std::array<juce::ComboBox, numSlots> slotPresetBoxes;
    std::array<juce::PopupMenu, numSlots> factoryMenus;
    std::array<juce::PopupMenu, numSlots> userMenus;

    juce::Label unsavedNotice;

    juce::Array<juce::File> factoryPresets;
    juce::File factoryFolder;
    int factoryCount = 0;
    juce::Array<juce::File> userPresets;
    juce::File userFolder;
    int userCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageModeComponent)
};
