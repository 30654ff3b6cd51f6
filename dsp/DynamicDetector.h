#pragma once

#include "BiquadFilter.h"
#include "LazyZeroedBuffer.h"

#include <array>
#include <atomic>

/** Tells rhythm from lead playing. Splits the input at a 500 … 700 Hz crossover, takes the RMS
    of each band over a window W1, decides per sample whether the weighted high band dominates,
    and turns that decision into a lead amount 0 … 1 by an RMS over a second window W2.

    The running sums always cover exactly the current windows: a window change adds or removes
    the values that enter or leave it, and a reset only forgets what was written before it, so
    neither ever wipes the (2.5 MB of) rings on the audio thread. */
class DynamicDetector final
{
public:
    static constexpr int rmsRingSize = 124800;
    static constexpr int decisionRingSize = 364799;

    DynamicDetector();

    /** Takes a new rate (Hz). Audio stopped. */
    void prepare (float newSampleRate) noexcept;

    /** Crossover 700 − 200x Hz and high-band weight 1.5x + 2 from the balance knob, 0 … 1.
        Audio thread, or with audio stopped. */
    void setCrossover (float balance) noexcept;

    /** W1 = (0.2x + 0.35) · fs and W2 = (1.5x + 0.3) · fs from the smoothing knob, 0 … 1, each
        clamped to its ring. Taken over by the audio thread at its next block. Any thread. */
    void setWindows (float smoothing) noexcept;

    /** Forgets all history: amount 0. Cheap; audio thread or audio stopped. */
    void reset() noexcept;

    /** Asks the audio thread to reset at its next block; the amount reads 0 at once. Any thread. */
    void requestReset() noexcept;

    /** Analyses n samples as the input gain will scale them; the samples are not changed.
        Does nothing while not enabled. Audio thread. */
    void process (const float* samples, float inputGain, int numSamples) noexcept;

    /** Current lead amount, 0 … 1. Any thread. */
    float getLeadAmount() const noexcept { return leadAmount.load (std::memory_order_relaxed); }

    std::atomic<bool> enabled { false };
    float sampleRate = 48000.0f;
    float w = 6.2831853f / 48000.0f;
    std::array<BiquadFilter, 2> lowPass, highPass;
    int rmsWindow = 21599;
    float inverseRmsWindow = 1.0f / 21600.0f;
    int decisionWindow = 48000;
    float inverseDecisionWindow = 1.0f / 48000.0f;
    float lowWeight = 2.0f;
    float highWeight = 3.0f;
    float isLead = 0.0f;

private:
    static constexpr int chunkSize = 256;

    void applyWindows() noexcept;
    static void moveWindow (const LazyZeroedBuffer& ring, int index, int written, int oldWindow, int newWindow,
                            double& sum) noexcept;

    LazyZeroedBuffer lowSquares, highSquares, decisions;
    double lowSum = 0.0, highSum = 0.0, decisionSum = 0.0;
    int rmsIndex = 0, decisionIndex = 0;
    int rmsWritten = 0, decisionWritten = 0;
    std::array<float, chunkSize> lowChunk {}, highChunk {};
    std::atomic<int> requestedRmsWindow { 21599 };
    std::atomic<int> requestedDecisionWindow { 48000 };
    std::atomic<bool> resetPending { false };
    std::atomic<float> leadAmount { 0.0f };
};
