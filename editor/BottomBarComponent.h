#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/MeterComponent.h"
#include "editor/QoLookAndFeel.h"

#include <array>
#include <memory>

class QoPluginAudioProcessor;

/** The strip along the bottom of the editor: input and output gain knobs with their
    captions, four peak meters, the noise-gate, low-cut and high-cut switches with their
    sliders, the maker name and the version (in its place, while the program runs without
    its data folder, the reason). An invisible button over the maker name saves
    a PNG screenshot of the editor to the Desktop while Ctrl is held.

    Every control is bound to its parameter, so automation, presets and remote actions move
    it too. The bar paints no background of its own. Message thread only. */
class BottomBarComponent final : public juce::Component,
                                 public juce::Timer,
                                 public juce::Button::Listener
{
public:
    explicit BottomBarComponent (QoPluginAudioProcessor& processor);
    ~BottomBarComponent() override;

    /** Recolours the three slider tracks from their switches: grey while a switch is off. */
    void paint (juce::Graphics& g) override;

    /** Lays every child out in proportion to the bar's size. */
    void resized() override;

    /** Remembers whether Ctrl is held, for the screenshot button. */
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

    /** While Ctrl is held: renders the enclosing editor at 2.5 times its size with rounded,
        transparent corners and writes it as "VESKA_screenshot_<ms since 1970>.png" on the
        Desktop. Without Ctrl, outside an editor, with a Desktop path that is not UTF-8, or
        when the file cannot be opened it does nothing and reports nothing. */
    void saveScreenshot();

    /** Interval of the meter timer in milliseconds. */
    static constexpr int meterIntervalMs = 35;

    QoPluginAudioProcessor& processor;
    juce::Font displayFont;
    QoLookAndFeel lookAndFeel;

    juce::Label makerLabel, inputLabel, outputLabel, versionLabel;
    std::array<juce::Label*, 4> labels { &makerLabel, &inputLabel, &outputLabel, &versionLabel };
    /** The processor's dataFolderNotice, in orange on the version's line (in its place),
        shown only while the program runs without its data folder. */
    juce::Label dataFolderNotice;

    juce::ToggleButton gateToggle, lowCutToggle, highCutToggle;
    std::array<juce::ToggleButton*, 3> toggles { &lowCutToggle, &highCutToggle, &gateToggle };
    std::array<juce::String, 3> toggleTooltips { "Low Cut", "High Cut", "Noise Gate" };

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::unique_ptr<ButtonAttachment> gateSwitchAttachment, lowCutSwitchAttachment, highCutSwitchAttachment;

    std::array<MeterComponent, 4> meters;

    juce::Slider gateThresholdSlider, lowCutSlider, highCutSlider, inputGainSlider, outputGainSlider;
    std::array<juce::Slider*, 5> sliders { &gateThresholdSlider, &lowCutSlider, &highCutSlider,
                                           &inputGainSlider, &outputGainSlider };
    std::array<juce::Slider::SliderStyle, 5> sliderStyles { juce::Slider::LinearHorizontal,
                                                             juce::Slider::LinearHorizontal,
                                                             juce::Slider::LinearHorizontal,
                                                             juce::Slider::RotaryVerticalDrag,
                                                             juce::Slider::RotaryVerticalDrag };
    std::unique_ptr<SliderAttachment> gateThresholdAttachment, lowCutFreqAttachment, highCutFreqAttachment,
                                      inputGainAttachment, outputGainAttachment;

    juce::TextButton screenshotButton;
    bool ctrlHeld = false;

    /** Repaints the four meters (not the whole bar). */
    void timerCallback() override;

    /** A switch click repaints the whole bar, so paint recolours the slider tracks. */
    void buttonClicked (juce::Button* button) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomBarComponent)
};
