#pragma once

// The arithmetic of the LSTM cell step, written once over a lane type that wraps the
// intrinsics of one vector width, so both widths run the same operations in the same
// order and give the same bits. Everything here has internal linkage and takes or
// returns vector values, so it is included only by the step sources that are compiled
// for those vectors (LstmCellStepEight.cpp, LstmCellStepSixteen.cpp), each getting its
// own copy built for its own instruction set.

#include "LstmCellSteps.h"

#include <immintrin.h>

#include <cstddef>

#if ! defined(__AVX2__) || ! defined(__FMA__)
 #error "compile the LSTM cell steps with AVX2 and FMA enabled"
#endif

// GCC 12's AVX-512 intrinsics start some results from an undefined register on purpose,
// which its -Wuninitialized then reports in the code that uses them.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic ignored "-Wuninitialized"
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace
{
constexpr int H = LstmCellSteps::hiddenSize;
constexpr int inputSize = LstmCellSteps::inputSize;
constexpr int columns = LstmCellSteps::columns;
constexpr int packedRows = LstmCellSteps::packedRows;

// The approximations, as polynomial coefficients from the highest power down. tanh
// and the logistic are rational functions (odd numerator over even denominator, in x
// squared); exp is a polynomial after its range reduction.
constexpr float tanhClamp = 7.99881172180175781f;
constexpr float tanhNumerator[] = { -2.76076847742355e-16f, 2.00018790482477e-13f, -8.60467152213735e-11f,
                                    5.12229709037114e-08f,  1.48572235717979e-05f, 6.37261928875436e-04f,
                                    4.89352455891786e-03f };
constexpr float tanhDenominator[] = { 1.19825839466702e-06f, 1.18534705686654e-04f, 2.26843463243900e-03f,
                                      4.89352518554385e-03f };
constexpr float logisticTop = 15.7243833541870117f; // where the rational reaches 1
constexpr float logisticFar = -9.0f;                // below it, exp(x) itself
constexpr float logisticNumerator[] = { 4.37031012579801e-11f, 1.15627324459942e-07f, 6.08574864600143e-05f,
                                        8.51377133304701e-03f, 2.48287947061529e-01f };
constexpr float logisticDenominator[] = { 6.10247389755681e-13f, 5.76102136993427e-09f, 6.29106785017040e-06f,
                                          1.70198817374094e-03f, 1.16817656904453e-01f, 9.93151921023180e-01f };
constexpr float exponentialPolynomial[] = { 1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f,
                                            4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f };
constexpr float log2e = 1.44269504088896341f;
// ln 2 in two parts, so n * ln 2 is taken off without rounding error.
constexpr float ln2High = 0.693359375f, ln2Low = -2.12194440e-4f;

//==============================================================================
/** Eight lanes: AVX2 with FMA. */
struct EightLanes
{
    using V = __m256;
    using Mask = __m256;
    static constexpr int width = 8;

    static V splat (float value) noexcept { return _mm256_set1_ps (value); }
    static V load (const float* source) noexcept { return _mm256_loadu_ps (source); }
    static void store (float* destination, V v) noexcept { _mm256_storeu_ps (destination, v); }
    static V fmadd (V a, V b, V c) noexcept { return _mm256_fmadd_ps (a, b, c); }
    static V fnmadd (V a, V b, V c) noexcept { return _mm256_fnmadd_ps (a, b, c); }
    static V mul (V a, V b) noexcept { return _mm256_mul_ps (a, b); }
    static V add (V a, V b) noexcept { return _mm256_add_ps (a, b); }
    static V div (V a, V b) noexcept { return _mm256_div_ps (a, b); }
    static V min (V a, V b) noexcept { return _mm256_min_ps (a, b); }
    static V max (V a, V b) noexcept { return _mm256_max_ps (a, b); }
    static V magnitude (V a) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a); }
    static Mask less (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    static bool any (Mask m) noexcept { return _mm256_movemask_ps (m) != 0; }
    static V select (Mask m, V whereSet, V elsewhere) noexcept { return _mm256_blendv_ps (elsewhere, whereSet, m); }
    static V roundToNearest (V a) noexcept { return _mm256_round_ps (a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

    /** 2^n for whole numbers n in the normal range. */
    static V powerOfTwo (V n) noexcept
    {
        return _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (_mm256_cvtps_epi32 (n), _mm256_set1_epi32 (127)), 23));
    }
};

#if defined(__AVX512F__)
/** Sixteen lanes: AVX-512F. */
struct SixteenLanes
{
    using V = __m512;
    using Mask = __mmask16;
    static constexpr int width = 16;

