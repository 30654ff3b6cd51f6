#pragma once

#include <cmath>

/** The small sine oscillator that the chorus, phaser, delay and reverb step once per sample.
    A plain record: owners set `frequency`, `increment` and `amplitude` for their own use.
    The phase is never re-aligned, so changing the rate does not click. */
struct ModulationLfo final
{
    float twoPi = 8.0f * std::atan (1.0f);
    float sampleRate = 48000.0f;
    float frequency = 440.0f;
    float phase = 0.0f;
    float increment = 8.0f * std::atan (1.0f) * 440.0f / 48000.0f;
    float amplitude = 1.0f;

    /** Takes a new sample rate (Hz) and recomputes the increment for the current frequency.
        Any thread that owns the record; not concurrently with `step`. */
    void prepare (float newSampleRate) noexcept;

    /** Sets the rate in Hz; the increment follows, the phase stays. */
    void setFrequency (float hz) noexcept;

    /** Restarts the oscillator at phase 0. */
    void reset() noexcept { phase = 0.0f; }

    /** The current value sin(phase) · amplitude, then advances the phase by one sample. */
    float step() noexcept
    {
        const auto s = std::sin (phase);
        phase += increment;

        if (phase >= twoPi)
            phase -= twoPi;

        return s * amplitude;
    }

    /** The next `count` values of `step`, in order, into `values`. A loop that has its LFO
        values ready needs no call to the sine inside, which would make it save and restore
        every register it holds each sample. */
    void fill (float* values, int count) noexcept
    {
        auto local = *this;
        for (int i = 0; i < count; ++i)
            values[i] = local.step();
        phase = local.phase;
    }
};
