#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The plate reverb with its spill-over tail.
    Placeholder: passes audio through unchanged until the stage is built. */
class QoReverb_I final
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);
    void prepare (double sampleRate);
    /** Processes both channels; withInput false plays the tail only. */
    void process (float* left, float* right, int numSamples, bool withInput) noexcept;
    void reset() noexcept;
    bool isEnabled() const noexcept { return RawParameter::isOn (isReverbOnValue); }
    bool isTailActive() const noexcept { return false; }

    std::atomic<float>* isReverbOnValue = nullptr;
};
