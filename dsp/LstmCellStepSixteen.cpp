#include "LstmCellSteps.h"

#if VESKA_LSTM_VECTOR_STEPS

// Built with AVX-512F, AVX2 and FMA (see cmake/LstmVectorSteps.cmake); nothing else in the program is.
#include "LstmCellLanes.h"

#if ! defined(__AVX512F__)
 #error "compile the sixteen-lane step with AVX-512F enabled"
#endif

// The helpers are inlined here (flatten) so the running sums stay in registers; they are
// correct called on their own too, as in an unoptimised build.
__attribute__ ((flatten)) void LstmCellSteps::sixteenLanes (const float* packed, float x, float g,
                                                            const float* fedHidden, const float* previousCell,
                                                            float* cellOut, float* hiddenOut) noexcept
{
    SixteenLanes::V sums[packedRows / 16];
    gateSums<SixteenLanes> (packed, x, g, fedHidden, sums);

    // Units 0-15: one vector per gate.
    updateUnits<SixteenLanes> (sums, previousCell, cellOut, hiddenOut);

    // Units 16-19: forget, input, output, candidate, four lanes each.
    const __m512 last = _mm512_mask_blend_ps (0xf000, logistic<SixteenLanes> (sums[4]), hyperbolicTangent<SixteenLanes> (sums[4]));
    updateLastUnits (_mm512_castps512_ps128 (last), _mm512_extractf32x4_ps (last, 1), _mm512_extractf32x4_ps (last, 2),
                     _mm512_extractf32x4_ps (last, 3), previousCell, cellOut, hiddenOut);
}

#endif
