#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The noise gate: a per-sample gain computed from the input, applied after the high cut.
    Placeholder: passes audio through unchanged until the stage is built. */
class QoNoiseGate_I final
{
public:
    /** Entries of the per-sample gain vector: the longest run the gate handles at once. */
    static constexpr int gainVectorSize = 8192;

    void bindParameters (juce::AudioProcessorValueTreeState& parameters);
    void prepare (double sampleRate);
    /** Computes the gain of each of numSamples (at most gainVectorSize) samples. */
    void computeGains (const float* samples, int numSamples) noexcept;
    /** Multiplies numSamples samples by the gains computed last. */
    void applyGains (float* samples, int numSamples) const noexcept;
    void reset() noexcept;
};
