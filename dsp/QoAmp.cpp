/*
 * Builds the two-channel amplifier stage. Knob changes reach parameterChanged on the setting
 * thread and are posted by slot into a hand-off. applyParameterChanges then turns them, on the
 * audio thread, into shelf, peak and volume targets for the channel each knob belongs to. process
 * works in place on one mono buffer: a bass shelf and a middle peak, then the selected channel's
 * model, then a treble shelf and a smoothed volume. Filter memories are shared by both channels,
 * while coefficient sets and volume ramps exist per channel. prepare must run at each new rate,
 * since it rebuilds the rate-dependent factors and reapplies every bound value.
 */
#include "QoAmp.h"
#include "../processor/ParameterIds.h"

#include <BinaryData.h>

#include <cmath>
#include <iterator>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Fixed offsets (dB) that voice each channel's knobs.
constexpr float volumeOffset[2] = { 2.5f, 3.2f };
// Index 0 belongs to channel 1 and index 1 to channel 2, as index() maps them; each offset is
// added to the knob's dB before conversion, so a channel 1 treble knob at 0 dB becomes 1.3 dB.
constexpr float trebleOffset[2] = { 1.3f, 0.0f };
constexpr float middleOffset[2] = { -0.8f, 0.0f };
constexpr float bassOffset[2] = { -1.3f, 0.0f };

// Every amplifier id the amplifier recomputes on (all but isAmpOn), in
// registration order; its position is its slot in the hand-off.
enum Slot
{
    channelSlot,
    gain1Slot,
    volume1Slot,
    treble1Slot,
    middle1Slot,
    bass1Slot,
    gain2Slot,
    volume2Slot,
    treble2Slot,
    middle2Slot,
    bass2Slot,
    numSlots
};

// Position i here must equal the Slot value i, because parameterChanged posts the position and
// apply switches on it; the static_assert below catches only a count mismatch, not a reordering.
const char* const listenedIds[] = { ParameterIds::ch1orCh2, ParameterIds::gain1,   ParameterIds::volume1,
                                    ParameterIds::treble1,  ParameterIds::middle1, ParameterIds::bass1,
                                    ParameterIds::gain2,    ParameterIds::volume2, ParameterIds::treble2,
                                    ParameterIds::middle2,  ParameterIds::bass2 };
static_assert (std::size (listenedIds) == numSlots);

float decibelsToGain (float decibels) noexcept
{
    // Anything at or below −100 dB maps to exactly zero gain; for example 0 dB gives 1, −6 dB
    // about 0.501 and +20 dB gives 10.
    return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

bool isValidChannel (int channel) noexcept
{
    return channel == 1 || channel == 2;
}

void loadEmbeddedModel (AmpChannel& channel, const char* resourceName)
{
    int size = 0;
    const char* text = BinaryData::getNamedResource (resourceName, size);
    // jmax keeps a negative size from wrapping to a huge size_t in the cast.
    channel.loadModel (text, static_cast<size_t> (juce::jmax (0, size)));
}
} // namespace

// The factors start at their 48 kHz values so the coefficient setters have something to work from
// before prepare; for example bassFactor is 2π·150/48000 ≈ 0.0196.
QoAmp::QoAmp()
    : bassFactor (static_cast<float> (150.0 / 48000.0 * twoPi)),
      middleAngle (static_cast<float> (twoPi / 48000.0)),
      middleW0 (middleAngle * 500.0f),
      middleCosTerm (-2.0f * std::cos (middleW0)),
      trebleFactor (static_cast<float> (1000.0 / 48000.0 * twoPi))
{
    // Both volumes start at unity with no ramp pending.
    for (auto& v : volume)
        v.setCurrentAndTargetValue (1.0f);

    loadEmbeddedModel (channel1, "VESKA_CH_1_json");
    loadEmbeddedModel (channel2, "VESKA_CH_2_json");
}

QoAmp::~QoAmp()
{
    // Only set once attachAmpParameters has run, so an unattached amplifier unregisters nothing.
    if (listenedParameters != nullptr)
        for (const char* id : listenedIds)
            listenedParameters->removeParameterListener (id, this);
}

void QoAmp::loadModel (int channel, const char* text, size_t length)
{
    // Channel numbers other than 1 and 2 are ignored without effect.
    if (isValidChannel (channel))
        (channel == 2 ? channel2 : channel1).loadModel (text, length);
}

