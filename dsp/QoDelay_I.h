#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

/** The tempo-divided delay with its spill-over tail.
    Placeholder: passes audio through unchanged until the stage is built. */
class QoDelay_I final
{
public:
    void prepare (double sampleRate);
    /** Processes both channels; withInput false plays the tail only. */
    void process (float* left, float* right, int numSamples, bool withInput) noexcept;
    void reset() noexcept;
    bool isEnabled() const noexcept { return RawParameter::isOn (isDelayOnValue); }
    /** True while a spill-over tail is still sounding after switch-off. */
    bool isTailActive() const noexcept { return false; }

    std::atomic<float>* isDelayOnValue = nullptr;
    double previousTapTime = 0.0;
    double lastTapTime = 0.0;
};

/** Binds the delay to its parameters. Message thread. */
void attachDelayParameters (QoDelay_I& delay, juce::AudioProcessorValueTreeState& parameters);
