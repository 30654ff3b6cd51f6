#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The low cut before the gate detector and high cut after the cabinet.
    Placeholder: passes audio through unchanged until the stage is built. */
class QoPrePostEQ_I final
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);
    void prepare (double sampleRate);
    void processLowCut (float* samples, int numSamples) noexcept;
    void processHighCut (float* samples, int numSamples) noexcept;
    /** Zeroes both filter states. */
    void reset() noexcept;
    bool isLowCutEnabled() const noexcept { return RawParameter::isOn (isLowCutOnValue); }
    bool isHighCutEnabled() const noexcept { return RawParameter::isOn (isHighCutOnValue); }

    std::atomic<float>* isLowCutOnValue = nullptr;
    std::atomic<float>* isHighCutOnValue = nullptr;
};
