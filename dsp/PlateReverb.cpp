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
// Samples per pass of the sample loop, which keeps its LFO values in stack arrays.
constexpr int chunkLength = 256;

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

    // Everything the sample loop touches is a local copy, handed back at the end: on the
    // members every store into a ring would force the compiler to reload all of them. The
    // modulated all-passes' LFO values are ready in stack arrays, so the loop calls nothing.
    const auto k = tailOnly ? 0.0f : 1.0f;
    const auto wet = wetGain;
    const auto gain = outputGain;
    auto inL = inputFilters[0], inR = inputFilters[1];
    auto damp0 = dampingFilters[0], damp1 = dampingFilters[1];
    auto earlyL = earlyLeft.cursor(), earlyR = earlyRight.cursor();
    auto t0 = tank[0].cursor(), t1 = tank[1].cursor(), t2 = tank[2].cursor(), t3 = tank[3].cursor();
    auto d0 = diffusers[0].ring.cursor(), d1 = diffusers[1].ring.cursor(), d2 = diffusers[2].ring.cursor(),
         d3 = diffusers[3].ring.cursor();
    const float g0 = diffusers[0].g, g1 = diffusers[1].g, g2 = diffusers[2].g, g3 = diffusers[3].g;
    auto ap1 = tankAllpasses[0].ring.cursor(), ap2 = tankAllpasses[1].ring.cursor();
    const float gAp1 = tankAllpasses[0].g, gAp2 = tankAllpasses[1].g;
    auto m0 = modulated[0].line.cursor(), m1 = modulated[1].line.cursor();
    auto backLeft = feedbackLeft, backRight = feedbackRight;
    float swing0[chunkLength], swing1[chunkLength];

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int count = std::min (chunkLength, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;
        modulated[0].lfo.fill (swing0, count);
        modulated[1].lfo.fill (swing1, count);

        for (int i = 0; i < count; ++i)
        {
            const auto xL = l[i];
            const auto xR = r[i];
            const auto fL = inL.process (k * xL);
            const auto fR = inR.process (k * xR);

            // Early reflections: every read of this sample comes before its write.
            const auto eL = 1.1f * earlyL.front() + 0.6f * earlyL.tap (1) + 0.4f * earlyL.tap (2)
                            + 0.3f * earlyL.tap (3) + 0.3f * earlyL.tap (4) + 0.1f * earlyL.tap (5)
                            + 0.5f * (0.4f * fL + 0.2f * fR);
            earlyL.push (0.5f * fL + 0.3f * fR);

            const auto eR = 1.1f * earlyR.front() + 0.6f * earlyR.tap (1) + 0.4f * earlyR.tap (2)
                            + 0.3f * earlyR.tap (3) + 0.3f * earlyR.tap (4) + 0.1f * earlyR.tap (5)
                            + 0.5f * (0.2f * fL + 0.4f * fR);
            earlyR.push (0.3f * fL + 0.5f * fR);

            auto b = 0.5f * (fL + fR);
            b = Allpass::process (d0, g0, b);
            b = Allpass::process (d1, g1, b);
            b = Allpass::process (d2, g2, b);
            b = Allpass::process (d3, g3, b);

            // Each half hears the other half's output of the previous sample.
            auto u = modulated[0].process (m0, swing0[i], b + backRight);
            auto y = t0.front();
            t0.push (u);
            u = Allpass::process (ap1, gAp1, damp0.process (y));
            const auto endL = t1.front();
            t1.push (u);

            auto v = modulated[1].process (m1, swing1[i], b + backLeft);
            y = t2.front();
            t2.push (v);
            v = Allpass::process (ap2, gAp2, damp1.process (y));
            const auto endR = t3.front();
            t3.push (v);

            backLeft = tankDecay * endL;
            backRight = tankDecay * endR;

            const auto tL = 0.6f * (t2.tap (0) + t2.tap (1) - ap2.tap (0) + t3.tap (0) - t0.tap (0) - ap1.tap (0) - t1.tap (0));
            const auto tR = 0.6f * (t0.tap (2) + t0.tap (1) - ap1.tap (1) + t1.tap (1) - t2.tap (2) - ap2.tap (1) - t3.tap (1));

            const auto wetL = 0.52f * eL + 0.48f * tL;
            const auto wetR = 0.48f * tR + 0.52f * eR;
            l[i] = (wet * wetL + xL) * gain;
            r[i] = (wet * wetR + xR) * gain;
        }
    }

    inputFilters = { inL, inR };
    dampingFilters = { damp0, damp1 };
    earlyLeft.keep (earlyL);
    earlyRight.keep (earlyR);
    tank[0].keep (t0);
    tank[1].keep (t1);
    tank[2].keep (t2);
    tank[3].keep (t3);
    diffusers[0].ring.keep (d0);
    diffusers[1].ring.keep (d1);
    diffusers[2].ring.keep (d2);
    diffusers[3].ring.keep (d3);
    tankAllpasses[0].ring.keep (ap1);
    tankAllpasses[1].ring.keep (ap2);
    modulated[0].line.keep (m0);
    modulated[1].line.keep (m1);
    feedbackLeft = backLeft;
    feedbackRight = backRight;
}
