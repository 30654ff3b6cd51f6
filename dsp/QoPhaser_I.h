#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The phaser, mono before the overdrive or after the cabinet, or stereo.
    Placeholder: passes audio through unchanged until the stage is built. */
class QoPhaser_I final
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);
    void prepare (double sampleRate);
    /** Runs only while the phaser is on and its mode equals position (0 pre, 1 post). */
    void processMono (float* samples, int numSamples, int position) noexcept;
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void reset() noexcept;
    bool isEnabled() const noexcept { return RawParameter::isOn (isPhaserOnValue); }
    /** 0 mono before the overdrive, 1 mono after the cabinet, 2 stereo. */
    int mode() const noexcept { return RawParameter::mode (isPhaserMonoStereoValue); }

    std::atomic<float>* isPhaserOnValue = nullptr;
    std::atomic<float>* isPhaserMonoStereoValue = nullptr;
};
