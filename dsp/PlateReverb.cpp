#include "PlateReverb.h"
#include "BiquadFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float placeholderRate = 48000.0f;
constexpr float tankDecay = 0.2435f;
constexpr float inputFilterHz = 2860.0f;
constexpr float dampingHz = 9300.0f;
constexpr float modulationDepthSeconds = 0.00054f;
// What each run of the state-variable filters adds to its integrator, so that a dying
// input never leaves it in denormals.
constexpr double denormalOffset = 1.0e-25;

int wholeSamples (float fs, float seconds, int largest) noexcept
{
    return std::clamp ((int) std::floor (fs * seconds), 0, std::max (0, largest));
}
} // namespace

//==============================================================================
void PlateReverb::StateVariableFilter::design (float fs, float hz) noexcept
{
    internalRate = 4.0f * fs;
    type = 0;
    frequency = hz;
    q = 1.0f;
    damping = 2.0f / q;
    g = 2.0f * std::sin (3.14159265358979f * frequency / internalRate);

    // One run:  low += g band + e;  high = x - low - damping band;  band += g high.
    // As a map of (low, band):  low' = low + g band + e,
    //                           band' = -g low + (1 - g^2 - g damping) band + g x - g e.
    const double gd = g, dd = damping;
    const double run[2][2] = { { 1.0, gd }, { -gd, 1.0 - gd * gd - gd * dd } };
    const double runInput[2] = { 0.0, gd };
    const double runOffset[2] = { denormalOffset, -gd * denormalOffset };

    // Four runs: M^4, and (M^3 + M^2 + M + 1) applied to the input and offset columns.
    double power[2][2] = { { 1.0, 0.0 }, { 0.0, 1.0 } };
    double sum[2][2] = { { 0.0, 0.0 }, { 0.0, 0.0 } };
    for (int run4 = 0; run4 < 4; ++run4)
    {
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                sum[r][c] += power[r][c];

        double next[2][2];
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                next[r][c] = run[r][0] * power[0][c] + run[r][1] * power[1][c];
        std::copy (&next[0][0], &next[0][0] + 4, &power[0][0]);
    }

    for (int r = 0; r < 2; ++r)
    {
        stepMatrix[(size_t) (2 * r)] = (float) power[r][0];
        stepMatrix[(size_t) (2 * r + 1)] = (float) power[r][1];
        stepInput[(size_t) r] = (float) (sum[r][0] * runInput[0] + sum[r][1] * runInput[1]);
        stepOffset[(size_t) r] = (float) (sum[r][0] * runOffset[0] + sum[r][1] * runOffset[1]);
    }
}

float PlateReverb::StateVariableFilter::process (float input) noexcept
{
    const auto newLow = stepMatrix[0] * low + stepMatrix[1] * band + stepInput[0] * input + stepOffset[0];
    const auto newBand = stepMatrix[2] * low + stepMatrix[3] * band + stepInput[1] * input + stepOffset[1];
    low = newLow;
    band = newBand;

    output = low;
    return output;
}

//==============================================================================
PlateReverb::Ring::Ring (int capacity, float lengthSeconds, std::initializer_list<float> offsets)
    : buffer ((size_t) capacity), seconds (lengthSeconds)
{
    for (auto offset : offsets)
        tapOffsets[(size_t) numTaps++] = offset;
}

void PlateReverb::Ring::prepare (float fs) noexcept
{
    length = wholeSamples (fs, seconds, (int) buffer.size() - 1);
    position = 0;

    for (int i = 0; i < numTaps; ++i)
        tapDistances[(size_t) i] = wholeSamples (fs, tapOffsets[(size_t) i], length - 1);
}

void PlateReverb::Ring::push (float x) noexcept
{
    buffer[(size_t) position] = x;

    if (++position >= length)
        position = 0;
}

float PlateReverb::Allpass::process (float x) noexcept
{
    const auto a = ring.front();
    const auto v = x - g * a;
    ring.push (v);
    return g * v + a;
}

void PlateReverb::ModulatedAllpass::prepare (float fs) noexcept
{
    line.prepare (fs);
    line.writeIndex = 0;
    line.readBase = 0;
    baseDelay = (float) wholeSamples (fs, baseSeconds, capacity - 1);
    lfo.prepare (fs);
    lfo.setFrequency (rateHz);
    lfo.amplitude = fs * modulationDepthSeconds;
}

