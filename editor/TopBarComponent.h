#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ConfirmComponent.h"
#include "DetachedLauncher.h"
#include "FileBrowserDialog.h"
#include "QoLookAndFeel.h"
#include "SaveAsComponent.h"
#include "processor/QoPluginAudioProcessor.h"

/** The strip across the top of the editor: the product name, the preset browser with its
    buttons (save as, save, previous, next, delete, search) and, on the right, the buttons of
    the user manual, the dynamic-control panel, the stage mode and (standalone only) the audio
    settings. It marks the browser's text with "*" while the settings differ from the active
    preset, owns the delete, save-as and replace dialogs, and copies imported preset files
    into the User folder. Below the browser, in orange, it says why the last preset chosen
    (here, by a stage-mode slot or a host program) did not load, or why Save was refused.
    The processor reads and writes every preset; the top bar only decides which file and
    when. Message thread. */
class TopBarComponent final : public juce::Component,
                              public juce::ComboBox::Listener,
                              public QoPluginAudioProcessor::StageModeListener,
                              public juce::Timer
{
public:
    explicit TopBarComponent (QoPluginAudioProcessor& processor);
    ~TopBarComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Loads the preset of the chosen item. When it does not load (gone, unreadable,
        damaged) the browser shows the active preset again, with its marker, and the reason
        below. */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Shows the active preset's item after a stage-mode slot loaded it, or why it did not. */
    void stageModeChanged() override;

    /** Adds or removes the modified marker; every 1000 ms. */
    void timerCallback() override;

    /** Reads the Factory and User folders again and refills the browser ("Default", then the
        sub-menus "Factory" and "User"). Leaves an asynchronous change pending when an item or
        a text was shown. */
    void rebuildPresetList();

    /** The item id of the active preset file (paths compared exactly), 0 when it is not listed. */
    int findPresetItemId() const;

    /** Selects the item delta (−1 or +1) away from the current one, wrapping around, and lets
        the change notification load it. */
    void stepPreset (int delta);

    /** Opens the "Search Preset ..." browser, in which several preset files may be
        chosen; its choice goes to importPresetFiles. */
    void openSearchChooser();

    /** Preset files chosen by the search: ones inside the Factory or User folder are loaded;
        others with a ".xml" extension (any letter case) are copied into the User folder under
        a name that nothing in it has yet, letter case ignored, as the disk holds it now, and
        loaded when only one file was chosen. Files that do not exist or are not ".xml" are
        skipped. */
    void importPresetFiles (const juce::Array<juce::File>& results);

    void showSaveAsOverlay();

    /** Saves the settings over the active preset. The Save button then shows the outcome
        for saveResultMilliseconds: its glyph green once the file is written, orange when
        it could not be (the marker then stays). */
    void saveActivePresetClicked();
    static constexpr int saveResultMilliseconds = 1500;

    void askDeletePreset();

    /** Opens userGuideUrl through launchUrl, when there is a guide. */
    void openUserManual();

    /** Deletes the file the confirmation dialog names, only while it lies directly inside
        the Factory or User folder. The browser then shows nothing when that file was the
        active preset, else the active preset. The confirmation dialog's action. */
    void deletePresetConfirmed();

    /** Saves the current settings as a User preset named by the save-as dialog, made safe as
        a file name, makes it active and shows it in the browser; returns true then. A name
        that cannot be a file's or is too long for one, or a file that could not be written
        (a full disk, a read-only folder, a folder in its place), changes nothing else: the
        dialog shows why and stays open, and false is returned. When a preset of that name
        exists, the replace dialog asks first and false is returned: REPLACE saves over
        exactly that file (replacePresetConfirmed), BACK returns to the name. The save-as
        dialog's action. */
    bool saveAsConfirmed();

    /** Saves over the file the replace dialog names, as saveAsConfirmed saves a new one,
        and closes the save-as dialog once it is written. The replace dialog's action. */
    void replacePresetConfirmed();

    /** What the save-as dialog shows when its name cannot be a preset file's name. */
    static constexpr const char* unusableNameText = "Not saved: this name cannot be a file name.";
    /** What the save-as dialog shows when its name is too long for a file name. */
    static constexpr const char* tooLongNameText = "Not saved: this name is too long for a file name.";
    /** What the save-as dialog shows when the preset file could not be written. */
    static constexpr const char* notWrittenText = "Not saved: the preset could not be written.";

    /** The editor's actions; each does nothing until the editor installs it. */
    std::function<void()> onDynamicControlClicked = [] {};
    std::function<void()> onStageModeClicked = [] {};
    std::function<void()> onAudioSettingsClicked = [] {};

    QoPluginAudioProcessor& audioProcessor;

    juce::Label productLabel;
    juce::Font productFont;
    QoLookAndFeel lookAndFeel;
    const juce::String modifiedMarker { "*" };
    int lastSelectedId = 1;

    juce::ComboBox presetBox;
    juce::PopupMenu factoryMenu, userMenu;
    juce::Array<juce::File> factoryFiles;
    juce::File factoryFolder;
    int factoryCount = 0;
    juce::Array<juce::File> userFiles;
    juce::File userFolder;
    int userCount = 0;

    std::unique_ptr<FileBrowserDialog> searchChooser;
    juce::File lastSearchFolder;

    juce::TextButton saveAsButton, saveButton, previousButton, nextButton, deleteButton, searchButton,
        exportButton, userManualButton, dynamicControlButton, stageModeButton;
    std::array<juce::TextButton*, 10> iconButtons { &saveAsButton, &saveButton, &previousButton, &nextButton,
                                                    &deleteButton, &searchButton, &exportButton, &userManualButton,
                                                    &dynamicControlButton, &stageModeButton };
    const juce::StringArray buttonTooltips { "Save as", "Save", "Previous", "Next", "Delete", "Search",
                                             "Export", "User Manual", "Dynamic Control", "" };
    juce::TextButton audioSettingsButton;

    ConfirmComponent confirmDialog;
    SaveAsComponent saveAsDialog;
    ConfirmComponent replaceDialog;

    /** Why the last preset chosen did not load, or Save was refused (see
        QoPluginAudioProcessor::getPresetProblem); hidden while there is nothing to say. */
    juce::Label presetNotice;

    /** The user guide shipped with the program or plug-in (see UserGuide), as a file URL;
        empty when none was found, and then the button does nothing. */
    juce::URL userGuideUrl;

    /** Opens an address in the user's browser or viewer, leaving no process behind to reap;
        tests put their own in its place. */
    std::function<bool (const juce::URL&)> launchUrl = [] (const juce::URL& url) { return DetachedLauncher::openInBrowser (url); };

private:
    void setUpIconButton (juce::TextButton& button, const juce::String& tooltip);
    void showSaveResult (bool saved);
    /** Shows the processor's preset problem below the browser, or hides the line. */
    void showPresetProblem();
    /** Writes the settings to file and makes it the active preset (see saveAsConfirmed). */
    bool saveAsTo (const juce::File& file);
    /** The glyph's colour, and the same darker by 0.05 while pressed. */
    static void setButtonColour (juce::TextButton& button, juce::Colour colour);

    /** Ends what the Save button shows. */
    struct SaveResultTimer final : public juce::Timer
    {
        explicit SaveResultTimer (TopBarComponent& owner) : topBar (owner) {}
        void timerCallback() override;
        TopBarComponent& topBar;
    };
    SaveResultTimer saveResultTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBarComponent)
};
