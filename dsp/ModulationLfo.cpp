/*
 * Recomputes the per-sample phase step, twoPi·frequency/sampleRate, whenever either the rate or
 * the frequency changes.
 */
#include "ModulationLfo.h"

void ModulationLfo::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    increment = twoPi * frequency / sampleRate;
}

void ModulationLfo::setFrequency (float hz) noexcept
{
    frequency = hz;
    increment = twoPi * frequency / sampleRate;
}
