#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "DynamicDetector.h"
#include "ParameterHandoff.h"
#include "RawParameter.h"

#include <array>
#include <atomic>

/** Moves up to ten level settings between a rhythm value and a lead value by how hard the
    guitar is played. The detector runs on the audio thread; every 33 ms a message-thread timer
    writes rhythm + (lead − rhythm) · amount into each enabled target as a host gesture, with
    the owner's state lock held: a tick that finds it taken (a host restoring the state) writes
    nothing and the next tick works from what the host left. */
class QoDynamicControl_I final : public juce::AudioProcessorValueTreeState::Listener,
                                 private juce::Timer
{
public:
    static constexpr int numTargets = 10;
    static constexpr int timerIntervalMs = 33;

    ~QoDynamicControl_I() override;

    /** Takes a new rate (Hz) and reloads every band setting from the parameters. Audio stopped. */
    void prepare (double sampleRate);

    /** Hands over the parameter tree through which the targets are moved and the lock its
        owner holds while it changes the state as a whole, and starts the 33 ms timer. The
        tree outlives this object; the lock outlives every call of the timer (the owner is
        destroyed on the message thread, or with it locked, so no call runs meanwhile).
        Message thread. */
    void setParameterTree (juce::AudioProcessorValueTreeState& parameters, const juce::CriticalSection& stateLock);

    /** Analyses the input before the low cut and the input gain. Audio thread. */
    void analyse (const float* samples, float inputGain, int numSamples) noexcept;

    /** Clears the detector's running state. Audio thread, or audio stopped. */
    void resetDetector() noexcept { detector.reset(); }

    /** The dynamic control's master switch. */
    bool isEnabled() const noexcept { return RawParameter::isOn (isDynControlOnValue); }

    /** Crossover, windows and enables from the parameters; restarts the detector when a
        target is enabled. Audio stopped. */
    void loadBandSettings();

    /** Writes every enabled target once from the current lead amount, as host gestures.
        Switches, rhythm and lead values are read from the parameters as they are now, so a
        state just restored is followed, never undone from values held before it. Message
        thread, with the state lock held; the timer calls it every 33 ms. */
    void updateTargets();

    /** Called by the parameter tree on the setting thread. A balance change reaches the
        detector through applyParameterChanges. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Gives the detector a balance changed since the last call. Audio thread, at the start
        of a block, or with audio stopped. */
    void applyParameterChanges() noexcept;

    /** Ids of the ten target parameters, in band order. */
    static const std::array<const char*, numTargets> targetIds;

    DynamicDetector detector;
    juce::AudioProcessorValueTreeState* parameterTree = nullptr;
    std::array<std::atomic<bool>, numTargets> targetEnabled {};

    std::atomic<float>* isDynControlOnValue = nullptr;
    std::atomic<float>* dynBalValue = nullptr;
    std::atomic<float>* dynSmoothValue = nullptr;

private:
    void timerCallback() override;
    void updateDetectorEnabled() noexcept;

    ParameterHandoff changes;

    juce::AudioProcessorValueTreeState* boundParameters = nullptr;
    const juce::CriticalSection* ownerStateLock = nullptr;
};

/** Binds the dynamic control to its parameters. Message thread. */
void attachDynamicControlParameters (QoDynamicControl_I& dynamicControl, juce::AudioProcessorValueTreeState& parameters);
