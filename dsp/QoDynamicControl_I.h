#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The rhythm/lead detector moving up to ten level targets.
    Placeholder: passes audio through unchanged until the stage is built. */
class QoDynamicControl_I final
{
public:
    /** Recomputes for a new rate. Audio stopped. */
    void prepare (double sampleRate);
    /** Hands over the parameter tree through which the targets are moved. */
    void setParameterTree (juce::AudioProcessorValueTreeState& parameters);
    /** Analyses the input before the low cut and the input gain. Audio thread. */
    void analyse (const float* samples, float inputGain, int numSamples) noexcept;
    /** Clears the detector's running state. */
    void resetDetector() noexcept;
    /** The dynamic control's master switch. */
    bool isEnabled() const noexcept { return RawParameter::isOn (isDynControlOnValue); }

    std::atomic<float>* isDynControlOnValue = nullptr;
};

/** Binds the dynamic control to its parameters. Message thread. */
void attachDynamicControlParameters (QoDynamicControl_I& dynamicControl, juce::AudioProcessorValueTreeState& parameters);
