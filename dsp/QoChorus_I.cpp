/*
 * Implements the three-voice chorus. Knob changes are posted from parameterChanged and applied on
 * the audio thread by applyParameterChanges through setLevel, setRate and setDepth. A switch-on
 * only raises a flag, which the next processMono or processStereo turns into a reset. Both process
 * functions call runVoices, which low-passes the input into one ring, reads three LFO-swung taps
 * from it, and hands each sample's taps to a mixing lambda. prepare must run at each new rate to
 * set delays, LFOs, ring and filter, and to re-derive the knob values.
 */
#include "QoChorus_I.h"
#include "../processor/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float writeFilterHz = 4500.0f;
// Samples per pass of the voice loop, which keeps its LFO values in stack arrays.
constexpr int chunkLength = 256;
// The mode switch is not listened to; it is only read through its raw pointer by mode().
const char* const listenedIds[] = { ParameterIds::isChorusOn, ParameterIds::chorusLevel, ParameterIds::chorusRate,
                                    ParameterIds::chorusDepth };
} // namespace

QoChorus_I::QoChorus_I()
{
    // Until prepare and setDepth run, the swings come from the default voiceDepths.
    for (size_t i = 0; i < numVoices; ++i)
        voiceLfos[i].amplitude = voiceDepths[i];
}

QoChorus_I::~QoChorus_I()
{
    // Only set after bindParameters, so an unbound chorus unregisters nothing.
    if (boundParameters != nullptr)
        for (auto* id : listenedIds)
            boundParameters->removeParameterListener (id, this);
}

void QoChorus_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isChorusOnValue = parameters.getRawParameterValue (ParameterIds::isChorusOn);
    isChorusMonoStereoValue = parameters.getRawParameterValue (ParameterIds::isChorusMonoStereo);
    chorusDepthValue = parameters.getRawParameterValue (ParameterIds::chorusDepth);
    chorusRateValue = parameters.getRawParameterValue (ParameterIds::chorusRate);
    chorusLevelValue = parameters.getRawParameterValue (ParameterIds::chorusLevel);

    for (auto* id : listenedIds)
        parameters.addParameterListener (id, this);

    boundParameters = &parameters;
}

void QoChorus_I::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    // Radians per hertz at this rate; the write filter multiplies it by its frequency.
    w = (float) (juce::MathConstants<double>::twoPi / newSampleRate);

    for (size_t i = 0; i < numVoices; ++i)
    {
        voiceLfos[i].prepare (sampleRate);
        // Base delays in samples: at 48 kHz, 28, 23.4 and 20.6 ms become 1344, 1123.2 and 988.8.
        baseDelays[i] = sampleRate * baseDelaysMs[i] * 0.001f;
    }

    ring.prepare (sampleRate);
    ring.makeResident(); // the audio thread clears and writes it

    writeFilter.w = w;
    writeFilter.type = BiquadFilter::lowPass;
    writeFilter.frequency = writeFilterHz;
    // A Q of √2/2 ≈ 0.707 gives a Butterworth low-pass.
    writeFilter.q = juce::MathConstants<float>::sqrt2 * 0.5f;
    writeFilter.gainDb = 0.0f;
    writeFilter.updateCoefficients();

    // These come after the loop above because setDepth scales the freshly computed baseDelays.
    setLevel (RawParameter::get (chorusLevelValue));
    setRate (RawParameter::get (chorusRateValue));
    setDepth (RawParameter::get (chorusDepthValue));
}

void QoChorus_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::isChorusOn)
    {
        // Switching on clears the chorus. The audio thread does the clearing at its next block,
        // so it never reads a ring that is being zeroed under it.
        if ((int) newValue == 1)
            resetPending.store (true);
    }
    else if (parameterID == ParameterIds::chorusLevel)
        changes.post (levelSlot, newValue);
    else if (parameterID == ParameterIds::chorusRate)
        changes.post (rateSlot, newValue);
    else if (parameterID == ParameterIds::chorusDepth)
        changes.post (depthSlot, newValue);
}

void QoChorus_I::applyParameterChanges() noexcept
{
    // By slot: level, rate, depth.
    static constexpr void (QoChorus_I::*setters[]) (float) noexcept = { &QoChorus_I::setLevel, &QoChorus_I::setRate, &QoChorus_I::setDepth };
    // setters is indexed by slot, so the Slot enum order (level 0, rate 1, depth 2) must match it.
    changes.take ([this] (int slot, float value) { (this->*setters[slot]) (value); });
}

