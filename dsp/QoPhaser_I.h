#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "ModulationLfo.h"
#include "ParameterHandoff.h"
#include "RawParameter.h"

#include <array>
#include <atomic>

/** The six-stage phaser: first-order all-passes whose common corner swings around 1600 Hz
    (1800 Hz on the right in stereo), mixed with the dry signal by the level knob. Runs mono
    before the overdrive, mono after the cabinet, or stereo after the copy to the right. */
class QoPhaser_I final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    QoPhaser_I();
    ~QoPhaser_I() override;

    /** Takes raw-value pointers and registers for its ids. Message thread. */
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);

    /** Recomputes for a new rate (Hz) from the current parameter values. Audio stopped. */
    void prepare (double sampleRate);

    /** Runs only while the phaser is on and its mode equals position (0 pre, 1 post). Audio thread. */
    void processMono (float* samples, int numSamples, int position) noexcept;

    /** Filters each channel from its own input (left 1600 Hz, right 1800 Hz). Audio thread. */
    void processStereo (float* left, float* right, int numSamples) noexcept;

    /** LFO phase 0 and every all-pass memory 0. Audio thread, or with audio stopped. */
    void reset() noexcept;

    /** Applies the level, rate and depth changes made since the last call. Audio thread, at
        the start of a block, or with audio stopped. */
    void applyParameterChanges() noexcept;

    /** Sets the wet mix and the output gain from the level knob, 0 … 1. Audio thread, or
        with audio stopped. */
    void setLevel (float level) noexcept;

    bool isEnabled() const noexcept { return RawParameter::isOn (isPhaserOnValue); }
    /** 0 mono before the overdrive, 1 mono after the cabinet, 2 stereo. */
    int mode() const noexcept { return RawParameter::mode (isPhaserMonoStereoValue); }

    /** Called by the parameter tree on the setting thread: a switch-on asks for a reset, a
        knob change is handed to the audio thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    float sampleRate = 48000.0f;
    float piOverFs = juce::MathConstants<float>::pi / 48000.0f;
    float highestCornerHz = 0.45f * 48000.0f;
    float rateHz = 0.1f;
    float depthHz = 1120.0f;
    float mix = 0.5f;
    float outputGain = 1.0f;
    ModulationLfo lfo;

    std::atomic<float>* isPhaserOnValue = nullptr;
    std::atomic<float>* isPhaserMonoStereoValue = nullptr;
    std::atomic<float>* phaserLevelValue = nullptr;
    std::atomic<float>* phaserDepthValue = nullptr;
    std::atomic<float>* phaserRateValue = nullptr;

private:
    static constexpr int numStages = 6;

    /** Previous input and output of each all-pass stage of one cascade. */
    struct Cascade
    {
        std::array<float, numStages> previousInput {};
        std::array<float, numStages> previousOutput {};
    };

    void setRate (float rate) noexcept;
    void setDepth (float depth) noexcept;
    void applyPendingReset() noexcept;
    static float runCascade (Cascade& cascade, float input, float coefficient) noexcept;
    float coefficientFor (float cornerHz) const noexcept;
    /** coefficientFor (swing[i] + centreHz) for i below count. */
    void fillCoefficients (const float* swing, float centreHz, float* coefficients, int count) const noexcept;

    enum Slot
    {
        levelSlot,
        rateSlot,
        depthSlot
    };

    Cascade leftCascade, rightCascade;
    std::atomic<bool> resetPending { false };
    ParameterHandoff changes;
    juce::AudioProcessorValueTreeState* boundParameters = nullptr;
};
