#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "BiquadFilter.h"
#include "HeadphoneProfile.h"

#include <vector>

/** The headphone-correction equaliser of the standalone program: a fixed table of
    headphone models, each a ten-band parametric equaliser that flattens that model's
    response, run as ten cascaded biquads on the mono chain before it is copied to both
    outputs. Entry 0 ("NONE") switches the correction off.

    The choice is made by model text (from the device settings panel and the host state)
    on the message thread; it rewrites coefficients as plain fields that the audio thread
    reads without a lock. */
class HeadphoneCorrection final
{
public:
    static constexpr int numBands = HeadphoneProfile::numBands;
    /** Entries of the table, "NONE" included. */
    static constexpr int numProfiles = 33;

    HeadphoneCorrection();

    /** Selects entry index (0 … numProfiles − 1) and designs its bands at the current
        rate; 0, or an index outside the table, switches the correction off. Filter states
        are kept. Message thread. */
    void selectHeadphoneProfile (int index) noexcept;

    /** Selects the first entry whose model text equals model exactly (letter case
        included; the brand is not compared). No match switches the correction off.
        Message thread. */
    void selectHeadphoneProfileByModel (const juce::String& model);

    /** The selected entry's model text; "NONE" while the correction is off. */
    juce::String getHeadphoneModelName() const;

    /** Sets every band to sampleRate (Hz) and redesigns it. Audio stopped. */
    void prepare (double sampleRate);

    /** Runs the ten bands in place while a model is selected; otherwise does nothing.
        Audio thread. */
    void process (float* samples, int numSamples) noexcept;

    /** Zeroes the state of every band; the designs stay. */
    void reset() noexcept;

    BiquadFilter bands[numBands];
    bool active = false;
    int selectedIndex = 0;
    /** The table in menu order: entry 0 is "NONE", then the models. */
    std::vector<HeadphoneProfile> profiles;
};
