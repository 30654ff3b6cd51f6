#include "QoPhaser_I.h"
#include "BiquadFilter.h"
#include "../processor/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float leftCentreHz = 1600.0f;
constexpr float rightCentreHz = 1800.0f;
// Samples per pass of the loops that keep their LFO values and coefficients in stack arrays.
constexpr int chunkLength = 256;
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
        changes.post (rateSlot, newValue);
    else if (parameterID == ParameterIds::phaserLevel)
        changes.post (levelSlot, newValue);
    else if (parameterID == ParameterIds::phaserDepth)
        changes.post (depthSlot, newValue);
}

void QoPhaser_I::applyParameterChanges() noexcept
{
    // By slot: level, rate, depth.
    static constexpr void (QoPhaser_I::*setters[]) (float) noexcept = { &QoPhaser_I::setLevel, &QoPhaser_I::setRate, &QoPhaser_I::setDepth };
    changes.take ([this] (int slot, float value) { (this->*setters[slot]) (value); });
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

void QoPhaser_I::fillCoefficients (const float* swing, float centreHz, float* coefficients, int count) const noexcept
{
    for (int i = 0; i < count; ++i)
        coefficients[i] = coefficientFor (swing[i] + centreHz);
}

// The loops below take their LFO values and coefficients from stack arrays filled before
// them, and run on local copies of the cascades: no call inside (which would make the loop
// save every register each sample), no state reloaded after each store.

void QoPhaser_I::processMono (float* samples, int numSamples, int position) noexcept
{
    if (! isEnabled() || mode() != position)
        return;

    applyPendingReset();
    const auto wet = mix;
    const auto gain = outputGain;
    auto cascade = leftCascade;
    float swing[chunkLength], coefficients[chunkLength];

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int count = std::min (chunkLength, numSamples - start);
        float* const x = samples + start;
        lfo.fill (swing, count);
        fillCoefficients (swing, leftCentreHz, coefficients, count);

        for (int i = 0; i < count; ++i)
        {
            const auto y = runCascade (cascade, x[i], coefficients[i]);
            x[i] = (y * wet + x[i]) * gain;
        }
    }

    leftCascade = cascade;
}

void QoPhaser_I::processStereo (float* left, float* right, int numSamples) noexcept
{
    applyPendingReset();
    const auto wet = mix;
    const auto gain = outputGain;
    auto cascadeL = leftCascade;
    auto cascadeR = rightCascade;
    float swing[chunkLength], coefficientsL[chunkLength], coefficientsR[chunkLength];

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int count = std::min (chunkLength, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;
        lfo.fill (swing, count);
        fillCoefficients (swing, leftCentreHz, coefficientsL, count);
        fillCoefficients (swing, rightCentreHz, coefficientsR, count);

        for (int i = 0; i < count; ++i)
        {
            const auto xL = l[i];
            const auto xR = r[i];
            const auto yL = runCascade (cascadeL, xL, coefficientsL[i]);
            const auto yR = runCascade (cascadeR, xR, coefficientsR[i]);
            l[i] = (yL * wet + xL) * gain;
            r[i] = (yR * wet + xR) * gain;
        }
    }

    leftCascade = cascadeL;
    rightCascade = cascadeR;
}
