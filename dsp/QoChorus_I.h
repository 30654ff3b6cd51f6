#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The three-voice chorus, mono before the overdrive or after the cabinet, or stereo.
    Placeholder: passes audio through unchanged until the stage is built. */
class QoChorus_I final
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);
    void prepare (double sampleRate);
    void processMono (float* samples, int numSamples) noexcept;
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void reset() noexcept;
    bool isEnabled() const noexcept { return RawParameter::isOn (isChorusOnValue); }
    /** 0 mono before the overdrive, 1 mono after the cabinet, 2 stereo. */
    int mode() const noexcept { return RawParameter::mode (isChorusMonoStereoValue); }

    std::atomic<float>* isChorusOnValue = nullptr;
    std::atomic<float>* isChorusMonoStereoValue = nullptr;
};
