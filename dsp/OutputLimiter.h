#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The output limiter of the standalone program.
    Placeholder: passes audio through unchanged until the stage is built. */
class OutputLimiter final
{
public:
    void prepare (double sampleRate);
    void process (float* samples, int numSamples, int channel) noexcept;
    /** Zeroes the envelope. */
    void reset() noexcept;
};
