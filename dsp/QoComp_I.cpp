/*
 * Implements the one-knob compressor. Knob changes posted in parameterChanged are applied on the
 * audio thread by applyParameterChanges, which maps the knob to a table position and interpolates
 * threshold and make-up. prepare derives the time base from the rate, then the knob values and the
 * fixed ratio, attack and release from their table positions. process runs a peak envelope
 * follower whose coefficient switches between attack and release, and applies a hard-knee gain;
 * its state carries across blocks in members.
 */
#include "QoComp_I.h"
#include "../processor/ParameterIds.h"

namespace
{
// Fixed table positions of the ratio, the attack and the release.
constexpr float ratioPosition = 0.5f;
constexpr float attackPosition = 0.85f;
constexpr float releasePosition = 0.65f;

/** Table position of a knob value 0 … 1. */
float knobToPosition (float knob) noexcept
{
    // Knob 0 maps to 0.1 and knob 1 to 0.8.
    return 0.7f * knob + 0.1f;
}
} // namespace

QoComp_I::QoComp_I() = default;

QoComp_I::~QoComp_I()
{
    if (boundParameters != nullptr)
        boundParameters->removeParameterListener (ParameterIds::compCompression, this);
}

void QoComp_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isCompOnValue = parameters.getRawParameterValue (ParameterIds::isCompOn);
    compCompressionValue = parameters.getRawParameterValue (ParameterIds::compCompression);

    parameters.addParameterListener (ParameterIds::compCompression, this);
    boundParameters = &parameters;
}

void QoComp_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::compCompression)
        changes.post (0, newValue);
}

void QoComp_I::applyParameterChanges() noexcept
{
    changes.take ([this] (int, float knob) { setAmount (knobToPosition (knob)); });
}

float QoComp_I::lookup (const float (&table)[numKnots], float x) const noexcept
{
    int b = 0;
    // b ends as the last interior knot at or below x, capped at numKnots−2 so that b+1 stays in
    // range. For example, the attack position 0.85 gives b = 3 and 10 + 40·(0.15/0.3) = 30 ms.
    for (int k = 1; k <= numKnots - 2; ++k)
        if (knots[k] <= x)
            b = k;

    return table[b] + (table[b + 1] - table[b]) * (x - knots[b]) / (knots[b + 1] - knots[b]);
}

void QoComp_I::setAmount (float x) noexcept
{
    thresholdDb = lookup (thresholdTable, x);
    // For example, knob 0.5 gives x = 0.45, so −12 − 13·0.75 = −21.75 dB of threshold and 3 dB of
    // make-up.
    threshold = std::pow (10.0f, thresholdDb * 0.05f);
    inverseThreshold = 1.0f / threshold;
    makeupGain = std::pow (10.0f, lookup (makeupTable, x) * 0.05f);
}

float QoComp_I::timeCoefficient (float milliseconds) const noexcept
{
    // timeBase is negative, so the coefficient lies between 0 and 1; times of 0.001 ms or less
    // give 0, which makes the envelope follow the level at once.
    return milliseconds > 0.001f ? std::exp (timeBase / milliseconds) : 0.0f;
}

void QoComp_I::prepare (double sampleRate)
{
    msPerSample = static_cast<float> (0.001 * sampleRate);
    timeBase = static_cast<float> (-juce::MathConstants<double>::twoPi / (0.001 * sampleRate));

    setAmount (knobToPosition (RawParameter::get (compCompressionValue)));
    ratio = lookup (ratioTable, ratioPosition);
    // With ratio 5.6 this is about −0.821, so above threshold the output level rises by 1/5.6 of
    // the envelope's rise.
    exponent = 1.0f / ratio - 1.0f;
    attackMs = lookup (attackTable, attackPosition);
    attackCoef = timeCoefficient (attackMs);
    releaseMs = lookup (releaseTable, releasePosition);
    releaseCoef = timeCoefficient (releaseMs);
}

void QoComp_I::process (float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    float env = envelope, coef = currentCoef, g = gain, level = lastLevel;
    const float ac = attackCoef, rc = releaseCoef, thr = threshold, invThr = inverseThreshold;
    const float makeup = makeupGain, slope = exponent;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        level = std::abs (x);
        coef = level > env ? ac : rc;
        // The envelope moves from env towards level by a fraction 1−coef per sample.
        env = (env - level) * coef + level;
        // Hard knee: below threshold only the make-up applies.
        g = env < thr ? makeup : makeup * std::pow (env * invThr, slope);
        samples[i] = x * g;
    }

    envelope = env;
    currentCoef = coef;
    gain = g;
    lastLevel = level;
}

void QoComp_I::resetEnvelope() noexcept
{
    // Only the envelope is cleared; gain, coefficient and last level keep their values.
    envelope = 0.0f;
}
