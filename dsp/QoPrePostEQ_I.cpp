/*
 * Holds two biquads, a high-pass used as the low cut and a low-pass used as the high cut, each
 * designed with a fixed Q and zero gain. Frequency knobs reach the audio thread through a handoff
 * keyed by slot. The on/off switches are not listened to; the enable checks read their raw values.
 * prepare sets the per-hertz angle on both filters before designing them.
 */
#include "QoPrePostEQ_I.h"
#include "../processor/ParameterIds.h"

namespace
{
// About 1/√2, the Butterworth value: the flattest passband with no resonant peak.
constexpr float cutQ = 0.707f;
} // namespace

QoPrePostEQ_I::QoPrePostEQ_I() = default;

QoPrePostEQ_I::~QoPrePostEQ_I()
{
    if (boundParameters != nullptr)
    {
        boundParameters->removeParameterListener (ParameterIds::lowCutFreq, this);
        boundParameters->removeParameterListener (ParameterIds::highCutFreq, this);
    }
}

void QoPrePostEQ_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isLowCutOnValue = parameters.getRawParameterValue (ParameterIds::isLowCutOn);
    isHighCutOnValue = parameters.getRawParameterValue (ParameterIds::isHighCutOn);
    lowCutFreqValue = parameters.getRawParameterValue (ParameterIds::lowCutFreq);
    highCutFreqValue = parameters.getRawParameterValue (ParameterIds::highCutFreq);

    parameters.addParameterListener (ParameterIds::lowCutFreq, this);
    parameters.addParameterListener (ParameterIds::highCutFreq, this);
    boundParameters = &parameters;
}

// Sets every design field before updateCoefficients, so no earlier shape or gain survives a
// redesign.
void QoPrePostEQ_I::design (BiquadFilter& filter, int type, float frequency) noexcept
{
    filter.frequency = frequency;
    filter.gainDb = 0.0f;
    filter.q = cutQ;
    filter.type = type;
    filter.updateCoefficients();
}

void QoPrePostEQ_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::lowCutFreq)
        changes.post (lowCutSlot, newValue);
    else if (parameterID == ParameterIds::highCutFreq)
        changes.post (highCutSlot, newValue);
}

void QoPrePostEQ_I::applyParameterChanges() noexcept
{
    // Each posted slot redesigns only its own filter; a filter with no change keeps its
    // coefficients.
    changes.take ([this] (int slot, float frequency)
    {
        if (slot == lowCutSlot)
            design (lowCut, BiquadFilter::highPass, frequency);
        else
            design (highCut, BiquadFilter::lowPass, frequency);
    });
}

void QoPrePostEQ_I::prepare (double sampleRate)
{
    // 2π/fs in radians per sample per hertz, about 1.309e-4 at 48 kHz.
    const auto w = static_cast<float> (juce::MathConstants<double>::twoPi / static_cast<float> (sampleRate));
    lowCut.w = w;
    highCut.w = w;
    lowCut.updateCoefficients();
    highCut.updateCoefficients();

    design (lowCut, BiquadFilter::highPass, RawParameter::get (lowCutFreqValue));
    design (highCut, BiquadFilter::lowPass, RawParameter::get (highCutFreqValue));
}

void QoPrePostEQ_I::processLowCut (float* samples, int numSamples) noexcept
{
    lowCut.process (samples, numSamples);
}

void QoPrePostEQ_I::processHighCut (float* samples, int numSamples) noexcept
{
    highCut.process (samples, numSamples);
}

void QoPrePostEQ_I::reset() noexcept
{
    // Only filter memory is cleared; the coefficients stay, so no redesign is needed afterwards.
    lowCut.reset();
    highCut.reset();
}
