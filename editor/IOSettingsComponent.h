#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/QoLookAndFeel.h"

class QoPluginAudioProcessor;

/** The overlay that frames the standalone program's audio and MIDI device settings inside
    the editor: the title "AUDIO SETTINGS" across the top, a close button at its left end,
    and one content component (the device selector) below. The frame knows nothing about
    devices: the editor makes a new selector, puts it into `content`, sizes it to
    `contentArea` and shows the frame.

    Added hidden by the editor and shown only in the standalone program. Message thread. */
class IOSettingsComponent final : public juce::Component
{
public:
    explicit IOSettingsComponent (QoPluginAudioProcessor& processor);
    ~IOSettingsComponent() override;

    /** Fills the whole frame with the panel colour, so the editor beneath does not show. */
    void paint (juce::Graphics&) override;

    /** Title row 0.14 of the height; the content takes the rest; the close button is a
        square of half the title row's height, a quarter of it in from the top left. */
    void resized() override;

    /** The close button's action: takes the content out of the frame (it stays owned until
        the next opening replaces it), repaints the editor and hides the frame. */
    void closeIoSettings();

    /** The processor; the editor takes its headphone correction from here for the content. */
    QoPluginAudioProcessor& audioProcessor;
    QoLookAndFeel lookAndFeel;
    /** The device selector; empty until the frame is first shown. */
    std::unique_ptr<juce::Component> content;
    /** The area below the title row, in the frame's coordinates. */
    juce::Rectangle<float> contentArea;
    juce::Label titleLabel { "AUDIO SETTINGS", "AUDIO SETTINGS" };
    juce::TextButton closeButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOSettingsComponent)
};