    static V splat (float value) noexcept { return _mm512_set1_ps (value); }
    static V load (const float* source) noexcept { return _mm512_loadu_ps (source); }
    static void store (float* destination, V v) noexcept { _mm512_storeu_ps (destination, v); }
    static V fmadd (V a, V b, V c) noexcept { return _mm512_fmadd_ps (a, b, c); }
    static V fnmadd (V a, V b, V c) noexcept { return _mm512_fnmadd_ps (a, b, c); }
    static V mul (V a, V b) noexcept { return _mm512_mul_ps (a, b); }
    static V add (V a, V b) noexcept { return _mm512_add_ps (a, b); }
    static V div (V a, V b) noexcept { return _mm512_div_ps (a, b); }
    static V min (V a, V b) noexcept { return _mm512_min_ps (a, b); }
    static V max (V a, V b) noexcept { return _mm512_max_ps (a, b); }
    static V magnitude (V a) noexcept { return _mm512_abs_ps (a); }
    static Mask less (V a, V b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_LT_OQ); }
    static bool any (Mask m) noexcept { return m != 0; }
    static V select (Mask m, V whereSet, V elsewhere) noexcept { return _mm512_mask_blend_ps (m, elsewhere, whereSet); }
    static V roundToNearest (V a) noexcept { return _mm512_roundscale_ps (a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

    static V powerOfTwo (V n) noexcept
    {
        return _mm512_castsi512_ps (_mm512_slli_epi32 (_mm512_add_epi32 (_mm512_cvtps_epi32 (n), _mm512_set1_epi32 (127)), 23));
    }
};
#endif

//==============================================================================
template <typename L, size_t n>
inline typename L::V horner (typename L::V x, const float (&c)[n]) noexcept
{
    auto p = L::splat (c[0]);
#pragma GCC unroll 8
    for (size_t k = 1; k < n; ++k)
        p = L::fmadd (p, x, L::splat (c[k]));
    return p;
}

/** tanh(x), clamped where it reaches ±1; exact (x itself) below 4e-4. */
template <typename L>
inline typename L::V hyperbolicTangent (typename L::V input) noexcept
{
    const auto x = L::max (L::min (input, L::splat (tanhClamp)), L::splat (-tanhClamp));
    const auto x2 = L::mul (x, x);
    const auto ratio = L::div (L::mul (x, horner<L> (x2, tanhNumerator)), horner<L> (x2, tanhDenominator));
    return L::select (L::less (L::magnitude (input), L::splat (0.0004f)), x, ratio);
}

/** exp(x) to about one ulp for the logistic's far tail: x = n ln 2 + r with
    |r| <= ln 2 / 2, a polynomial for exp(r), n added to the exponent. */
template <typename L>
inline typename L::V exponential (typename L::V input) noexcept
{
    const auto x = L::max (L::min (input, L::splat (88.0f)), L::splat (-87.0f));
    const auto n = L::roundToNearest (L::mul (x, L::splat (log2e)));
    const auto r = L::fnmadd (n, L::splat (ln2Low), L::fnmadd (n, L::splat (ln2High), x));
    const auto p = L::add (L::fmadd (horner<L> (r, exponentialPolynomial), L::mul (r, r), r), L::splat (1.0f));
    return L::mul (p, L::powerOfTwo (n));
}

/** 1 / (1 + exp(-x)): the rational function above −9, exp(x) below, where the
    two agree to float precision. */
template <typename L>
inline typename L::V logistic (typename L::V input) noexcept
{
    const auto x = L::min (input, L::splat (logisticTop));
    const auto x2 = L::mul (x, x);
    const auto rational = L::add (L::div (L::mul (x, horner<L> (x2, logisticNumerator)), horner<L> (x2, logisticDenominator)),
                                  L::splat (0.5f));
    const auto far = L::less (input, L::splat (logisticFar));
    if (__builtin_expect (L::any (far), 0))
        return L::select (far, exponential<L> (input), rational);
    return rational;
}

/** The gate sums of every packed row: bias, x and g first (they do not wait for the
    previous step), then the fed-back hidden values one column at a time. Unrolled so
    the running sums stay in registers. */
template <typename L>
inline void gateSums (const float* w, float x, float g, const float* fedHidden,
                      typename L::V (&sums)[packedRows / L::width]) noexcept
{
    constexpr int vectors = packedRows / L::width;
    const float* bias = w + (columns - 1) * packedRows;
    const auto vx = L::splat (x);
    const auto vg = L::splat (g);

#pragma GCC unroll 10
    for (int v = 0; v < vectors; ++v)
        sums[v] = L::fmadd (vg, L::load (w + packedRows + L::width * v),
                            L::fmadd (vx, L::load (w + L::width * v), L::load (bias + L::width * v)));

#pragma GCC unroll 20
    for (int j = 0; j < H; ++j)
    {
        const auto h = L::splat (fedHidden[j]);
        const float* column = w + (inputSize + j) * packedRows;
#pragma GCC unroll 10
        for (int v = 0; v < vectors; ++v)
            sums[v] = L::fmadd (h, L::load (column + L::width * v), sums[v]);
    }
}

/** The new cell and hidden values of the units whose gates fill whole vectors, from
    their four gate sums (forget, input, output, candidate). */
template <typename L>
inline void updateUnits (const typename L::V* gateSums, const float* previousCell, float* cellOut,
                         float* hiddenOut) noexcept
{
    const auto cell = L::fmadd (logistic<L> (gateSums[0]), L::load (previousCell),
                                L::mul (logistic<L> (gateSums[1]), hyperbolicTangent<L> (gateSums[3])));
    L::store (cellOut, cell);
    L::store (hiddenOut, L::mul (logistic<L> (gateSums[2]), hyperbolicTangent<L> (cell)));
}

/** Units 16-19, from their four gates (each already through its nonlinearity) as
    four-lane vectors. */
inline void updateLastUnits (__m128 forget, __m128 input, __m128 output, __m128 candidate, const float* previousCell,
                             float* cellOut, float* hiddenOut) noexcept
{
    const __m128 cell = _mm_fmadd_ps (forget, _mm_loadu_ps (previousCell + 16), _mm_mul_ps (input, candidate));
    _mm_storeu_ps (cellOut + 16, cell);
    const __m128 cellTanh = _mm256_castps256_ps128 (hyperbolicTangent<EightLanes> (_mm256_zextps128_ps256 (cell)));
    _mm_storeu_ps (hiddenOut + 16, _mm_mul_ps (output, cellTanh));
}
} // namespace