float PlateReverb::ModulatedAllpass::process (float x) noexcept
{
    const auto a = line.read (baseDelay + lfo.step());
    line.advanceRead();
    const auto v = x + g * a;
    line.write (v);
    return a - g * v;
}

std::array<PlateReverb::Ring*, 12> PlateReverb::rings() noexcept
{
    return { &tank[0], &tank[1], &tank[2], &tank[3], &earlyLeft, &earlyRight, &diffusers[0].ring,
             &diffusers[1].ring, &diffusers[2].ring, &diffusers[3].ring, &tankAllpasses[0].ring,
             &tankAllpasses[1].ring };
}

//==============================================================================
PlateReverb::PlateReverb()
    : tank { Ring (36000, 0.15f, { 0.067f, 0.011f, 0.121f }), Ring (36000, 0.12f, { 0.036f, 0.089f, 0.0f }),
             Ring (36000, 0.14f, { 0.0089f, 0.099f, 0.0f }), Ring (36000, 0.11f, { 0.067f, 0.0041f, 0.0f }) },
      earlyLeft (20000, 0.089f, { 0.0199f, 0.0219f, 0.0354f, 0.0389f, 0.0414f, 0.0692f, 0.0f }),
      earlyRight (20000, 0.069f, { 0.0099f, 0.011f, 0.0182f, 0.0189f, 0.0213f, 0.0431f, 0.0f }),
      diffusers { Allpass { Ring (6000, 0.0048f, {}), 0.75f }, Allpass { Ring (6000, 0.0036f, {}), 0.75f },
                  Allpass { Ring (6000, 0.0127f, {}), 0.625f }, Allpass { Ring (6000, 0.0093f, {}), 0.625f } },
      tankAllpasses { Allpass { Ring (20000, 0.06f, { 0.006f, 0.041f, 0.0f }), 0.3935f },
                      Allpass { Ring (20000, 0.089f, { 0.031f, 0.011f, 0.0f }), 0.3935f } }
{
    modulated[0].baseSeconds = 0.02f;
    modulated[0].rateHz = 1.2f;
    modulated[1].baseSeconds = 0.03f;
    modulated[1].rateHz = 0.8f;

    for (auto* ring : rings())
        clearSpans.push_back ({ ring->buffer.data(), (int) ring->buffer.size() });

    for (auto& allpass : modulated)
        clearSpans.push_back ({ allpass.line.buffer.data(), allpass.line.size });

    // Lengths for the 48 kHz placeholder; `sampleRate` stays 0 so the first preparation runs.
    // The fresh buffers read as zero already: the clear that setRate starts is done. Nothing
    // is made resident before a real preparation.
    setRate (placeholderRate);
    sampleRate = 0.0f;
    clearSpan = (int) clearSpans.size();
}

void PlateReverb::prepare (float newSampleRate) noexcept
{
    setRate (newSampleRate);

    for (auto* ring : rings())
        ring->buffer.makeResident ((size_t) ring->length);

    for (auto& allpass : modulated)
        allpass.line.makeResident();
}

void PlateReverb::setRate (float newSampleRate) noexcept
{
    if ((int) newSampleRate == (int) sampleRate || newSampleRate <= 0.0f)
        return;

    sampleRate = newSampleRate;

    // The filters are stable only well below Nyquist (9300 Hz needs a rate above 17 kHz):
    // at low rates their corners move down with the rate.
    for (auto& filter : inputFilters)
        filter.design (sampleRate, BiquadFilter::limitedFrequency (inputFilterHz, sampleRate));

    for (auto& filter : dampingFilters)
        filter.design (sampleRate, BiquadFilter::limitedFrequency (dampingHz, sampleRate));

    size_t span = 0;
    for (auto* ring : rings())
    {
        ring->prepare (sampleRate);
        // Only the first `length` samples (at least one) are ever read at this rate.
        clearSpans[span++].size = std::max (1, ring->length);
    }

    for (auto& allpass : modulated)
        allpass.prepare (sampleRate);

    reset();
}

