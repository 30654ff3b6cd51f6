#include "DynamicDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float decisionFloor = 0.01f;
} // namespace

DynamicDetector::DynamicDetector()
    : lowSquares ((size_t) rmsRingSize),
      highSquares ((size_t) rmsRingSize),
      decisions ((size_t) decisionRingSize)
{
    for (auto& filter : lowPass)
        filter.type = BiquadFilter::lowPass;

    for (auto& filter : highPass)
        filter.type = BiquadFilter::highPass;
}

void DynamicDetector::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    w = (float) (6.283185307179586 / (double) newSampleRate);

    // The rings wrap at their full size at every rate: all of them is reached, and made
    // resident here rather than page by page on the audio thread.
    for (auto* ring : { &lowSquares, &highSquares, &decisions })
        ring->makeResident (ring->size());
}

void DynamicDetector::setCrossover (float balance) noexcept
{
    const auto crossoverHz = 700.0f - 200.0f * balance;

    for (auto* filter : { &lowPass[0], &lowPass[1], &highPass[0], &highPass[1] })
    {
        filter->w = w;
        filter->frequency = crossoverHz;
        filter->q = 0.707f;
        filter->updateCoefficients();
    }

    highWeight = 1.5f * balance + 2.0f;
}

void DynamicDetector::setWindows (float smoothing) noexcept
{
    // At very high rates W2 would outgrow its ring; the windows stop at the rings' sizes.
    const auto rms = std::clamp ((int) ((0.2f * smoothing + 0.35f) * sampleRate), 1, rmsRingSize);
    const auto decision = std::clamp ((int) ((1.5f * smoothing + 0.3f) * sampleRate), 1, decisionRingSize);
    requestedRmsWindow.store (rms);
    requestedDecisionWindow.store (decision);
}

void DynamicDetector::reset() noexcept
{
    resetPending.store (false);

    for (auto* filter : { &lowPass[0], &lowPass[1], &highPass[0], &highPass[1] })
        filter->reset();

    lowSum = highSum = decisionSum = 0.0;
    rmsIndex = decisionIndex = 0;
    rmsWritten = decisionWritten = 0;
    isLead = 0.0f;
    leadAmount.store (0.0f);
}

void DynamicDetector::requestReset() noexcept
{
    leadAmount.store (0.0f);
    resetPending.store (true);
}

void DynamicDetector::moveWindow (const LazyZeroedBuffer& ring, int index, int written, int oldWindow, int newWindow,
                                  double& sum) noexcept
{
    // The value of age a (1 = newest) sits a slots behind the write index; only the values
    // written since the last reset count.
    const auto size = (int) ring.size();
    const auto first = std::min (oldWindow, newWindow) + 1;
    const auto last = std::min (std::max (oldWindow, newWindow), written);
    const auto sign = newWindow > oldWindow ? 1.0 : -1.0;

    for (int age = first; age <= last; ++age)
        sum += sign * (double) ring[(size_t) ((index - age + size) % size)];
}

void DynamicDetector::applyWindows() noexcept
{
    const auto newRms = requestedRmsWindow.load (std::memory_order_relaxed);
    if (newRms != rmsWindow)
    {
        moveWindow (lowSquares, rmsIndex, rmsWritten, rmsWindow, newRms, lowSum);
        moveWindow (highSquares, rmsIndex, rmsWritten, rmsWindow, newRms, highSum);
        rmsWindow = newRms;
        inverseRmsWindow = 1.0f / (float) newRms;
    }

    const auto newDecision = requestedDecisionWindow.load (std::memory_order_relaxed);
    if (newDecision != decisionWindow)
    {
        moveWindow (decisions, decisionIndex, decisionWritten, decisionWindow, newDecision, decisionSum);
        decisionWindow = newDecision;
        inverseDecisionWindow = 1.0f / (float) newDecision;
    }
}

void DynamicDetector::process (const float* samples, float inputGain, int numSamples) noexcept
{
    if (! enabled.load (std::memory_order_relaxed))
        return;

    if (resetPending.load (std::memory_order_relaxed))
        reset();

    applyWindows();
    auto amount = leadAmount.load (std::memory_order_relaxed);

    // The loop runs on local copies of the running state, handed back at the end: on the
    // members every store into a ring would force the compiler to reload them. The ring
    // index of the value leaving a window is index - window + size, below twice the size,
    // so one conditional subtraction wraps it (no division per sample).
    float* const lowRing = lowSquares.data();
    float* const highRing = highSquares.data();
    float* const decisionRing = decisions.data();
    const int rmsSpan = rmsWindow, decisionSpan = decisionWindow;
    const float inverseRms = inverseRmsWindow, inverseDecision = inverseDecisionWindow;
    const float lowFactor = lowWeight, highFactor = highWeight;
    double lows = lowSum, highs = highSum, decided = decisionSum;
    int rmsAt = rmsIndex, rmsCount = rmsWritten, decisionAt = decisionIndex, decisionCount = decisionWritten;
    float lead = isLead;
    const auto wrap = [] (int index, int size) { return index >= size ? index - size : index; };

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int count = std::min (chunkSize, numSamples - start);

        for (int i = 0; i < count; ++i)
            lowChunk[(size_t) i] = highChunk[(size_t) i] = samples[start + i] * inputGain;

        // Fourth-order bands: each section run twice in cascade.
        lowPass[0].process (lowChunk.data(), count);
        lowPass[1].process (lowChunk.data(), count);
        highPass[0].process (highChunk.data(), count);
        highPass[1].process (highChunk.data(), count);

        for (int i = 0; i < count; ++i)
        {
            const auto lo = lowChunk[(size_t) i] * lowChunk[(size_t) i];
            const auto hi = highChunk[(size_t) i] * highChunk[(size_t) i];

            if (rmsCount >= rmsSpan)
            {
                const auto leaving = (size_t) wrap (rmsAt - rmsSpan + rmsRingSize, rmsRingSize);
                lows -= lowRing[leaving];
                highs -= highRing[leaving];
            }

            lowRing[(size_t) rmsAt] = lo;
            highRing[(size_t) rmsAt] = hi;
            lows += lo;
            highs += hi;
            rmsAt = rmsAt + 1 < rmsRingSize ? rmsAt + 1 : 0;
            rmsCount = std::min (rmsCount + 1, rmsRingSize);

            const auto low = std::sqrt (std::abs ((float) lows) * inverseRms) * lowFactor;
            const auto high = std::sqrt (std::abs ((float) highs) * inverseRms) * highFactor;

            // Below the floor (silence) the last decision holds.
            if (low >= decisionFloor || high >= decisionFloor)
                lead = high >= low ? 1.0f : 0.0f;

            if (decisionCount >= decisionSpan)
                decided -= decisionRing[(size_t) wrap (decisionAt - decisionSpan + decisionRingSize, decisionRingSize)];

            decisionRing[(size_t) decisionAt] = lead * lead;
            decided += lead * lead;
            decisionAt = decisionAt + 1 < decisionRingSize ? decisionAt + 1 : 0;
            decisionCount = std::min (decisionCount + 1, decisionRingSize);

            amount = std::sqrt (std::abs ((float) decided) * inverseDecision);
        }
    }

    lowSum = lows;
    highSum = highs;
    decisionSum = decided;
    rmsIndex = rmsAt;
    rmsWritten = rmsCount;
    decisionIndex = decisionAt;
    decisionWritten = decisionCount;
    isLead = lead;
    leadAmount.store (amount, std::memory_order_relaxed);
}
