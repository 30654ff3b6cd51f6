#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "BiquadFilter.h"
#include "ParameterHandoff.h"
#include "RawParameter.h"

/** The guitar-input low cut (second-order high-pass at the head of the chain) and the
    post-cabinet high cut (second-order low-pass), each with its own switch.

    A knob change is handed to the audio thread, which redesigns the filter at the start of
    its next block. */
class QoPrePostEQ_I final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    QoPrePostEQ_I();
    ~QoPrePostEQ_I() override;

    /** Takes the raw-value pointers and listens to the two frequencies. Safe to call
        again. Message thread. */
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);

    /** Hands a new frequency (Hz) to the audio thread. Any thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Redesigns the filters whose frequency changed since the last call. Audio thread, at
        the start of a block, or with audio stopped. */
    void applyParameterChanges() noexcept;

    /** Sets both filters to sampleRate (Hz) and redesigns them from the current
        frequencies. Audio stopped. */
    void prepare (double sampleRate);

    /** The low cut, in place. Audio thread. */
    void processLowCut (float* samples, int numSamples) noexcept;

    /** The high cut, in place. Audio thread. */
    void processHighCut (float* samples, int numSamples) noexcept;

    /** Zeroes both filter states; the designs stay. */
    void reset() noexcept;

    bool isLowCutEnabled() const noexcept { return RawParameter::isOn (isLowCutOnValue); }
    bool isHighCutEnabled() const noexcept { return RawParameter::isOn (isHighCutOnValue); }

    BiquadFilter lowCut;
    BiquadFilter highCut;

    std::atomic<float>* isLowCutOnValue = nullptr;
    std::atomic<float>* isHighCutOnValue = nullptr;
    std::atomic<float>* lowCutFreqValue = nullptr;
    std::atomic<float>* highCutFreqValue = nullptr;

private:
    enum Slot
    {
        lowCutSlot,
        highCutSlot
    };

    static void design (BiquadFilter& filter, int type, float frequency) noexcept;

    ParameterHandoff changes;

    juce::AudioProcessorValueTreeState* boundParameters = nullptr;
};
