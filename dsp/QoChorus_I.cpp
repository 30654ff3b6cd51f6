#include "QoChorus_I.h"
#include "../processor/ParameterIds.h"

#include <cmath>

namespace
{
constexpr float writeFilterHz = 4500.0f;
const char* const listenedIds[] = { ParameterIds::isChorusOn, ParameterIds::chorusLevel, ParameterIds::chorusRate,
                                    ParameterIds::chorusDepth };
} // namespace

QoChorus_I::QoChorus_I()
{
    for (size_t i = 0; i < numVoices; ++i)
        voiceLfos[i].amplitude = voiceDepths[i];
}

QoChorus_I::~QoChorus_I()
{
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
    w = (float) (juce::MathConstants<double>::twoPi / newSampleRate);

    for (size_t i = 0; i < numVoices; ++i)
    {
        voiceLfos[i].prepare (sampleRate);
        baseDelays[i] = sampleRate * baseDelaysMs[i] * 0.001f;
    }

    ring.prepare (sampleRate);
    ring.makeResident(); // the audio thread clears and writes it

    writeFilter.w = w;
    writeFilter.type = BiquadFilter::lowPass;
    writeFilter.frequency = writeFilterHz;
    writeFilter.q = juce::MathConstants<float>::sqrt2 * 0.5f;
    writeFilter.gainDb = 0.0f;
    writeFilter.updateCoefficients();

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
        setLevel (newValue);
    else if (parameterID == ParameterIds::chorusRate)
        setRate (newValue);
    else if (parameterID == ParameterIds::chorusDepth)
        setDepth (newValue);
}

void QoChorus_I::setLevel (float level) noexcept
{
    dryGain = level < 0.2f ? 1.0f : std::pow (10.0f, (0.0f - 5.0f * level) * 0.05f);
    outputGain = level < 0.3f ? 1.0f : std::pow (10.0f, (0.5f - 4.0f * level) * 0.05f);
    wetMix = 0.9f * level + 0.1f;
}

void QoChorus_I::setRate (float rate) noexcept
{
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
        voiceDepths[i] = 0.15f * depth * baseDelays[i];
        voiceLfos[i].amplitude = voiceDepths[i];
    }
}

void QoChorus_I::reset() noexcept
{
    resetPending.store (false);

    for (auto& lfo : voiceLfos)
        lfo.reset();

    ring.reset();
    writeFilter.reset();
}

void QoChorus_I::applyPendingReset() noexcept
{
    if (resetPending.exchange (false))
        reset();
}

std::array<float, QoChorus_I::numVoices> QoChorus_I::stepVoices (float input) noexcept
{
    std::array<float, numVoices> taps {};

    for (size_t i = 0; i < numVoices; ++i)
        taps[i] = ring.read (voiceLfos[i].step() + baseDelays[i]);

    ring.advanceRead();

    auto filtered = input;
    writeFilter.process (&filtered, 1);
    ring.write (filtered);
    return taps;
}

void QoChorus_I::processMono (float* samples, int numSamples) noexcept
{
    applyPendingReset();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        const auto t = stepVoices (x);
        samples[i] = ((t[0] + t[1] + t[2]) * wetMix + x * dryGain) * outputGain;
    }
}

void QoChorus_I::processStereo (float* left, float* right, int numSamples) noexcept
{
    applyPendingReset();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = left[i];
        const auto t = stepVoices (x);
        const auto dry = x * dryGain;
        left[i] = ((crossGain * t[2] + t[1] + t[0]) * wetMix + dry) * outputGain;
        right[i] = ((crossGain * t[0] + t[1] + t[2]) * wetMix + dry) * outputGain;
    }
}
