#include "LstmCellKernel.h"

#include <cstddef>

// This file is built for the baseline of its architecture like the rest of the program:
// it packs the weights and picks a step at run time. The steps themselves, and everything
// that holds a vector value, are in LstmCellStepEight.cpp and LstmCellStepSixteen.cpp,
// which exist on x86 only.

namespace
{
constexpr int H = LstmCellKernel::hiddenSize;

/** Where row `unit` of gate block `block` (forget, input, output, candidate) sits in
    a packed column of eight-lane vectors: units 0-7 and 8-15 of each gate fill whole
    vectors (f, i, o, g for units 0-7, then for 8-15); units 16-19 share two vectors,
    forget|input and output|candidate, four lanes each. */
constexpr int packedRowEight (int block, int unit) noexcept
{
    if (unit < 16)
        return ((unit / 8) * 4 + block) * 8 + unit % 8;
    return 64 + (block / 2) * 8 + (block % 2) * 4 + (unit - 16);
}

/** The same for sixteen-lane vectors: units 0-15 of each gate fill one vector (f, i,
    o, g), units 16-19 of all four gates share the fifth, four lanes each. */
constexpr int packedRowSixteen (int block, int unit) noexcept
{
    if (unit < 16)
        return block * 16 + unit;
    return 64 + block * 4 + (unit - 16);
}

} // namespace

//==============================================================================
bool LstmCellKernel::isSupportedByThisCpu() noexcept
{
#if VESKA_LSTM_VECTOR_STEPS
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

bool LstmCellKernel::hasFullSpeedWideVectors() noexcept
{
#if VESKA_LSTM_VECTOR_STEPS
    // AMD processors run 512-bit arithmetic at their full clock; many Intel ones lower
    // the clock of the whole core for it, which would slow everything else the host runs.
    __builtin_cpu_init();
    return isSupportedByThisCpu() && __builtin_cpu_supports ("avx512f") && __builtin_cpu_is ("amd");
#else
    return false;
#endif
}

bool LstmCellKernel::useWideVectors (bool wanted) noexcept
{
    wide = wanted && hasFullSpeedWideVectors();
    return wide;
}

void LstmCellKernel::setWeights (const float* columnMajor80x23) noexcept
{
    for (int column = 0; column < columns; ++column)
        for (int block = 0; block < 4; ++block)
            for (int j = 0; j < H; ++j)
            {
                const auto weight = columnMajor80x23[column * 4 * H + block * H + j];
                packedEight[static_cast<size_t> (column * packedRows + packedRowEight (block, j))] = weight;
                packedSixteen[static_cast<size_t> (column * packedRows + packedRowSixteen (block, j))] = weight;
            }
}

void LstmCellKernel::step (float x, float g, const float* fedHidden, const float* previousCell, float* cellOut,
                           float* hiddenOut) const noexcept
{
#if VESKA_LSTM_VECTOR_STEPS
    if (wide)
        LstmCellSteps::sixteenLanes (packedSixteen.data(), x, g, fedHidden, previousCell, cellOut, hiddenOut);
    else
        LstmCellSteps::eightLanes (packedEight.data(), x, g, fedHidden, previousCell, cellOut, hiddenOut);
#else
    // Never called: no CPU of this architecture runs the kernel.
    (void) x, (void) g, (void) fedHidden, (void) previousCell, (void) cellOut, (void) hiddenOut;
#endif
}
