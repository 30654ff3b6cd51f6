#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The pitch detector shown on the tuner page; can mute the block.
    Placeholder: passes audio through unchanged until the stage is built. */
class QoTuner final
{
public:
    /** Takes raw-value pointers and registers for its ids. Message thread. */
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);
    /** Recomputes for a new rate and block size. Audio stopped. */
    void prepare (double sampleRate, int blockSize);
    /** Analyses channel 0 and silences every channel while muted. Audio thread. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** The last detected pitch in Hz (0 when none); read by the editor. */
    float detectedPitch = 0.0f;
};
