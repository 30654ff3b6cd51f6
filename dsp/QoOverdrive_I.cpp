/*
 * Builds the overdrive stage around a diode clipper and a one-pole tone filter. The three knobs
 * map to the clipper's input gain and post low-pass, the tone corner, and the output level, and a
 * dB table offsets the loudness that drive adds. Knob changes reach the audio thread through a
 * handoff drained by applyParameterChanges. prepare sets the clipper's sample period before
 * calling the setters, which design filters from it. process runs the clipper, then the tone
 * filter, then one combined gain.
 */
#include "QoOverdrive_I.h"
#include "../processor/ParameterIds.h"

namespace
{
constexpr double positiveIdeality = 1.44;
constexpr double negativeIdeality = 1.34; // the unequal pair makes the clipping asymmetric
constexpr double preHighPassHz = 500.0;
constexpr double postHighPassHz = 20.0;

// The on/off switch is not listened to; isEnabled reads its raw value each time.
const char* const listenedIds[] { ParameterIds::odDrive, ParameterIds::odTone, ParameterIds::odLevel };
} // namespace

QoOverdrive_I::QoOverdrive_I()
{
    clipper.setIdealityFactors (positiveIdeality, negativeIdeality);
    clipper.reset();
    // 10^(−0.5) ≈ 0.316, a −10 dB blend of the undriven input.
    clipper.dryGain = std::pow (10.0, -0.5);

    // A 48 kHz rate applies until prepare sets the real one.
    tone.w = static_cast<float> (juce::MathConstants<double>::twoPi / 48000.0f);
    tone.type = OnePoleFilter::lowPass;
}

QoOverdrive_I::~QoOverdrive_I()
{
    if (boundParameters != nullptr)
        for (auto* id : listenedIds)
            boundParameters->removeParameterListener (id, this);
}

void QoOverdrive_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isOverdriveOnValue = parameters.getRawParameterValue (ParameterIds::isOverdriveOn);
    odDriveValue = parameters.getRawParameterValue (ParameterIds::odDrive);
    odToneValue = parameters.getRawParameterValue (ParameterIds::odTone);
    odLevelValue = parameters.getRawParameterValue (ParameterIds::odLevel);

    for (auto* id : listenedIds)
        parameters.addParameterListener (id, this);
    boundParameters = &parameters;
}

void QoOverdrive_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::odDrive)
        changes.post (driveSlot, newValue);
    else if (parameterID == ParameterIds::odTone)
        changes.post (toneSlot, newValue);
    else if (parameterID == ParameterIds::odLevel)
        changes.post (levelSlot, newValue);
}

void QoOverdrive_I::applyParameterChanges() noexcept
{
    changes.take ([this] (int slot, float value)
    {
        if (slot == driveSlot)
            setDrive (value);
        else if (slot == toneSlot)
            setTone (value);
        else
            setLevel (value);
    });
}

float QoOverdrive_I::compensationDb (float drive) const noexcept
{
    // Knots at 0, 0.1, … 1.0: the segment below the first knot above the drive.
    int j = 0;
    // j is capped at 9, so drive 1.0 uses the last segment. For drive 0.35, j stops at 3 because
    // 0.4 > 0.35.
    while (j < numCompensationKnots - 2 && 0.1f * static_cast<float> (j + 1) <= drive)
        ++j;

    const float lower = 0.1f * static_cast<float> (j);
    const float upper = 0.1f * static_cast<float> (j + 1);
    // Linear interpolation inside the segment: drive 0.35 gives −8.2 + (−8.8 + 8.2) × 0.5 = −8.5
    // dB.
    return compensationTable[j] + (compensationTable[j + 1] - compensationTable[j]) * (drive - lower) / (upper - lower);
}

void QoOverdrive_I::setDrive (double x) noexcept
{
    const double a = juce::jlimit (0.0, 1.0, x);
    drivePosition = a;
    // dB to linear: a = 0 gives 16 dB ≈ 6.3, a = 0.5 gives 28 dB ≈ 25, and a = 1 gives 40 dB =
    // 100.
    clipper.inputGain = std::pow (10.0, (24.0 * a + 16.0) * 0.05);
    // Reads clipper.samplePeriod, so prepare must set the period first; drive 0.5 puts this
    // low-pass at 4500 Hz.
    clipper.sectionC.setLowPass (6000.0 - 3000.0 * a, clipper.samplePeriod);
    compensationGain = std::pow (10.0f, compensationDb (static_cast<float> (a)) * 0.05f);
}

void QoOverdrive_I::setTone (double x) noexcept
{
    tone.type = OnePoleFilter::lowPass;
    tone.frequency = static_cast<float> (1000.0 + 2500.0 * juce::jlimit (0.0, 1.0, x));
    tone.updateCoefficients();
}

void QoOverdrive_I::setLevel (double x) noexcept
{
    // x = 0 gives −6 dB ≈ 0.50; x = 1 gives 0 dB = 1.
    levelGain = std::pow (10.0f, static_cast<float> ((6.0 * juce::jlimit (0.0, 1.0, x) - 6.0) * 0.05));
}

void QoOverdrive_I::prepare (double sampleRate)
{
    clipper.samplePeriod = 1.0 / sampleRate;
    clipper.sectionA.setHighPass (preHighPassHz, clipper.samplePeriod);
    clipper.sectionB.setHighPass (postHighPassHz, clipper.samplePeriod);

    // Set before setTone, whose updateCoefficients designs from it.
    tone.w = static_cast<float> (juce::MathConstants<double>::twoPi / static_cast<float> (sampleRate));
    tone.q = 0.707f;
    tone.gainDb = 1.0f;
    setTone (RawParameter::get (odToneValue));
    setDrive (RawParameter::get (odDriveValue));
    setLevel (RawParameter::get (odLevelValue));
}

void QoOverdrive_I::process (float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    clipper.processFiltered (samples, numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[i] = tone.processSample (samples[i]);

    // Compensation and level are folded into one multiply per sample.
    juce::FloatVectorOperations::multiply (samples, compensationGain * levelGain, numSamples);
}

void QoOverdrive_I::reset() noexcept
{
    clipper.reset();
    tone.reset();
}
