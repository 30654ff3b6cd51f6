#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The the two-channel amplifier.
    Placeholder: passes audio through unchanged until the stage is built. */
class QoAmp final
{
public:
    void prepare (double sampleRate);
    /** Returns at once while the amplifier is off. */
    void process (float* samples, int numSamples) noexcept;
    /** Clears the filters; the LSTM state too unless keepModelState. */
    void reset (bool keepModelState) noexcept;

    std::atomic<float>* isAmpOnValue = nullptr;
};

/** Binds the amplifier to its parameters. Message thread. */
void attachAmpParameters (QoAmp& amp, juce::AudioProcessorValueTreeState& parameters);
