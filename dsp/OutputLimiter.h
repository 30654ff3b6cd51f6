#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The last stage of the standalone program: keeps each output channel at or below
    −0.5 dBFS with a peak envelope that attacks instantly and falls by 40 dB in 300 ms.
    No look-ahead. */
class OutputLimiter final
{
public:
    /** Recomputes the coefficients for sampleRate (Hz). Audio stopped. */
    void prepare (double sampleRate);

    /** Limits numSamples samples of channel 0 (left) or 1 (right) in place, with that
        channel's own envelope. An infinite or NaN sample is passed unchanged and leaves
        the envelope as it was. Audio thread. */
    void process (float* samples, int numSamples, int channel) noexcept;

    /** Zeroes both envelopes. */
    void reset() noexcept;

    float samplesPerMs = 48.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float envelope[2] { 0.0f, 0.0f };
    float ceiling = 0.0f;
};
