#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/QoLookAndFeel.h"
#include "editor/TunerSphereComponent.h"

#include <array>
#include <memory>

class QoPluginAudioProcessor;

/** The tuner page: title, mute switch, reference pitch with lower/higher buttons, a cents
    scale from −50 to +50 with the note display moving along it, and the signed deviation
    in cents. While shown it polls the processor's detected pitch every 41 ms and names the
    nearest note relative to the reference pitch. Message thread only. */
class TunerComponent final : public juce::Component,
                             public juce::Timer,
                             public juce::Button::Listener
{
public:
    explicit TunerComponent (QoPluginAudioProcessor& processor);
    ~TunerComponent() override;

    /** Reads the detected pitch and shows its note and deviation; below 20 Hz (no pitch)
        the display is empty. */
    void updateTunerDisplay();

    /** Shows the current reference pitch as a whole number of Hz. */
    void updateReferenceLabel();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Polls only while shown. */
    void visibilityChanged() override;

    /** Interval of the pitch polling in milliseconds. */
    static constexpr int pollIntervalMs = 41;

    /** Frequencies below this (Hz) show no note: the detector reports 1 Hz when it finds
        no pitch and 0 Hz before its first frame. */
    static constexpr double lowestPitch = 20.0;

    QoPluginAudioProcessor& processor;
    QoLookAndFeel lookAndFeel;
    juce::Colour accentColour;

    juce::Label titleLabel, centsLabel, minusLabel, plusLabel, referenceLabel;

    juce::ToggleButton muteButton;
    juce::TextButton lowerButton, higherButton;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::unique_ptr<ButtonAttachment> muteAttachment;

    /** Carries the reference pitch; never laid out, so never seen. */
    juce::Slider pitchSlider;
    std::unique_ptr<SliderAttachment> pitchAttachment;

    TunerSphereComponent sphere;
    juce::Rectangle<int> scaleBar;
    juce::Rectangle<float> centreDisc;

    /** Note names by semitones above the reference A. */
    const std::array<juce::String, 12> noteNames { "A", "A", "B", "C", "C", "D", "D", "E", "F", "F", "G", "G" };
    const std::array<bool, 12> noteIsSharp { false, true, false, false, true, false, true, false, false, true, false, true };

    /** Polls the detected pitch. */
    void timerCallback() override;

    /** Lower/higher step the reference pitch by 1 Hz; every click repaints the panel. */
    void buttonClicked (juce::Button* button) override;

private:
    const std::atomic<float>* tunerPitchValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerComponent)
};
