#pragma once

// The two vector steps of LstmCellKernel, each in a source file of its own that is
// compiled for its instruction set (AVX2 with FMA, or AVX-512F). Their interface holds
// only plain pointers and floats, so no vector value crosses from code built for one
// instruction set into code built for another, and this header includes nothing whose
// inline functions could be compiled there with those instructions and then be picked
// by the linker for the baseline code. Call each only where the CPU runs it.
//
// They exist on x86 only: elsewhere both files build to nothing, the kernel reports that
// the CPU runs neither, and the layer keeps its portable step.
#if defined(__x86_64__) || defined(__i386__)
 #define VESKA_LSTM_VECTOR_STEPS 1
#else
 #define VESKA_LSTM_VECTOR_STEPS 0
#endif

namespace LstmCellSteps
{
inline constexpr int hiddenSize = 20;
inline constexpr int inputSize = 2;
inline constexpr int columns = inputSize + hiddenSize + 1; // inputs, fed-back h, bias
inline constexpr int packedRows = 4 * hiddenSize;

/** One cell step on eight-lane vectors, from weights packed for eight lanes (see
    LstmCellKernel). Arguments as LstmCellKernel::step. Audio thread; AVX2+FMA only. */
void eightLanes (const float* packed, float x, float g, const float* fedHidden, const float* previousCell,
                 float* cellOut, float* hiddenOut) noexcept;

/** The same on sixteen-lane vectors, from weights packed for sixteen lanes. Audio
    thread; AVX-512F only. */
void sixteenLanes (const float* packed, float x, float g, const float* fedHidden, const float* previousCell,
                   float* cellOut, float* hiddenOut) noexcept;
} // namespace LstmCellSteps
