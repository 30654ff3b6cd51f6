#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "BiquadFilter.h"
#include "DelayLine.h"
#include "ModulationLfo.h"
#include "ParameterHandoff.h"
#include "RawParameter.h"

#include <array>
#include <atomic>

/** The three-voice chorus: one ring written through a 4500 Hz low-pass, three taps swinging
    around 28, 23.4 and 20.6 ms at rates 1 : 2 : 3. Runs mono before the overdrive, mono after
    the cabinet, or stereo after the copy to the right. */
class QoChorus_I final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numVoices = 3;
    static constexpr int ringSize = 11520;

    QoChorus_I();
    ~QoChorus_I() override;

    /** Takes raw-value pointers and registers for its ids. Message thread. */
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);

    /** Recomputes for a new rate (Hz) from the current parameter values. Audio stopped. */
    void prepare (double sampleRate);

    /** Processes the left channel in place. Audio thread. */
    void processMono (float* samples, int numSamples) noexcept;

    /** Both outputs derive from the left input; the right input is not read. Audio thread. */
    void processStereo (float* left, float* right, int numSamples) noexcept;

    /** Voice phases 0, ring and write-filter memories cleared (46 kB). Audio thread, or with
        audio stopped. */
    void reset() noexcept;

    /** Applies the level, rate and depth changes made since the last call. Audio thread, at
        the start of a block, or with audio stopped. */
    void applyParameterChanges() noexcept;

    /** Dry, wet and output gains from the level knob, 0 … 1. Audio thread, or with audio
        stopped, as the two below. */
    void setLevel (float level) noexcept;
    /** Voice rates from the rate knob, 0 … 1 (x, 2x and 3x Hz). */
    void setRate (float rate) noexcept;
    /** Voice swings from the depth knob, 0 … 1 (15 % of each base delay at 1). */
    void setDepth (float depth) noexcept;

    bool isEnabled() const noexcept { return RawParameter::isOn (isChorusOnValue); }
    /** 0 mono before the overdrive, 1 mono after the cabinet, 2 stereo. */
    int mode() const noexcept { return RawParameter::mode (isChorusMonoStereoValue); }

    /** Called by the parameter tree on the setting thread: a switch-on asks for a reset, a
        knob change is handed to the audio thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    float sampleRate = 48000.0f;
    float w = juce::MathConstants<float>::twoPi / 48000.0f;
    std::array<float, numVoices> voiceRates { 0.2f, 0.4f, 0.8f };
    std::array<float, numVoices> voiceDepths { 0.3f, 0.5f, 0.1f };
    float dryGain = 1.0f;
    float wetMix = 0.5f;
    float outputGain = 1.0f;
    static constexpr float crossGain = 0.25118864f; // −12 dB
    static constexpr std::array<float, numVoices> baseDelaysMs { 28.0f, 23.4f, 20.6f };
    std::array<float, numVoices> baseDelays { 1344.0f, 1123.2f, 988.8f };
    std::array<ModulationLfo, numVoices> voiceLfos;
    DelayLine ring { ringSize };
    BiquadFilter writeFilter;

    std::atomic<float>* isChorusOnValue = nullptr;
    std::atomic<float>* isChorusMonoStereoValue = nullptr;
    std::atomic<float>* chorusDepthValue = nullptr;
    std::atomic<float>* chorusRateValue = nullptr;
    std::atomic<float>* chorusLevelValue = nullptr;

private:
    /** Per sample: reads the three voice taps, writes the filtered input, then hands
        mix (index, input, tap 0, tap 1, tap 2) the results. */
    template <typename Mix>
    void runVoices (float* samples, int numSamples, const Mix& mix) noexcept;
    void applyPendingReset() noexcept;

    enum Slot
    {
        levelSlot,
        rateSlot,
        depthSlot
    };

    std::atomic<bool> resetPending { false };
    ParameterHandoff changes;
    juce::AudioProcessorValueTreeState* boundParameters = nullptr;
};
