#include "OutputLimiter.h"

#include <cmath>
#include <limits>

void OutputLimiter::prepare (double sampleRate)
{
    samplesPerMs = static_cast<float> (sampleRate * 0.001);
    attackCoef = 0.0f;
    releaseCoef = std::pow (0.01f, 1.0f / (samplesPerMs * 300.0f));
    ceiling = std::pow (10.0f, -0.025f);
}

void OutputLimiter::process (float* samples, int numSamples, int channel) noexcept
{
    if (numSamples <= 0 || channel < 0 || channel > 1)
        return;

    // An envelope that is not a finite number would let every later sample through
    // unlimited: it starts again from rest.
    float env = std::isfinite (envelope[channel]) ? envelope[channel] : 0.0f;
    const float attack = attackCoef, release = releaseCoef, limit = ceiling;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float a = std::abs (x);

        // Infinity or NaN cannot be scaled down; it is left as it is for the processor's
        // guard, which silences the block, and it never reaches the envelope.
        if (! (a <= std::numeric_limits<float>::max()))
            continue;

        env = (env - a) * (a > env ? attack : release) + a;

        // The envelope is never below |x|, so the scaled sample is at most the ceiling;
        // the clamp only removes the rounding of the division, which could leave the
        // sample one step above it.
        if (env > limit)
            samples[i] = juce::jlimit (-limit, limit, x * limit / env);
    }

    envelope[channel] = env;
}

void OutputLimiter::reset() noexcept
{
    envelope[0] = 0.0f;
    envelope[1] = 0.0f;
}
