#pragma once

#include "DiodeClipper.h"

// The amplifier's input stage: negative half lifted by 0.7 dB, an asymmetric
// diode pair (ideality 1.97 / 1.94) with a 20 Hz high-pass after it, a
// −0.35 dB trim and a hard limit to ±1. Free-standing so that the offline
// model-training tools can feed their networks exactly what the plug-in does.
class AmpInputStage final
{
public:
    /** Ready to run at 48 kHz. */
    AmpInputStage() noexcept;

    /** Designs the high-pass for sampleRate (Hz). Any thread while stopped. */
    void prepare (double sampleRate) noexcept;

    /** Clears the clipper and filter state. */
    void reset() noexcept;

    /** Processes count samples in place; the result stays within [−1, 1].
        Audio thread. */
    void process (float* samples, int count) noexcept;

    DiodeClipper clipper;
    float negativeGain; // applied to negative input samples (+0.7 dB)
    float outputTrim;   // applied after the clipper (−0.35 dB)
};