void QoAmp::prepare (double newSampleRate)
{
    // Also rejects NaN, since NaN > 0 is false; the previous rate and coefficients then stay as
    // they were.
    if (!(newSampleRate > 0.0))
        return;

    sampleRate = newSampleRate;

    bassFactor = static_cast<float> (150.0 / sampleRate * twoPi);
    for (auto& set : bass)
    {
        // Bilinear shelf denominator: n = 1/(K+2) and a1 = (K−2)·n; at 48 kHz K ≈ 0.01963, giving
        // n ≈ 0.4951 and a1 ≈ −0.9806.
        set.n = 1.0f / (bassFactor + 2.0f);
        set.a1 = (bassFactor - 2.0f) * set.n;
    }

    middleAngle = static_cast<float> (twoPi / sampleRate);
    middleW0 = middleAngle * 500.0f;
    middleCosTerm = -2.0f * std::cos (middleW0);

    // At 48 kHz this is about 0.1309; n and a1 follow the same pattern as the bass shelf.
    trebleFactor = static_cast<float> (1000.0 / sampleRate * twoPi);
    for (auto& set : treble)
    {
        set.n = 1.0f / (trebleFactor + 2.0f);
        set.a1 = (trebleFactor - 2.0f) * set.n;
    }

    channel1.prepare (sampleRate);
    channel2.prepare (sampleRate);

    // The ramps get their length for the new rate first, and the parameters are reapplied last,
    // because the setters read the n, a1 and middle terms rebuilt above.
    restartVolumeRamps();
    applyAllParameters();
}

void QoAmp::applyAllParameters()
{
    // Same order as listenedIds.
    const std::atomic<float>* const values[] = { ch1orCh2Value, gain1Value,   volume1Value, treble1Value,
                                                 middle1Value,  bass1Value,   gain2Value,   volume2Value,
                                                 treble2Value,  middle2Value, bass2Value };
    static_assert (std::size (values) == std::size (listenedIds));

    for (size_t i = 0; i < std::size (values); ++i)
        if (values[i] != nullptr)
            apply ((int) i, values[i]->load (std::memory_order_relaxed));
}

void QoAmp::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The matching position becomes the slot posted to the audio thread; ids not in the list post
    // nothing.
    for (size_t i = 0; i < std::size (listenedIds); ++i)
        if (parameterID == listenedIds[i])
            changes.post ((int) i, newValue);
}

void QoAmp::applyParameterChanges() noexcept
{
    // Each slot posted since the previous call is applied through apply.
    changes.take ([this] (int slot, float value) { apply (slot, value); });
}

void QoAmp::apply (int slot, float value) noexcept
{
    switch (slot)
    {
        // Any nonzero value selects channel 2, so 0 plays channel 1 and 1 plays channel 2.
        case channelSlot: useChannel2 = value != 0.0f; break;
        case gain1Slot: channel1.setGain (value); break;
        case volume1Slot: setVolume (value, 1); break;
        case treble1Slot: setTreble (value, 1); break;
        case middle1Slot: setMiddle (value, 1); break;
        case bass1Slot: setBass (value, 1); break;
        case gain2Slot: channel2.setGain (value); break;
        case volume2Slot: setVolume (value, 2); break;
        case treble2Slot: setTreble (value, 2); break;
        case middle2Slot: setMiddle (value, 2); break;
        case bass2Slot: setBass (value, 2); break;
        default: break;
    }
}

void QoAmp::setVolume (float decibels, int channel) noexcept
{
    const int k = index (channel);
    // The target is reached over the ramp length set in restartVolumeRamps; for example a channel
    // 1 knob at 0 dB targets 2.5 dB, about 1.334.
    volume[k].setTargetValue (decibelsToGain (decibels + volumeOffset[k]));
}

void QoAmp::setBass (float decibels, int channel) noexcept
{
    if (!isValidChannel (channel))
        return;

    const int k = index (channel);
    const float g = decibelsToGain (decibels + bassOffset[k]);
    auto& set = bass[k];
    // Low shelf: at DC the response is (b0+b1)/(1+a1) = 2gKn/2Kn = g, and at Nyquist it is
    // (b0−b1)/(1−a1) = 4n/4n = 1, so only the lows move by the knob gain.
    set.b0 = (g * bassFactor + 2.0f) * set.n;
    set.b1 = (g * bassFactor - 2.0f) * set.n;
}

void QoAmp::setTreble (float decibels, int channel) noexcept
{
    if (!isValidChannel (channel))
        return;

    const int k = index (channel);
    const float g = decibelsToGain (decibels + trebleOffset[k]);
    auto& set = treble[k];
    // High shelf, the mirror of the bass: at DC the response is 2Kn/2Kn = 1, and at Nyquist it is
    // 4gn/4n = g.
    set.b0 = (trebleFactor + 2.0f * g) * set.n;
    set.b1 = (trebleFactor - 2.0f * g) * set.n;
}

