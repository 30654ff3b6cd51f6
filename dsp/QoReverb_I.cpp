/*
 * Wraps the reverb engine with a level mapping and switch handling. Switching on asks the audio
 * thread for a clean engine reset. Switching off with spill-over set starts a countdown, in
 * samples, for the tail. process carries out a pending reset before running the engine and, while
 * called without input, counts the tail down by each block's length.
 */
#include "QoReverb_I.h"
#include "../processor/ParameterIds.h"

namespace
{
// The spill-over switch is read through its raw value only when the reverb switches off.
const char* const listenedIds[] = { ParameterIds::isReverbOn, ParameterIds::isReverbSpillOverOn, ParameterIds::reverbLevel };
} // namespace

QoReverb_I::~QoReverb_I()
{
    if (boundParameters != nullptr)
        for (auto* id : listenedIds)
            boundParameters->removeParameterListener (id, this);
}

void QoReverb_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isReverbOnValue = parameters.getRawParameterValue (ParameterIds::isReverbOn);
    isReverbSpillOverOnValue = parameters.getRawParameterValue (ParameterIds::isReverbSpillOverOn);
    reverbLevelValue = parameters.getRawParameterValue (ParameterIds::reverbLevel);

    for (auto* id : listenedIds)
        parameters.addParameterListener (id, this);

    boundParameters = &parameters;
}

void QoReverb_I::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    engine.prepare ((float) newSampleRate);
    setLevel (RawParameter::get (reverbLevelValue));
}

void QoReverb_I::setLevel (float level) noexcept
{
    // Level 1 gives a wet gain of 0.7 and an output cut of 1.855 dB (≈ 0.81); level 0 leaves wet
    // at 0 and output at 1.
    engine.wetGain = 0.7f * level;
    engine.outputGain = std::pow (10.0f, 0.7f * level * -2.65f * 0.05f);
}

void QoReverb_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::isReverbOn)
    {
        if ((int) newValue == 1)
        {
            // Switching on cuts any tail and starts clean; the audio thread does the reset
            // at its next block so it never runs on half-reset state.
            tailSamplesLeft.store (0);
            resetPending.store (true);
        }
        else if (RawParameter::isOn (isReverbSpillOverOnValue))
        {
            // Tail length in samples, rounded up, using the rate stored by prepare.
            tailSamplesLeft.store ((int) std::ceil (tailSeconds * sampleRate));
        }
    }
    else if (parameterID == ParameterIds::reverbLevel)
    {
        changes.post (0, newValue);
    }
}

void QoReverb_I::applyParameterChanges() noexcept
{
    changes.take ([this] (int, float level) { setLevel (level); });
}

void QoReverb_I::reset() noexcept
{
    // The engine is cleared right here, so a still-pending request would only repeat the reset.
    resetPending.store (false);
    engine.reset();
}

void QoReverb_I::process (float* left, float* right, int numSamples, bool withInput) noexcept
{
    if (resetPending.exchange (false))
        engine.reset();

    engine.process (left, right, numSamples, ! withInput);

    // Only the count matters, so relaxed ordering is used. The counter keeps dropping, even past
    // zero, for every block without input.
    if (! withInput)
        tailSamplesLeft.fetch_sub (numSamples, std::memory_order_relaxed);
}
