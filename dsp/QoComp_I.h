#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The one-knob compressor.
    Placeholder: passes audio through unchanged until the stage is built. */
class QoComp_I final
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);
    void prepare (double sampleRate);
    void process (float* samples, int numSamples) noexcept;
    /** Sets the envelope to 0. */
    void resetEnvelope() noexcept;
    bool isEnabled() const noexcept { return RawParameter::isOn (isCompOnValue); }

    std::atomic<float>* isCompOnValue = nullptr;
};
