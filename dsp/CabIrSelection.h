#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The cabinet impulse-response choice and its convolution.
    Placeholder: passes audio through unchanged until the stage is built. */
class CabIrSelection final
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);
    void prepare (double sampleRate, int blockSize);
    /** Installs a pending impulse response, then convolves. Audio thread. */
    void process (float* samples, int numSamples) noexcept;
    void reset() noexcept;
    bool isEnabled() const noexcept { return RawParameter::isOn (isCabOnValue); }

    /** Fixed gain after the convolution: 2.8, or 2.0 at 96 kHz and above. */
    float cabGain = 2.8f;
    std::atomic<float>* isCabOnValue = nullptr;
};
