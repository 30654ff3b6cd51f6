#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/QoLookAndFeel.h"

#include <array>
#include <memory>

class QoPluginAudioProcessor;

/** The overlay that sets up the dynamic control: master switch, BALANCE (crossover and
    weighting of the detector), SMOOTH (its windows) and a scrollable list of the ten
    targets, each with an enable switch, its name and sliders for the rhythm and the lead
    value. Every control is bound to its parameter; colours follow the processor's state
    on each repaint. Message thread only. */
class DynControlComponent final : public juce::Component
{
public:
    explicit DynControlComponent (QoPluginAudioProcessor& processor);
    ~DynControlComponent() override;

    /** Panel background; greys the headers and side sliders while the dynamic control is
        off and dims the rows of disabled targets. */
    void paint (juce::Graphics& g) override;

    /** Lays every child out in proportion to the panel's size. */
    void resized() override;

    static constexpr int numTargets = 10;

    /** True for the rows whose values are volumes in dB (−12 … 12) rather than 0 … 1. */
    static bool isVolumeRow (int row) noexcept { return row == 1 || row == 3; }

    QoPluginAudioProcessor& processor;
    QoLookAndFeel lookAndFeel;
    float cornerSize = 10.0f;

    juce::Label balanceLabel, rhythmHeader, leadHeader, smoothLabel, paramHeader;
    juce::TextButton closeButton;
    juce::Viewport viewport;
    juce::Component rowsContent;

    std::array<juce::Label, numTargets> targetLabels;
    std::array<juce::Slider, numTargets> rhythmSliders;
    std::array<juce::Slider, numTargets> leadSliders;
    std::array<juce::ToggleButton, numTargets> targetToggles;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::array<std::unique_ptr<SliderAttachment>, numTargets> rhythmAttachments;
    std::array<std::unique_ptr<SliderAttachment>, numTargets> leadAttachments;
    std::array<std::unique_ptr<ButtonAttachment>, numTargets> toggleAttachments;

    juce::ToggleButton masterToggle;
    std::unique_ptr<ButtonAttachment> masterAttachment;

    juce::Slider balanceSlider, smoothSlider;
    std::unique_ptr<SliderAttachment> balanceAttachment, smoothAttachment;

private:
    const std::atomic<float>* isDynControlOnValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynControlComponent)
};
