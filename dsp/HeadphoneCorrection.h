#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "BiquadFilter.h"
#include "HeadphoneProfile.h"

#include <atomic>
#include <vector>

/** The headphone-correction equaliser of the standalone program: a fixed table of
    headphone models, each a ten-band parametric equaliser that flattens that model's
    response, run as ten cascaded biquads on the mono chain before it is copied to both
    outputs. Entry 0 ("NONE") switches the correction off.

    The choice is made by model text (from the device settings panel and the host state)
    on the message thread or a host's thread; the audio thread designs the bands of a new
    choice itself, at the start of its next block, so no other thread writes what it runs. */
class HeadphoneCorrection final
{
public:
    static constexpr int numBands = HeadphoneProfile::numBands;
    /** Entries of the table, "NONE" included. */
    static constexpr int numProfiles = 33;

    HeadphoneCorrection();

    /** Selects entry index (0 … numProfiles − 1), whose bands applySelection designs; 0, or
        an index outside the table, switches the correction off. Any thread but the audio
        thread. */
    void selectHeadphoneProfile (int index) noexcept;

    /** Selects the first entry whose model text equals model exactly (letter case
        included; the brand is not compared). No match switches the correction off.
        Any thread but the audio thread. */
    void selectHeadphoneProfileByModel (const juce::String& model);

    /** Designs the bands of the selected entry at the current rate when the selection
        changed since the last call; filter states are kept. Audio thread, at the start of
        a block, or with audio stopped. */
    void applySelection() noexcept;

    /** The selected entry's model text; "NONE" while the correction is off. */
    juce::String getHeadphoneModelName() const;

    /** Sets every band to sampleRate (Hz) and designs the selected entry. Audio stopped. */
    void prepare (double sampleRate);

    /** Runs the ten bands in place while a model is selected; otherwise does nothing.
        Audio thread. */
    void process (float* samples, int numSamples) noexcept;

    /** Zeroes the state of every band; the designs stay. */
    void reset() noexcept;

    BiquadFilter bands[numBands];
    /** True while the bands run: the entry they are designed for is not "NONE". Audio
        thread. */
    bool active = false;
    /** The entry chosen last. */
    std::atomic<int> selectedIndex { 0 };
    /** The table in menu order: entry 0 is "NONE", then the models. */
    std::vector<HeadphoneProfile> profiles;

private:
    void design (int index) noexcept;

    /** The entry the bands are designed for. Audio thread. */
    int designedIndex = 0;
};
