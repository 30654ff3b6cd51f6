#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "ParameterHandoff.h"
#include "PlateReverb.h"
#include "RawParameter.h"

#include <atomic>

/** The one-knob plate reverb with its 15-second spill-over tail. */
class QoReverb_I final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    ~QoReverb_I() override;

    /** Takes raw-value pointers and registers for its ids. Message thread. */
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);

    /** Prepares the engine for a new rate (Hz) and sets its gains from `reverbLevel`. Audio stopped. */
    void prepare (double sampleRate);

    /** Processes both channels; withInput false plays the tail only. Audio thread. */
    void process (float* left, float* right, int numSamples, bool withInput) noexcept;

    /** Resets the engine (its buffers are cleared over the next blocks). Audio thread, or
        with audio stopped. */
    void reset() noexcept;

    bool isEnabled() const noexcept { return RawParameter::isOn (isReverbOnValue); }

    /** True while a spill-over tail is still sounding after switch-off. */
    bool isTailActive() const noexcept { return tailSamplesLeft.load (std::memory_order_relaxed) > 0; }

    /** Called by the parameter tree on the setting thread: the switch starts or cuts the
        tail, a level change is handed to the audio thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Sets the engine's gains from a level changed since the last call. Audio thread, at
        the start of a block, or with audio stopped. */
    void applyParameterChanges() noexcept;

    /** Length of the spill-over tail. */
    static constexpr double tailSeconds = 15.0;

    PlateReverb engine;

    std::atomic<float>* isReverbOnValue = nullptr;
    std::atomic<float>* isReverbSpillOverOnValue = nullptr;
    std::atomic<float>* reverbLevelValue = nullptr;

private:
    void setLevel (float level) noexcept;

    // The tail is timed by counting processed samples on the audio thread, so no thread
    // ever has to start or stop a timer for it.
    std::atomic<int> tailSamplesLeft { 0 };
    std::atomic<bool> resetPending { false };
    ParameterHandoff changes;
    double sampleRate = 48000.0;
    juce::AudioProcessorValueTreeState* boundParameters = nullptr;
};
