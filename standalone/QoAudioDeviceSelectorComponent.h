#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/QoLookAndFeel.h"

class HeadphoneCorrection;

/** The standalone program's audio and MIDI device page, shown in the editor's
    audio-settings frame. It offers the audio driver (device type), lays the device settings
    panel of the current type (devices, channels, rate, buffer size, headphone correction)
    over its whole area, and lists the MIDI inputs, each switched on or off by its tick.

    It works directly on the plug-in holder's device manager and rebuilds itself on every
    change message of it. Channel limits are fixed: exactly one input and two outputs.
    Compiled into every build, made only by the standalone program. Message thread. */
class QoAudioDeviceSelectorComponent final : public juce::Component,
                                             private juce::ChangeListener
{
public:
    /** The list of MIDI inputs; a tick left of each name switches the input. */
    class QoMidiInputSelectorComponentListBox final : public juce::ListBox,
                                                      private juce::ListBoxModel
    {
    public:
        QoMidiInputSelectorComponentListBox (juce::AudioDeviceManager& manager, const juce::String& noItemsMessage);
        ~QoMidiInputSelectorComponentListBox() override;

        /** Re-reads the MIDI input devices that are present now. */
        void updateDevices();

        /** Switches the input of a row on or off; rows outside the list are ignored. */
        void flipEnablement (int row);

        void paint (juce::Graphics&) override;
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void returnKeyPressed (int row) override;

        juce::AudioDeviceManager& deviceManager;
        QoLookAndFeel lookAndFeel;
        const juce::String noItemsMessage;
        juce::Array<juce::MidiDeviceInfo> items;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QoMidiInputSelectorComponentListBox)
    };

    /** The first eight arguments are those of the framework's device selector (the channel
        limits and flags are fixed here whatever is passed); the headphone correction (not
        owned, may be nullptr) is handed to the settings panel. */
    QoAudioDeviceSelectorComponent (juce::AudioDeviceManager& deviceManager,
                                    int minAudioInputChannels, int maxAudioInputChannels,
                                    int minAudioOutputChannels, int maxAudioOutputChannels,
                                    bool showMidiInputOptions, bool showMidiOutputSelector,
                                    bool showChannelsAsStereoPairs, bool hideAdvancedOptionsWithButton,
                                    HeadphoneCorrection* headphoneCorrection);
    ~QoAudioDeviceSelectorComponent() override;

    /** Brings the driver combo, the settings panel, the MIDI list and the layout up to date
        with the device manager. */
    void updateAllControls();

    /** The driver combo's change: switches the device manager to the chosen type. */
    void updateDeviceType();

    /** Draws one row's text of the device lists: centred-left, in the list's text colour
        (half as opaque when the item is off), at 0.6 of the rectangle's height. */
    static void drawListRowText (juce::Graphics&, juce::ListBox&, const juce::String& text,
                                 juce::Rectangle<int> area, bool isItemEnabled);

    /** Paints one row of a device list: a tick of 0.75 of the row's height ending at the
        list's row height, ticked when the item is on, then its text. */
    static void paintDeviceListRow (juce::Graphics&, juce::ListBox&, const juce::String& text,
                                    int width, int height, bool isItemEnabled);

    /** Gives a device list its model, no outline, a transparent background and a look and
        feel whose ticks, scroll bar and texts are in the text colour. */
    static void setUpDeviceList (juce::ListBox& list, juce::ListBoxModel& model, juce::LookAndFeel& lookAndFeel);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::AudioDeviceManager& deviceManager;
    HeadphoneCorrection* headphoneCorrection;
    QoLookAndFeel lookAndFeel;
    std::unique_ptr<juce::ComboBox> deviceTypeDropDown;
    juce::Label driverLabel { "AUDIO DRIVER", "AUDIO DRIVER" };
    juce::Label singleTypeLabel { "Core Audio", "Core Audio" };
    juce::Label midiLabel { "MIDI INPUT", "MIDI INPUT" };
    juce::Label* labels[3] { &driverLabel, &singleTypeLabel, &midiLabel };
    std::unique_ptr<juce::Component> audioDeviceSettingsComp;
    juce::String audioDeviceSettingsCompType;
    const int minOutputChannels = 2, maxOutputChannels = 2;
    const int minInputChannels = 1, maxInputChannels = 1;
    const bool showChannelsAsStereoPairs = false;
    const bool hideAdvancedOptionsWithButton = false;
    std::unique_ptr<QoMidiInputSelectorComponentListBox> midiInputsList;
    juce::Rectangle<float> midiFrame;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QoAudioDeviceSelectorComponent)
};
