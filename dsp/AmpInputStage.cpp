/*
 * Shapes a block in place: negative samples are scaled, the diode clipper runs, then each sample
 * is trimmed and limited to ±1.
 */
#include "AmpInputStage.h"

#include <algorithm>
#include <cmath>

AmpInputStage::AmpInputStage() noexcept
    : negativeGain (std::pow (10.0f, 0.035f)), outputTrim (std::pow (10.0f, -0.0175f))
{
    clipper.setIdealityFactors (1.97, 1.94);
    prepare (48000.0);
    reset();
}

void AmpInputStage::prepare (double sampleRate) noexcept
{
    // The negated test also rejects NaN, so the previous sample period stays.
    if (!(sampleRate > 0.0))
        return;

    clipper.samplePeriod = 1.0 / sampleRate;
    clipper.sectionB.setHighPass (20.0, clipper.samplePeriod);
}

void AmpInputStage::reset() noexcept
{
    clipper.reset();
}

void AmpInputStage::process (float* samples, int count) noexcept
{
    if (samples == nullptr || count <= 0)
        return;

    // Scaling only negative samples before the clipper makes the clipping asymmetric.
    for (int i = 0; i < count; ++i)
        if (samples[i] < 0.0f)
            samples[i] *= negativeGain;

    clipper.process (samples, count);

    for (int i = 0; i < count; ++i)
        samples[i] = std::clamp (samples[i] * outputTrim, -1.0f, 1.0f);
}
