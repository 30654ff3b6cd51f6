#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The headphone-correction equaliser of the standalone program.
    Placeholder: passes audio through unchanged until the stage is built. */
class HeadphoneCorrection final
{
public:
    void prepare (double sampleRate);
    /** Acts only while a profile is selected. */
    void process (float* samples, int numSamples) noexcept;
    void reset() noexcept;
};
