#pragma once

#include "dsp/CabIrSelection.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace test
{
/** Feeds a unit impulse followed by silence through the cabinet and returns the index of
    the largest output sample over the first block. */
inline int peakPositionOfImpulseResponse (CabIrSelection& cabinet, int blockSize)
{
    std::vector<float> samples ((size_t) blockSize, 0.0f);
    samples[0] = 1.0f;
    cabinet.reset();
    cabinet.process (samples.data(), blockSize);

    const auto peak = std::max_element (samples.begin(), samples.end(),
                                        [] (float a, float b) { return std::abs (a) < std::abs (b); });
    return (int) std::distance (samples.begin(), peak);
}
} // namespace test