void QoChorus_I::setLevel (float level) noexcept
{
    // For example, level 0.5 gives dry 10^(−0.125) ≈ 0.750, output 10^(−0.075) ≈ 0.841 and wet
    // 0.55; below 0.2 and 0.3 respectively the first two stay at unity.
    dryGain = level < 0.2f ? 1.0f : std::pow (10.0f, (0.0f - 5.0f * level) * 0.05f);
    outputGain = level < 0.3f ? 1.0f : std::pow (10.0f, (0.5f - 4.0f * level) * 0.05f);
    wetMix = 0.9f * level + 0.1f;
}

void QoChorus_I::setRate (float rate) noexcept
{
    // For example, rate 0.5 gives r = 1, so the voices run at 0.5, 1 and 1.5 Hz.
    const auto r = 2.0f * rate;
    const float factors[numVoices] = { 0.5f, 1.0f, 1.5f };

    for (size_t i = 0; i < numVoices; ++i)
    {
        voiceRates[i] = factors[i] * r;
        voiceLfos[i].setFrequency (voiceRates[i]);
    }
}

void QoChorus_I::setDepth (float depth) noexcept
{
    for (size_t i = 0; i < numVoices; ++i)
    {
        // The swing is in samples and follows baseDelays; at 48 kHz and depth 1, voice 0 swings
        // ±201.6 samples.
        voiceDepths[i] = 0.15f * depth * baseDelays[i];
        voiceLfos[i].amplitude = voiceDepths[i];
    }
}

void QoChorus_I::reset() noexcept
{
    // Clearing the flag first also drops a request that a direct reset already satisfies; a
    // switch-on arriving during the clear leaves the flag set for the next block.
    resetPending.store (false);

    for (auto& lfo : voiceLfos)
        lfo.reset();

    ring.reset();
    writeFilter.reset();
}

void QoChorus_I::applyPendingReset() noexcept
{
    // exchange tests and clears in one atomic step, so each request causes at most one reset.
    if (resetPending.exchange (false))
        reset();
}

template <typename Mix>
void QoChorus_I::runVoices (float* samples, int numSamples, const Mix& mix) noexcept
{
    // A local cursor keeps the ring's positions in registers; the LFO values and the
    // filtered input are ready before the per-sample loop, so it calls nothing.
    auto line = ring.cursor();
    // About 4 kB on the stack (4 × 256 floats), which is why blocks are split into chunks of
    // chunkLength.
    float swing[numVoices][chunkLength];
    float filtered[chunkLength];

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int count = juce::jmin (chunkLength, numSamples - start);
        float* const x = samples + start;
        for (size_t v = 0; v < numVoices; ++v)
            voiceLfos[v].fill (swing[v], count);
        std::copy (x, x + count, filtered);
        writeFilter.process (filtered, count);

        for (int i = 0; i < count; ++i)
        {
            const auto t0 = line.read (swing[0][i] + baseDelays[0]);
            const auto t1 = line.read (swing[1][i] + baseDelays[1]);
            const auto t2 = line.read (swing[2][i] + baseDelays[2]);
            line.advanceRead();
            line.write (filtered[i]);
            // The dry input x is unfiltered; only the signal written to the ring passes the
            // low-pass.
            mix (start + i, x[i], t0, t1, t2);
        }
    }

    // Writes the cursor's positions back so the next block continues from here.
    ring.keep (line);
}

void QoChorus_I::processMono (float* samples, int numSamples) noexcept
{
    applyPendingReset();
    // The gains are copied once per block.
    const auto wet = wetMix, dry = dryGain, gain = outputGain;

    runVoices (samples, numSamples, [&] (int i, float x, float t0, float t1, float t2)
               { samples[i] = ((t0 + t1 + t2) * wet + x * dry) * gain; });
}

void QoChorus_I::processStereo (float* left, float* right, int numSamples) noexcept
{
    applyPendingReset();
    const auto wet = wetMix, dryFactor = dryGain, gain = outputGain;

    // x reaches the lambda by value, so overwriting left[i] does not disturb it; each side takes
    // its outer voice at full level and the opposite one at −12 dB.
    runVoices (left, numSamples, [&] (int i, float x, float t0, float t1, float t2)
               {
                   const auto dry = x * dryFactor;
                   left[i] = ((crossGain * t2 + t1 + t0) * wet + dry) * gain;
                   right[i] = ((crossGain * t0 + t1 + t2) * wet + dry) * gain;
               });
}
