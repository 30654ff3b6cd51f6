#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/QoLookAndFeel.h"

class HeadphoneCorrection;
class QoAudioDeviceSelectorComponent;

/** The part of the standalone device page that belongs to one device type: output and
    input device, input and output channels, sample rate (44100, 48000 or 96000 Hz), buffer
    size (powers of two from 32 to 1024), the device's control panel and a reset, and the
    headphone-correction choice. Every control works directly on the device manager; the
    headphone choice selects a profile of the processor's HeadphoneCorrection.

    The selector makes one panel for the current type and lays it over its whole area; the
    panel rebuilds its controls on every change message of the device manager.
    Message thread. */
class QoAudioDeviceSettingsPanel final : public juce::Component,
                                         private juce::ChangeListener
{
public:
    /** The device manager and the channel limits the panel works with. */
    struct AudioDeviceSetupDetails
    {
        juce::AudioDeviceManager* manager;
        int minNumInputChannels, maxNumInputChannels;
        int minNumOutputChannels, maxNumOutputChannels;
        bool useStereoPairs;
    };

    /** The proportional grid that the panel and the selector share: two columns of 0.45 of
        the width with the remaining tenth split into three gaps, rows of 0.07 of the
        height. Every value is truncated toward zero. */
    struct Grid
    {
        int columnWidth, gap, rowHeight, verticalGap, halfColumn;
        juce::Font labelFont;

        static Grid forSize (int width, int height);
    };

    /** The input or output channels of the current device, each with a tick; the one
        active input moves to the ticked channel, and a ticked output replaces one of the
        two active outputs. */
    class ChannelSelectorListBox final : public juce::ListBox,
                                         private juce::ListBoxModel
    {
    public:
        enum BoxType
        {
            audioInputType,
            audioOutputType
        };

        ChannelSelectorListBox (const AudioDeviceSetupDetails& setup, BoxType type, const juce::String& noItemsMessage);
        ~ChannelSelectorListBox() override;

        /** Re-reads the current device's channel names. */
        void refresh();

        /** Whether the row's channel is active in the device manager's current setup. */
        bool isChannelEnabled (int row) const;

        /** Switches the row's channel within the channel limits and applies the setup. */
        void flipEnablement (int row);

        /** Sets bit index of channels, keeping between minimum and maximum bits set: a set
            bit is cleared only while more than minimum are set; when maximum are set
            already, the lowest set bit makes room if index lies above it, else the highest. */
        static void flipChannelEnableBit (juce::BigInteger& channels, int index, int minimum, int maximum);

        void paint (juce::Graphics&) override;
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void returnKeyPressed (int row) override;

        QoLookAndFeel lookAndFeel;
        const AudioDeviceSetupDetails setup;
        const BoxType type;
        const juce::String noItemsMessage;
        juce::StringArray items;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSelectorListBox)
    };

    /** hideAdvancedOptionsWithButton is accepted for the framework's signature and not
        acted upon: every control is always shown. */
    QoAudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const AudioDeviceSetupDetails& setupDetails,
                                bool hideAdvancedOptionsWithButton, QoAudioDeviceSelectorComponent& parent);
    ~QoAudioDeviceSettingsPanel() override;

    /** Brings the device combos, channel lists, rate and buffer combos and buttons up to
        date with the device manager, then lays them out. */
    void updateAllControls();

    /** Applies the combos to the device manager; each device combo passes its own flag. A
        setup the device manager refuses shows its error text in a warning box. */
    void updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate, bool updateBufferSize);

    /** Fills a combo with the type's input or output device names (ids 1, 2, …) and
        "<< NONE >>" (id −1), which it selects. */
    void addNamesToDeviceBox (juce::ComboBox& combo, bool isInputs);
    void updateOutputsComboBox();
    void updateInputsComboBox();
    void updateSampleRateComboBox (juce::AudioIODevice* device);
    void updateBufferSizeComboBox (juce::AudioIODevice* device);
    void updateControlPanelButton();
    void updateResetButton();
    /** Opens the current device's own control panel; false without a device. */
    bool showDeviceControlPanel();
    /** Closes the audio device and opens the last one again. */
    void resetDevice();

    /** The headphone table's brands, each once in order of first appearance, and for each
        brand its models in table order. */
    static void buildHeadphoneMenu (const HeadphoneCorrection& correction, juce::StringArray& brandNames,
                                    juce::Array<juce::StringArray>& modelNames);

    /** The headphone combo's change: selects the profile whose model text was chosen. */
    void onHeadphoneCorrectionChanged();

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // Drawing and sizing shared with the selector.

    /** Sets a label's font only when it differs, so an unchanged layout repaints nothing. */
    static void setFontIfDifferent (juce::Label& label, const juce::Font& font);
    /** Row height of a device list in a frame: a 5.6th of the frame's height, at least 24. */
    static int listRowHeight (juce::Rectangle<float> frame);
    /** Fills a list's dark, rounded frame (corner 0.035 of the owner's height). */
    static void fillListFrame (juce::Graphics& g, juce::Rectangle<float> frame, int ownerHeight);

    //==============================================================================
    QoLookAndFeel lookAndFeel;
    juce::AudioIODeviceType& type;
    const AudioDeviceSetupDetails setup;
    QoAudioDeviceSelectorComponent& parent;
    std::unique_ptr<juce::ComboBox> outputDeviceDropDown, inputDeviceDropDown, sampleRateDropDown,
        bufferSizeDropDown, headphoneDropDown;
    juce::Label inputLabel { "AUDIO INPUT", "AUDIO INPUT" };
    juce::Label outputLabel { "AUDIO OUTPUT", "AUDIO OUTPUT" };
    juce::Label sampleRateLabel { "SAMPLE RATE", "SAMPLE RATE" };
    juce::Label bufferSizeLabel { "BUFFER SIZE", "BUFFER SIZE" };
    juce::Label deviceLabel { "AUDIO DEVICE", "AUDIO DEVICE" };
    juce::Label headphonesLabel { "HEADPHONES", "HEADPHONES" };
    juce::Label correctionLabel { "CORRECTION", "CORRECTION" };
    juce::Label* labels[7] { &inputLabel, &outputLabel, &sampleRateLabel, &bufferSizeLabel,
                             &deviceLabel, &headphonesLabel, &correctionLabel };
    std::unique_ptr<juce::TextButton> showUIButton, resetDeviceButton;
    juce::Rectangle<float> inputFrame, outputFrame;
    std::unique_ptr<ChannelSelectorListBox> inputChanList, outputChanList;
    /** The last error box shown; a newer box or the panel's end closes it. */
    std::unique_ptr<juce::AlertWindow> errorMessageBox;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void styleComboBox (juce::ComboBox& combo);
    void styleButton (juce::TextButton& button);
    void selectCurrentDevice (juce::ComboBox* combo, bool isInput);
    void showError (const juce::String& error);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QoAudioDeviceSettingsPanel)
};