void PlateReverb::reset() noexcept
{
    for (auto* filter : { &inputFilters[0], &inputFilters[1], &dampingFilters[0], &dampingFilters[1] })
        filter->clear();

    // Positions return to their start as well, so every tap keeps its distance from the
    // write position whatever lengths an earlier rate left behind.
    for (auto* ring : rings())
    {
        ring->position = 0;
        for (int i = 0; i < ring->numTaps; ++i)
            ring->tapDistances[(size_t) i] = wholeSamples (sampleRate > 0.0f ? sampleRate : placeholderRate,
                                                   ring->tapOffsets[(size_t) i], ring->length - 1);
    }

    for (auto& allpass : modulated)
    {
        allpass.line.writeIndex = 0;
        allpass.line.readBase = 0;
        allpass.lfo.reset();
    }

    feedbackLeft = feedbackRight = 0.0f;
    clearSpan = 0;
    clearOffset = 0;
}

void PlateReverb::stepClear() noexcept
{
    auto budget = clearBudget;

    while (budget > 0 && clearSpan < (int) clearSpans.size())
    {
        auto& span = clearSpans[(size_t) clearSpan];
        const auto count = std::min (budget, span.size - clearOffset);
        std::fill (span.data + clearOffset, span.data + clearOffset + count, 0.0f);
        clearOffset += count;
        budget -= count;

        if (clearOffset >= span.size)
        {
            ++clearSpan;
            clearOffset = 0;
        }
    }
}

void PlateReverb::finishClear() noexcept
{
    while (isClearing())
        stepClear();
}

void PlateReverb::process (float* left, float* right, int numSamples, bool tailOnly) noexcept
{
    if (isClearing())
    {
        stepClear();

        if (isClearing())
        {
            for (int i = 0; i < numSamples; ++i)
            {
                left[i] *= outputGain;
                right[i] *= outputGain;
            }
            return;
        }
    }

    const auto k = tailOnly ? 0.0f : 1.0f;
    const auto wet = wetGain;
    const auto gain = outputGain;
    auto& [t0, t1, t2, t3] = tank;
    auto& ap1 = tankAllpasses[0];
    auto& ap2 = tankAllpasses[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto inL = left[i];
        const auto inR = right[i];
        const auto fL = inputFilters[0].process (k * inL);
        const auto fR = inputFilters[1].process (k * inR);

        // Early reflections: every read of this sample comes before its write.
        const auto eL = 1.1f * earlyLeft.front() + 0.6f * earlyLeft.tap (1) + 0.4f * earlyLeft.tap (2)
                        + 0.3f * earlyLeft.tap (3) + 0.3f * earlyLeft.tap (4) + 0.1f * earlyLeft.tap (5)
                        + 0.5f * (0.4f * fL + 0.2f * fR);
        earlyLeft.push (0.5f * fL + 0.3f * fR);

        const auto eR = 1.1f * earlyRight.front() + 0.6f * earlyRight.tap (1) + 0.4f * earlyRight.tap (2)
                        + 0.3f * earlyRight.tap (3) + 0.3f * earlyRight.tap (4) + 0.1f * earlyRight.tap (5)
                        + 0.5f * (0.2f * fL + 0.4f * fR);
        earlyRight.push (0.3f * fL + 0.5f * fR);

        auto b = 0.5f * (fL + fR);
        for (auto& diffuser : diffusers)
            b = diffuser.process (b);

        // Each half hears the other half's output of the previous sample.
        auto u = modulated[0].process (b + feedbackRight);
        auto y = t0.front();
        t0.push (u);
        u = ap1.process (dampingFilters[0].process (y));
        const auto endL = t1.front();
        t1.push (u);

        auto v = modulated[1].process (b + feedbackLeft);
        y = t2.front();
        t2.push (v);
        v = ap2.process (dampingFilters[1].process (y));
        const auto endR = t3.front();
        t3.push (v);

        feedbackLeft = tankDecay * endL;
        feedbackRight = tankDecay * endR;

        const auto tL = 0.6f * (t2.tap (0) + t2.tap (1) - ap2.ring.tap (0) + t3.tap (0) - t0.tap (0) - ap1.ring.tap (0) - t1.tap (0));
        const auto tR = 0.6f * (t0.tap (2) + t0.tap (1) - ap1.ring.tap (1) + t1.tap (1) - t2.tap (2) - ap2.ring.tap (1) - t3.tap (1));

        const auto wetL = 0.52f * eL + 0.48f * tL;
        const auto wetR = 0.48f * tR + 0.52f * eR;
        left[i] = (wet * wetL + inL) * gain;
        right[i] = (wet * wetR + inR) * gain;
    }
}
