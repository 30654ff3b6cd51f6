#include "QoPhaser_I.h"
#include "BiquadFilter.h"
#include "../processor/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float leftCentreHz = 1600.0f;
constexpr float rightCentreHz = 1800.0f;
} // namespace

QoPhaser_I::QoPhaser_I()
{
    lfo.setFrequency (rateHz);
    lfo.amplitude = depthHz;
}

QoPhaser_I::~QoPhaser_I()
{
    if (boundParameters != nullptr)
        for (auto* id : { ParameterIds::isPhaserOn, ParameterIds::phaserLevel, ParameterIds::phaserRate, ParameterIds::phaserDepth })
            boundParameters->removeParameterListener (id, this);
}

void QoPhaser_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isPhaserOnValue = parameters.getRawParameterValue (ParameterIds::isPhaserOn);
    isPhaserMonoStereoValue = parameters.getRawParameterValue (ParameterIds::isPhaserMonoStereo);
    phaserLevelValue = parameters.getRawParameterValue (ParameterIds::phaserLevel);
    phaserDepthValue = parameters.getRawParameterValue (ParameterIds::phaserDepth);
    phaserRateValue = parameters.getRawParameterValue (ParameterIds::phaserRate);

    for (auto* id : { ParameterIds::isPhaserOn, ParameterIds::phaserLevel, ParameterIds::phaserRate, ParameterIds::phaserDepth })
        parameters.addParameterListener (id, this);

    boundParameters = &parameters;
}

void QoPhaser_I::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    piOverFs = juce::MathConstants<float>::pi / sampleRate;
    highestCornerHz = BiquadFilter::maxDesignFraction * sampleRate;
    lfo.prepare (sampleRate);
    setLevel (RawParameter::get (phaserLevelValue));
    setRate (RawParameter::get (phaserRateValue));
    setDepth (RawParameter::get (phaserDepthValue));
}

void QoPhaser_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::isPhaserOn)
    {
        // Switching on starts from a clean state; the audio thread does the clearing so it
        // never runs on memories that are being zeroed under it.
        if ((int) newValue == 1)
            resetPending.store (true);
    }
    else if (parameterID == ParameterIds::phaserRate)
        setRate (newValue);
    else if (parameterID == ParameterIds::phaserLevel)
        setLevel (newValue);
    else if (parameterID == ParameterIds::phaserDepth)
        setDepth (newValue);
}

void QoPhaser_I::setLevel (float level) noexcept
{
    mix = level;
    outputGain = level < 0.5f ? 1.0f : std::pow (10.0f, -4.0f * (level - 0.5f) * 0.05f);
}

void QoPhaser_I::setRate (float rate) noexcept
{
    rateHz = 1.94f * rate + 0.06f;
    lfo.setFrequency (rateHz);
}

void QoPhaser_I::setDepth (float depth) noexcept
{
    depthHz = 1400.0f * depth;
    lfo.amplitude = depthHz;
}

void QoPhaser_I::reset() noexcept
{
    resetPending.store (false);
    lfo.reset();
    leftCascade = {};
    rightCascade = {};
}

void QoPhaser_I::applyPendingReset() noexcept
{
    if (resetPending.exchange (false))
        reset();
}

float QoPhaser_I::coefficientFor (float cornerHz) const noexcept
{
    // Past Nyquist the tangent turns negative and the all-passes unstable: at the lowest
    // rates the swing is cut at the highest corner a filter of the chain is designed for.
    const auto t = std::tan (std::min (cornerHz, highestCornerHz) * piOverFs);
    return (1.0f - t) / (1.0f + t);
}

float QoPhaser_I::runCascade (Cascade& cascade, float input, float coefficient) noexcept
{
    auto u = input;

    for (int j = 0; j < numStages; ++j)
    {
        const auto y = (u + cascade.previousOutput[(size_t) j]) * coefficient - cascade.previousInput[(size_t) j];
        cascade.previousInput[(size_t) j] = u;
        cascade.previousOutput[(size_t) j] = y;
        u = y;
    }

    return u;
}

void QoPhaser_I::processMono (float* samples, int numSamples, int position) noexcept
{
    if (! isEnabled() || mode() != position)
        return;

    applyPendingReset();
    const auto wet = mix;
    const auto gain = outputGain;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = lfo.step();
        const auto x = samples[i];
        const auto y = runCascade (leftCascade, x, coefficientFor (s + leftCentreHz));
        samples[i] = (y * wet + x) * gain;
    }
}

void QoPhaser_I::processStereo (float* left, float* right, int numSamples) noexcept
{
    applyPendingReset();
    const auto wet = mix;
    const auto gain = outputGain;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = lfo.step();
        const auto xL = left[i];
        const auto xR = right[i];
        const auto yL = runCascade (leftCascade, xL, coefficientFor (s + leftCentreHz));
        const auto yR = runCascade (rightCascade, xR, coefficientFor (s + rightCentreHz));
        left[i] = (yL * wet + xL) * gain;
        right[i] = (yR * wet + xR) * gain;
    }
}
