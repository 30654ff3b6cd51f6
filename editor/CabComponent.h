#pragma once

#include "CardComponent.h"
#include "../processor/QoPluginAudioProcessor.h"
#include "FileBrowserDialog.h"
#include "PopupLookAndFeel.h"

#include <array>
#include <memory>

/** The cabinet card of the Home page: a cabinet glyph, the list of the impulse responses
    in the IR folder (its WAV files and those of its direct sub-folders, each sub-folder
    as a sub-menu), Previous and Next buttons that step through the list, and a Manage IRs
    menu to import files or folders into the IR folder and to delete the selected IR or
    its sub-folder.

    The card selects through the processor's CabIrSelection and follows it through
    CabIrSelection::setOnChange while it exists, so a preset or state load moves the list.
    In place of the glyph it says, in orange, when the chosen IR could not be read (the
    default plays; choosing it again tries again) and when an import could not copy
    everything. Nothing outside the IR folder is ever written or deleted. Message thread. */
class CabComponent final : public CardComponent,
                           public juce::ComboBox::Listener
{
public:
    explicit CabComponent (QoPluginAudioProcessor& processor);
    ~CabComponent() override;

    /** The base's paint, then the colours of the list and buttons and the cabinet glyph,
        bright while isCabOn is on and dim while it is off. */
    void paint (juce::Graphics& g) override;
    /** The base's layout, then the Manage IRs button, the glyph with Previous and Next on
        either side, and the list at the bottom. */
    void resized() override;

    /** The list's choice: hands the file behind the selected item (an empty path when
        none) to the IR selection. */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Selects the item step (-1 or +1) away from the selected one, wrapping around, with
        an asynchronous change notification. */
    void stepIr (int step);
    /** Item id of the IR in use, or 0 when it is not in the list. */
    int selectCurrentIr() const;
    /** Lists the IR folder again: irFiles and the items of irComboBox. */
    void rebuildIrList();
    /** Opens the Manage IRs menu at the mouse, asynchronously. */
    void showManageIrsMenu();
    /** Runs the Manage IRs menu's result: 0 dismissed, 1 import, 2 delete the IR, any
        other value delete its folder. */
    void manageMenuItemChosen (int result);
    /** Deletes the selected IR file (folder false) or the sub-folder that holds it (folder
        true), then selects the default IR. The default IR, the IR folder itself and
        anything outside the IR folder are never deleted. */
    void deleteIrOrFolder (bool folder);
    /** Opens the "Import IRs ..." browser, in which one WAV file or one folder may be
        chosen; its choice goes to importIrs. */
    void chooseIrsToImport();
    /** Imports the browser's choice (see importIr); nothing when it was cancelled. */
    void importIrs (const juce::Array<juce::File>& chosen);
    /** Copies a WAV file, or a folder with everything in it, into the IR folder under a
        name no entry there has yet; then lists the folder again. The IR in use stays
        selected. Items inside the IR folder, folders that hold it, and files that are not
        WAV files are refused. A copy that fails shows notImportedText. */
    void importIr (const juce::File& item);

    /** What the card shows while the chosen IR could not be read. */
    static constexpr const char* unreadText = "Could not read this IR: the default plays.";
    /** What the card shows when an import could not copy every file. */
    static constexpr const char* notImportedText = "Not imported: a file could not be copied.";

    juce::File irRoot;
    /** The file behind each item: item id k shows entry k - 1. */
    juce::Array<juce::File> irFiles;
    juce::ComboBox irComboBox;
    std::unique_ptr<FileBrowserDialog> importChooser;
    /** Where the previous import was found; empty until the first import. */
    juce::String lastImportFolder;
    juce::TextButton manageButton, previousButton, nextButton;
    const std::array<juce::TextButton*, 3> buttons { &manageButton, &previousButton, &nextButton };
    const std::array<juce::String, 3> buttonTooltips { "Manage IRs", "Previous", "Next" };
    juce::Font glyphFont;
    juce::Rectangle<int> glyphBounds;
    const juce::String cabGlyph;
    PopupLookAndFeel popupLookAndFeel;
    juce::PopupMenu manageMenu;
    /** In the glyph's place, while there is something to say; hidden otherwise. */
    juce::Label notice;

private:
    /** True when file lies inside the IR folder (at any depth, its folders resolved
        through links), so that deleting it cannot touch anything outside. */
    bool isInsideIrRoot (const juce::File& file) const;
    /** Selects the item of the IR in use without a change notification; when it is not in
        the list, or could not be read, the empty box shows its name (so choosing its item
        reads it again), and the notice says when it could not be read. */
    void showCurrentIr();
    void showNotice (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabComponent)
};
