#pragma once

#include <array>

// The arithmetic of one LSTM cell step (2 inputs, 20 hidden units) on
// eight-float AVX2 vectors with fused multiply-adds. The shipped binary is
// built for baseline x86-64; this kernel is compiled for AVX2+FMA on its own
// and used only where the CPU reports both (LstmLayer keeps its portable step
// for every other machine).
//
// The weights are repacked so that each gate block fills whole vectors: 20
// rows padded to 24, blocks in the order forget, input, output, candidate.
// The nonlinearities are the same rational approximations as the portable
// step's (tanh and the logistic to a few ulp), so both agree to float
// rounding.
class LstmCellKernel final
{
public:
    static constexpr int hiddenSize = 20;
    static constexpr int inputSize = 2;
    static constexpr int columns = inputSize + hiddenSize + 1; // inputs, fed-back h, bias
    static constexpr int lanes = 8;
    static constexpr int paddedBlock = 24;
    static constexpr int paddedRows = 4 * paddedBlock;

    /** True when this CPU runs AVX2 and FMA (the kernel must not run otherwise). */
    static bool isSupportedByThisCpu() noexcept;

    /** Takes the weights in LstmLayer's layout: column-major, 80 rows (gate
        blocks forget, input, output, candidate of 20 rows each) by 23 columns
        (x, g, the 20 fed-back hidden values, bias). Message thread. */
    void setWeights (const float* columnMajor80x23) noexcept;

    /** One step: the new cell and hidden state (20 floats each) from the
        inputs x and g, the fed-back hidden state and the previous cell.
        `cellOut` may be `previousCell` and `hiddenOut` may be `fedHidden`
        (an update in place); no other overlap is allowed. Audio thread;
        only where isSupportedByThisCpu(). */
    void step (float x, float g, const float* fedHidden, const float* previousCell, float* cellOut,
               float* hiddenOut) const noexcept;

private:
    alignas (32) std::array<float, columns * paddedRows> packed {};
};
