#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "QoLookAndFeel.h"
#include "../processor/QoPluginAudioProcessor.h"

#include <array>
#include <memory>

/** The amplifier panel: both channels' gain and volume knobs and tone sliders, the
    power switch and the channel switch. Every control is bound to its parameter; the
    panel draws nothing itself but recolours its children on every paint so the playing
    channel is lit in its accent colour, the other one grey, and everything dims while
    the amplifier is off.

    The children are public so the editor and the tests can reach them. Message thread. */
class AmpComponent final : public juce::Component,
                           public juce::Button::Listener
{
public:
    explicit AmpComponent (QoPluginAudioProcessor& processor);
    ~AmpComponent() override;

    /** Recolours the children from the raw values of isAmpOn and ch1orCh2. */
    void paint (juce::Graphics& g) override;
    /** Lays the children out in fixed proportions of the panel's size. */
    void resized() override;
    /** Either switch: repaint at once, so the colours follow the new state. */
    void buttonClicked (juce::Button* button) override;

    /** Number of labels, sliders and knobs. */
    static constexpr int numLabels = 12;
    static constexpr int numSliders = 10;
    static constexpr int numKnobs = 4;

    QoPluginAudioProcessor& processor;
    QoLookAndFeel lookAndFeel;
    juce::Font channelFont;
    const juce::Colour channel2Colour;
    const juce::Colour channel1Colour;

    /** "CH 1", "GAIN", "VOLUME", "TREBLE", "MIDDLE", "BASS", then the same for channel 2. */
    std::array<juce::Label, numLabels> labels;

    juce::ToggleButton powerSwitch;
    juce::ToggleButton channelSwitch;
    /** Text of channelSwitch for channel 1 and for channel 2. */
    const juce::String channel1Glyph;
    const juce::String channel2Glyph;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> channelAttachment;

    /** gain 1, volume 1, gain 2, volume 2, treble 1, middle 1, bass 1, treble 2, middle 2, bass 2. */
    std::array<juce::Slider, numSliders> sliders;
    /** The glyphs drawn in the middle of the four knobs (sliders 0 … 3). */
    std::array<juce::String, numKnobs> knobNames;
    std::array<juce::Slider::SliderStyle, numSliders> sliderStyles;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numSliders> sliderAttachments;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpComponent)
};
