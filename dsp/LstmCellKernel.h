#pragma once

#include "LstmCellSteps.h"

#include <array>

// The arithmetic of one LSTM cell step (2 inputs, 20 hidden units) on
// eight-float AVX2 vectors with fused multiply-adds, or on sixteen-float
// AVX-512 vectors where the CPU runs them at full speed. The shipped binary is
// built for baseline x86-64; the two steps are compiled for those instruction
// sets in files of their own (LstmCellSteps.h) and used only where the CPU
// reports them (LstmLayer keeps its portable step for every other machine, and
// on other architectures, where the steps do not exist).
//
// The weights are repacked so that the four gates of a hidden unit sit in the
// same lane, with no padding (80 rows): for eight lanes, units 0-15 as whole
// vectors per gate and units 16-19 four lanes each in two shared vectors; for
// sixteen, units 0-15 one vector per gate and units 16-19 of all four gates in
// a fifth. Both widths run the same operations in the same order, so they give
// the same bits. The nonlinearities are the same rational approximations as the
// portable step's (tanh and the logistic to a few ulp), so the kernel and the
// portable step agree to float rounding.
class LstmCellKernel final
{
public:
    static constexpr int hiddenSize = LstmCellSteps::hiddenSize;
    static constexpr int inputSize = LstmCellSteps::inputSize;
    static constexpr int columns = LstmCellSteps::columns; // inputs, fed-back h, bias
    static constexpr int packedRows = LstmCellSteps::packedRows;

    /** True when this CPU runs AVX2 and FMA (the kernel must not run otherwise). */
    static bool isSupportedByThisCpu() noexcept;

    /** True when the CPU also runs AVX-512F without lowering its clock for it (AMD). */
    static bool hasFullSpeedWideVectors() noexcept;

    /** Chooses sixteen lanes (only where hasFullSpeedWideVectors()) or eight; returns
        whether sixteen are in use. Sixteen wherever possible from construction. */
    bool useWideVectors (bool wanted) noexcept;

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
    alignas (64) std::array<float, columns * packedRows> packedEight {};
    alignas (64) std::array<float, columns * packedRows> packedSixteen {};
    bool wide = hasFullSpeedWideVectors();
};