void QoAmp::setMiddle (float decibels, int channel) noexcept
{
    if (!isValidChannel (channel))
        return;

    const int k = index (channel);
    // Q widens with the boost or cut: 1.2 at 0 dB, 1.6 at ±9 dB.
    const float q = (std::abs (decibels) + 9.0f) / 18.0f * 0.8f + 0.8f;
    // a is the square root of the linear peak gain, since it uses dB/40.
    const float a = std::pow (10.0f, (decibels + middleOffset[k]) * 0.025f);
    const float alpha = std::sin (middleW0) / q;
    // Every term is divided by a0 = 1 + alpha/a. At a total of 0 dB, a = 1, so b0 = 1 and b2
    // equals a2, giving a flat response.
    const float n = 1.0f / (1.0f + alpha / a);

    auto& set = middle[k];
    set.b0 = (1.0f + alpha * a) * n;
    set.b1 = middleCosTerm * n;
    // Both equal −2cos w0 / a0, so one value serves both.
    set.a1 = set.b1;
    set.b2 = (1.0f - alpha * a) * n;
    set.a2 = (1.0f - alpha / a) * n;
}

void QoAmp::restartVolumeRamps() noexcept
{
    // A quarter second of samples, for example 12000 at 48 kHz; reset() also jumps each ramp to
    // its target.
    const int rampLength = static_cast<int> (std::floor (sampleRate * 0.25));
    for (auto& v : volume)
        v.reset (rampLength);
}

void QoAmp::reset (bool resetModel) noexcept
{
    // Clears the tone memories shared by both channels; the coefficients are left as they are.
    bassX1 = bassY1 = 0.0f;
    middleX1 = middleX2 = middleY1 = middleY2 = 0.0f;
    trebleX1 = trebleY1 = 0.0f;

    channel1.reset (resetModel);
    channel2.reset (resetModel);
    restartVolumeRamps();
}

void QoAmp::process (float* samples, int numSamples) noexcept
{
    // With the amplifier off, the buffer passes through untouched.
    if (!RawParameter::isOn (isAmpOnValue) || samples == nullptr || numSamples <= 0)
        return;

    // The channel and its coefficients are picked once per block, so a switch takes effect at the
    // next block.
    const int k = useChannel2 ? 1 : 0;
    auto& channel = k == 1 ? channel2 : channel1;

    const ShelfCoefficients lo = bass[k];
    const PeakCoefficients mid = middle[k];
    // Filter state is copied to locals and written back after the loop, so each filter continues
    // seamlessly from the previous block.
    float bx1 = bassX1, by1 = bassY1;
    float mx1 = middleX1, mx2 = middleX2, my1 = middleY1, my2 = middleY2;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        // Direct-form first-order shelf; its output feeds the peaking filter rather than the
        // buffer.
        const float shelved = lo.b0 * x + lo.b1 * bx1 - lo.a1 * by1;
        bx1 = x;
        by1 = shelved;

        const float y = mid.b0 * shelved + mid.b1 * mx1 + mid.b2 * mx2 - mid.a1 * my1 - mid.a2 * my2;
        mx2 = mx1;
        mx1 = shelved;
        my2 = my1;
        my1 = y;
        samples[i] = y;
    }

    bassX1 = bx1;
    bassY1 = by1;
    middleX1 = mx1;
    middleX2 = mx2;
    middleY1 = my1;
    middleY2 = my2;

    // The model runs in place on the tone-shaped signal before the treble shelf.
    channel.process (samples, numSamples);

    const ShelfCoefficients hi = treble[k];
    auto& gain = volume[k];
    float tx1 = trebleX1, ty1 = trebleY1;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float t = hi.b0 * x + hi.b1 * tx1 - hi.a1 * ty1;
        tx1 = x;
        ty1 = t;
        // Only the selected channel's ramp advances; the other holds its current value until it is
        // played.
        samples[i] = t * gain.getNextValue();
    }

    trebleX1 = tx1;
    trebleY1 = ty1;
}

void attachAmpParameters (QoAmp& amp, juce::AudioProcessorValueTreeState& parameters)
{
    amp.isAmpOnValue = parameters.getRawParameterValue (ParameterIds::isAmpOn);
    amp.ch1orCh2Value = parameters.getRawParameterValue (ParameterIds::ch1orCh2);
    amp.gain1Value = parameters.getRawParameterValue (ParameterIds::gain1);
    amp.volume1Value = parameters.getRawParameterValue (ParameterIds::volume1);
    amp.treble1Value = parameters.getRawParameterValue (ParameterIds::treble1);
    amp.middle1Value = parameters.getRawParameterValue (ParameterIds::middle1);
    amp.bass1Value = parameters.getRawParameterValue (ParameterIds::bass1);
    amp.gain2Value = parameters.getRawParameterValue (ParameterIds::gain2);
    amp.volume2Value = parameters.getRawParameterValue (ParameterIds::volume2);
    amp.treble2Value = parameters.getRawParameterValue (ParameterIds::treble2);
    amp.middle2Value = parameters.getRawParameterValue (ParameterIds::middle2);
    amp.bass2Value = parameters.getRawParameterValue (ParameterIds::bass2);

    for (const char* id : listenedIds)
        parameters.addParameterListener (id, &amp);

    // Stored last; the destructor uses it to unregister the same eleven ids.
    amp.listenedParameters = &parameters;
}
