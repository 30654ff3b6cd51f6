/*
 * Gates a signal in two passes: computeGains runs an RMS detector over one block and stores a
 * per-sample gain in gainVector, and applyGains later multiplies the signal at another point by
 * those same gains, so each block needs both calls, in that order and with the same length. The
 * linear threshold comes from the switch and the dB knob. parameterChanged only marks a change,
 * and applyParameterChanges recomputes the threshold on the audio thread. prepare derives every
 * coefficient from the sample rate and must run before processing.
 */
#include "QoNoiseGate_I.h"
#include "../processor/ParameterIds.h"

namespace
{
// Threshold while the gate is switched off: −100 dB.
constexpr float offThreshold = 1.0e-5f;
} // namespace

// Sized once here so the audio thread never allocates; every entry starts at 0.
QoNoiseGate_I::QoNoiseGate_I() : gainVector ((size_t) gainVectorSize, 0.0f) {}

QoNoiseGate_I::~QoNoiseGate_I()
{
    // Null until bindParameters has run, so an unbound gate unregisters nothing.
    if (boundParameters != nullptr)
    {
        boundParameters->removeParameterListener (ParameterIds::isGateOn, this);
        boundParameters->removeParameterListener (ParameterIds::gateThreshold, this);
    }
}

void QoNoiseGate_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isGateOnValue = parameters.getRawParameterValue (ParameterIds::isGateOn);
    gateThresholdValue = parameters.getRawParameterValue (ParameterIds::gateThreshold);

    parameters.addParameterListener (ParameterIds::isGateOn, this);
    parameters.addParameterListener (ParameterIds::gateThreshold, this);
    boundParameters = &parameters;
}

void QoNoiseGate_I::updateThreshold() noexcept
{
    // dB to linear: −60 dB gives 10^(−3) = 0.001. Switched off, the 1e-5 floor opens the gate for
    // any envelope above it.
    threshold = RawParameter::isOn (isGateOnValue)
                    ? std::pow (10.0f, RawParameter::get (gateThresholdValue) * 0.05f)
                    : offThreshold;
}

void QoNoiseGate_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The threshold is recomputed from both raw values, so the slot only marks the change.
    if (parameterID == ParameterIds::isGateOn || parameterID == ParameterIds::gateThreshold)
        changes.post (0, newValue);
}

void QoNoiseGate_I::applyParameterChanges() noexcept
{
    bool changed = false;
    // take drains every posted change, so several changes in one block still cost one recompute.
    // The posted values are ignored because both raw values are read again.
    changes.take ([&changed] (int, float) { changed = true; });

    if (changed)
        updateThreshold();
}

void QoNoiseGate_I::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);
    // −2π per millisecond's worth of samples: at 48 kHz this is −2π/48 ≈ −0.1309, so rmsCoef ≈
    // e^(−0.00262) ≈ 0.9974 and the other three coefficients ≈ e^(−0.00131) ≈ 0.9987.
    timeBase = static_cast<float> (-juce::MathConstants<double>::twoPi / (0.001 * newSampleRate));
    gainVector.resize ((size_t) gainVectorSize);
    rmsCoef = std::exp (timeBase / 50.0f);
    attackCoef = std::exp (timeBase / 100.0f);
    releaseCoef = attackCoef;
    gainCoef = attackCoef;
    updateThreshold();
}

void QoNoiseGate_I::computeGains (const float* samples, int numSamples) noexcept
{
    // Clamped to the vector's size; samples past 8192 get no gain computed.
    const int count = juce::jlimit (0, gainVectorSize, numSamples);
    auto* gains = gainVector.data();

    // State is copied into locals for the loop and stored back after it.
    float ms = meanSquare, env = envelope, g = gain;
    const float rc = rmsCoef, ac = attackCoef, rl = releaseCoef, gc = gainCoef, thr = threshold;

    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float square = x * x;
        // One-pole smoothing of the squared input: each sample, ms moves a fraction 1 − rc of the
        // way toward square.
        ms = (ms - square) * rc + square;
        const float r = std::sqrt (std::abs (ms));
        // The attack coefficient applies while the level rises and the release coefficient while
        // it falls.
        env = (env - r) * (r > env ? ac : rl) + r;
        // Hard 0/1 decision; the gain smoother on the next line turns the step into a gradual
        // fade.
        const float target = env > thr ? 1.0f : 0.0f;
        g = (g - target) * gc + target;
        gains[i] = g;
    }

    // An infinite input sample turns the mean square into NaN (inf − inf), which would
    // hold the gate closed for good. The detector starts again from rest instead.
    if (! std::isfinite (ms) || ! std::isfinite (env))
    {
        ms = 0.0f;
        env = 0.0f;
    }

    meanSquare = ms;
    envelope = env;
    gain = g;
}

void QoNoiseGate_I::applyGains (float* samples, int numSamples) const noexcept
{
    // Uses the gains of the last computeGains call, so numSamples must match that call's count.
    juce::FloatVectorOperations::multiply (samples, gainVector.data(), juce::jlimit (0, gainVectorSize, numSamples));
}

void QoNoiseGate_I::reset() noexcept
{
    meanSquare = 0.0f;
    envelope = 0.0f;
    gain = 0.0f;
}
