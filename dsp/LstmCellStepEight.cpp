#include "LstmCellSteps.h"

#if VESKA_LSTM_VECTOR_STEPS

// Built with AVX2 and FMA (see cmake/LstmVectorSteps.cmake); nothing else in the program is.
#include "LstmCellLanes.h"

// The helpers are inlined here (flatten) so the running sums stay in registers; they are
// correct called on their own too, as in an unoptimised build.
__attribute__ ((flatten)) void LstmCellSteps::eightLanes (const float* packed, float x, float g, const float* fedHidden,
                                                          const float* previousCell, float* cellOut,
                                                          float* hiddenOut) noexcept
{
    EightLanes::V sums[packedRows / 8];
    gateSums<EightLanes> (packed, x, g, fedHidden, sums);

    // Units 0-7 and 8-15: whole vectors.
    updateUnits<EightLanes> (sums, previousCell, cellOut, hiddenOut);
    updateUnits<EightLanes> (sums + 4, previousCell + 8, cellOut + 8, hiddenOut + 8);

    // Units 16-19: forget|input in one vector, output|candidate in the other.
    const __m256 forgetInput = logistic<EightLanes> (sums[8]);
    const __m256 outputCandidate = _mm256_blend_ps (logistic<EightLanes> (sums[9]), hyperbolicTangent<EightLanes> (sums[9]), 0xf0);
    updateLastUnits (_mm256_castps256_ps128 (forgetInput), _mm256_extractf128_ps (forgetInput, 1),
                     _mm256_castps256_ps128 (outputCandidate), _mm256_extractf128_ps (outputCandidate, 1), previousCell,
                     cellOut, hiddenOut);
}

#endif
