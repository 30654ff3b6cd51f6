#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "BiquadFilter.h"
#include "RawParameter.h"

/** The guitar-input low cut (second-order high-pass at the head of the chain) and the
    post-cabinet high cut (second-order low-pass), each with its own switch.

    Knob changes redesign the filters at once on the thread that set the parameter; the
    audio thread reads the coefficients as plain fields. */
class QoPrePostEQ_I final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    QoPrePostEQ_I();
    ~QoPrePostEQ_I() override;

    /** Takes the raw-value pointers and listens to the two frequencies. Safe to call
        again. Message thread. */
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);

    /** Redesigns a filter when its frequency changes (Hz). Any thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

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
    static void design (BiquadFilter& filter, int type, float frequency) noexcept;

    juce::AudioProcessorValueTreeState* boundParameters = nullptr;
};
