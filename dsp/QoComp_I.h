#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "ParameterHandoff.h"
#include "RawParameter.h"

/** The one-knob compressor pedal. The knob moves a threshold and a make-up gain together
    along two five-point tables; ratio (5.6:1), attack (30 ms) and release (700 ms) are
    read from three further tables at fixed positions. Peak detector, hard knee, no
    look-ahead. */
class QoComp_I final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numKnots = 5;

    QoComp_I();
    ~QoComp_I() override;

    /** Takes the raw-value pointers and listens to the knob. Safe to call again.
        Message thread. */
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);

    /** Hands a knob change (0 … 1) to the audio thread. Any thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Moves threshold and make-up to the knob's latest value when it changed since the
        last call. Audio thread, at the start of a block, or with audio stopped. */
    void applyParameterChanges() noexcept;

    /** Sets threshold and make-up from the tables at table position x (the knob maps
        0 … 1 to 0.1 … 0.8). Audio thread, or with audio stopped. */
    void setAmount (float x) noexcept;

    /** Recomputes the time constants for sampleRate (Hz), then the fixed values and the
        knob's threshold and make-up. Audio stopped. */
    void prepare (double sampleRate);

    /** Compresses numSamples samples in place. Audio thread. */
    void process (float* samples, int numSamples) noexcept;

    /** Sets the envelope to 0. */
    void resetEnvelope() noexcept;

    bool isEnabled() const noexcept { return RawParameter::isOn (isCompOnValue); }

    /** Linear interpolation of table at position x along the knots (extrapolated past
        either end). */
    float lookup (const float (&table)[numKnots], float x) const noexcept;

    float msPerSample = 48.0f;
    float timeBase = static_cast<float> (-juce::MathConstants<double>::twoPi / 48.0);
    float thresholdDb = 0.0f;
    float ratio = 1.0f;
    float attackMs = 1.0f;
    float releaseMs = 100.0f;
    float makeupGain = 1.0f;
    float threshold = 1.0f;
    float inverseThreshold = 1.0f;
    float exponent = 1.0f / 5.6f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float currentCoef = 0.0f;
    float envelope = 0.0f;
    float gain = 1.0f;
    float lastLevel = 0.0f;

    const float knots[numKnots] { 0.0f, 0.3f, 0.5f, 0.7f, 1.0f };
    const float ratioTable[numKnots] { 1.03f, 3.2f, 5.6f, 16.0f, 300.0f };
    const float attackTable[numKnots] { 0.5f, 1.0f, 5.0f, 10.0f, 50.0f };
    const float releaseTable[numKnots] { 100.0f, 200.0f, 400.0f, 800.0f, 1000.0f };
    const float thresholdTable[numKnots] { -6.5f, -12.0f, -25.0f, -35.5f, -50.0f };
    const float makeupTable[numKnots] { 0.0f, 0.0f, 4.0f, 13.0f, 25.0f };

    std::atomic<float>* isCompOnValue = nullptr;
    std::atomic<float>* compCompressionValue = nullptr;

private:
    float timeCoefficient (float milliseconds) const noexcept;

    ParameterHandoff changes;

    juce::AudioProcessorValueTreeState* boundParameters = nullptr;
};
