/*
 * Runs one amp channel over a block of mono samples: an input stage, then per sample a recurrent
 * network fed the sample and a ramped gain, whose dense output is added to the dry sample, then a
 * 30 Hz high-pass and a startup mute and fade. prepare must come before process and setGain, since
 * it sets the ramp length, filter and fade step from the rate; loadModel restarts the network and
 * the fade.
 */
#include "AmpChannel.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925;
constexpr float gainRampMs = 250.0f;
constexpr float fadeSeconds = 0.3f;
} // namespace

AmpChannel::AmpChannel() = default;

void AmpChannel::loadModel (const char* text, std::size_t length)
{
    if (text != nullptr)
    {
        // A text that is not JSON makes parse throw before either network takes weights.
        const auto model = nlohmann::json::parse (text, text + length);
        lstm.loadWeights (model);
        dense.loadWeights (model);
    }

    lstm.reset();
    fadeElapsed = 0.0f;
    fadeActive = true;
}

void AmpChannel::prepare (double newSampleRate)
{
    if (!(newSampleRate > 0.0))
        return;

    sampleRate = newSampleRate;

    // At 48 kHz or below the delay is 1; at 96 kHz it is 96000 / 48000 = 2.
    lstm.setStateDelay (sampleRate <= 48000.0 ? 1.0f : static_cast<float> (sampleRate / 48000.0));
    lstm.reset();

    highPass.w = static_cast<float> (twoPi / sampleRate);
    highPass.frequency = 30.0f;
    highPass.gainDb = 0.0f;
    highPass.q = 0.707f;
    highPass.type = BiquadFilter::highPass;
    highPass.updateCoefficients();
    highPass.reset();

    samplesPerMs = static_cast<float> (sampleRate * 0.001);
    // At 48 kHz this is 48 × 250 = 12000 samples of ramp.
    gainCountdown = static_cast<int> (samplesPerMs * gainRampMs);

    inputStage.prepare (sampleRate);

    fadeStep = static_cast<float> (1.0 / (sampleRate * fadeSeconds));
}

void AmpChannel::setGain (float value) noexcept
{
    gainTarget = value;
    gainCountdown = static_cast<int> (samplesPerMs * gainRampMs);
}

void AmpChannel::reset (bool resetModel) noexcept
{
    if (resetModel)
    {
        lstm.reset();
        highPass.reset();
    }

    gainCurrent = gainTarget;
    inputStage.reset();
}

void AmpChannel::process (float* samples, int count) noexcept
{
    if (samples == nullptr || count <= 0)
        return;

    processInputStage (samples, count);

    for (int i = 0; i < count; ++i)
    {
        float g = gainTarget;
        if (gainCountdown > 0)
        {
            // Moves a 1/countdown share of the remaining distance each sample, which gives equal
            // steps: at countdown 1 the gain lands exactly on the target.
            gainCurrent += (gainTarget - gainCurrent) / static_cast<float> (gainCountdown);
            --gainCountdown;
            g = gainCurrent;
        }

        const float x = samples[i];
        lstm.step (x, g);
        modelOutput = dense.forward (lstm.getOutputs());
        samples[i] = x + modelOutput;
    }

    highPass.process (samples, count);
    applyStartupFade (samples, count);
}

void AmpChannel::processInputStage (float* samples, int count) noexcept
{
    inputStage.process (samples, count);
}

void AmpChannel::applyStartupFade (float* samples, int count) noexcept
{
    if (!fadeActive || samples == nullptr || count <= 0)
        return;

    if (fadeElapsed < fadeSeconds)
    {
        // The block that crosses the mute time is still muted whole.
        fadeElapsed += static_cast<float> (count / sampleRate);
        for (int i = 0; i < count; ++i)
            samples[i] *= 0.0f;
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        samples[i] *= fadeGain;
        fadeGain += fadeStep;
        // Once the gain reaches 1 the rest of the block is left as it is, and later calls return
        // at once until loadModel restarts the fade.
        if (fadeGain >= 1.0f)
        {
            fadeActive = false;
            return;
        }
    }
}
