#include "OutputLimiter.h"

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

    float env = envelope[channel];
    const float attack = attackCoef, release = releaseCoef, limit = ceiling;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float a = std::abs (x);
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
