#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The overdrive pedal before the amplifier.
    Placeholder: passes audio through unchanged until the stage is built. */
class QoOverdrive_I final
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);
    void prepare (double sampleRate);
    void process (float* samples, int numSamples) noexcept;
    void reset() noexcept;
    bool isEnabled() const noexcept { return RawParameter::isOn (isOverdriveOnValue); }

    std::atomic<float>* isOverdriveOnValue = nullptr;
};
