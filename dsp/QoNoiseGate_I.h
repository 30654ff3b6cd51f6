#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "ParameterHandoff.h"
#include "RawParameter.h"

#include <vector>

/** The noise gate. Its detector listens to the input right after the low cut, before
    the input gain, so the threshold is relative to the raw input level; its gain is
    applied much later, after the cabinet and the high cut. Between the two points the
    gain of every sample lives in gainVector.

    The decision is a hard open/closed one on a smoothed RMS envelope with one threshold,
    softened by a 100 ms gain smoother. Switched off, the gate still runs with a −100 dB
    threshold. */
class QoNoiseGate_I final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Entries of the per-sample gain vector: the longest run the gate handles at once. */
    static constexpr int gainVectorSize = 8192;

    QoNoiseGate_I();
    ~QoNoiseGate_I() override;

    /** Takes the raw-value pointers and listens to the switch and the threshold. Safe to
        call again. Message thread. */
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);

    /** Hands a change of the switch or the threshold (dB) to the audio thread. Any thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Recomputes the threshold when the switch or the threshold changed since the last
        call. Audio thread, at the start of a block, or with audio stopped. */
    void applyParameterChanges() noexcept;

    /** Recomputes the coefficients for sampleRate (Hz) and the threshold. Audio stopped. */
    void prepare (double sampleRate);

    /** Runs the detector over numSamples samples (at most gainVectorSize) and writes
        their gains into gainVector; the samples are not changed. A block with an
        infinite or NaN sample restarts the detector from rest after it. Audio thread. */
    void computeGains (const float* samples, int numSamples) noexcept;

    /** Multiplies numSamples samples by the gains computed last. Audio thread. */
    void applyGains (float* samples, int numSamples) const noexcept;

    /** Closes the gate: mean square, envelope and gain to 0. The gain vector is left as
        it is: every entry is written by computeGains before applyGains reads it, so
        clearing 32 KB on the audio thread would buy nothing. */
    void reset() noexcept;

    float sampleRate = 48000.0f;
    float timeBase = static_cast<float> (-juce::MathConstants<double>::twoPi / 48000.0);
    float threshold = 1.0e-4f;
    float rmsCoef = 0.0f;
    float meanSquare = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float envelope = 0.0f;
    float gainCoef = 0.0f;
    float gain = 1.0f;
    std::vector<float> gainVector;

    std::atomic<float>* isGateOnValue = nullptr;
    std::atomic<float>* gateThresholdValue = nullptr;

private:
    void updateThreshold() noexcept;

    ParameterHandoff changes;

    juce::AudioProcessorValueTreeState* boundParameters = nullptr;
};
