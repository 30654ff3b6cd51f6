#include "LstmCellKernel.h"

#include <immintrin.h>

// Everything that touches a 256-bit vector is compiled for AVX2+FMA here and
// inlined into step(), the only entry point; nothing else in the program is
// built with these instructions.
#define VESKA_AVX2 __attribute__ ((target ("avx2,fma")))
#define VESKA_AVX2_INLINE __attribute__ ((target ("avx2,fma"), always_inline)) inline

namespace
{
constexpr int H = LstmCellKernel::hiddenSize;
constexpr int lanes = LstmCellKernel::lanes;
constexpr int gateVectors = LstmCellKernel::gateVectors;

/** Where row `row` of gate block `block` (forget, input, output, candidate) sits in the
    packed column: units 0-7 and 8-15 of each gate fill whole vectors (f, i, o, g for
    units 0-7, then for 8-15); units 16-19 share two vectors, forget|input and
    output|candidate, four lanes each. */
constexpr int packedRow (int block, int unit) noexcept
{
    if (unit < 16)
        return ((unit / 8) * 4 + block) * lanes + unit % 8;
    return 8 * lanes + (block / 2) * lanes + (block % 2) * 4 + (unit - 16);
}

VESKA_AVX2_INLINE __m256 splat (float value) noexcept
{
    return _mm256_set1_ps (value);
}

/** tanh(x) as a rational function of x (odd over even), clamped where it
    reaches ±1; exact (x itself) below 4e-4. */
VESKA_AVX2_INLINE __m256 hyperbolicTangent (__m256 input) noexcept
{
    const __m256 x = _mm256_max_ps (_mm256_min_ps (input, splat (7.99881172180175781f)), splat (-7.99881172180175781f));
    const __m256 magnitude = _mm256_andnot_ps (splat (-0.0f), input);
    const __m256 tiny = _mm256_cmp_ps (magnitude, splat (0.0004f), _CMP_LT_OQ);
    const __m256 x2 = _mm256_mul_ps (x, x);

    __m256 p = _mm256_fmadd_ps (x2, splat (-2.76076847742355e-16f), splat (2.00018790482477e-13f));
    p = _mm256_fmadd_ps (x2, p, splat (-8.60467152213735e-11f));
    p = _mm256_fmadd_ps (x2, p, splat (5.12229709037114e-08f));
    p = _mm256_fmadd_ps (x2, p, splat (1.48572235717979e-05f));
    p = _mm256_fmadd_ps (x2, p, splat (6.37261928875436e-04f));
    p = _mm256_fmadd_ps (x2, p, splat (4.89352455891786e-03f));
    p = _mm256_mul_ps (x, p);

    __m256 q = _mm256_fmadd_ps (x2, splat (1.19825839466702e-06f), splat (1.18534705686654e-04f));
    q = _mm256_fmadd_ps (x2, q, splat (2.26843463243900e-03f));
    q = _mm256_fmadd_ps (x2, q, splat (4.89352518554385e-03f));

    return _mm256_blendv_ps (_mm256_div_ps (p, q), x, tiny);
}

/** exp(x) to about one ulp for the logistic's far negative tail: x = n ln 2 + r
    with |r| <= ln 2 / 2, a polynomial for exp(r), n added to the exponent. */
VESKA_AVX2_INLINE __m256 exponential (__m256 input) noexcept
{
    const __m256 x = _mm256_max_ps (_mm256_min_ps (input, splat (88.0f)), splat (-87.0f));
    const __m256 whole = _mm256_round_ps (_mm256_mul_ps (x, splat (1.44269504088896341f)),
                                          _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // ln 2 in two parts, so whole * ln 2 is taken off without rounding error.
    const __m256 r = _mm256_fnmadd_ps (whole, splat (-2.12194440e-4f), _mm256_fnmadd_ps (whole, splat (0.693359375f), x));

    __m256 p = splat (1.9875691500e-4f);
    p = _mm256_fmadd_ps (p, r, splat (1.3981999507e-3f));
    p = _mm256_fmadd_ps (p, r, splat (8.3334519073e-3f));
    p = _mm256_fmadd_ps (p, r, splat (4.1665795894e-2f));
    p = _mm256_fmadd_ps (p, r, splat (1.6666665459e-1f));
    p = _mm256_fmadd_ps (p, r, splat (5.0000001201e-1f));
    p = _mm256_add_ps (_mm256_fmadd_ps (p, _mm256_mul_ps (r, r), r), splat (1.0f));

    const __m256i n = _mm256_cvtps_epi32 (whole);
    const __m256 scale = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (n, _mm256_set1_epi32 (127)), 23));
    return _mm256_mul_ps (p, scale);
}

/** 1 / (1 + exp(-x)): a rational function of x above −9 (saturating to 1
    at the top), and exp(x) itself below, where the two agree to float
    precision. */
VESKA_AVX2_INLINE __m256 logistic (__m256 input) noexcept
{
    const __m256 x = _mm256_min_ps (input, splat (15.7243833541870117f));
    const __m256 x2 = _mm256_mul_ps (x, x);

    __m256 p = _mm256_fmadd_ps (x2, splat (4.37031012579801e-11f), splat (1.15627324459942e-07f));
    p = _mm256_fmadd_ps (x2, p, splat (6.08574864600143e-05f));
    p = _mm256_fmadd_ps (x2, p, splat (8.51377133304701e-03f));
    p = _mm256_fmadd_ps (x2, p, splat (2.48287947061529e-01f));
    p = _mm256_mul_ps (x, p);

    __m256 q = _mm256_fmadd_ps (x2, splat (6.10247389755681e-13f), splat (5.76102136993427e-09f));
    q = _mm256_fmadd_ps (x2, q, splat (6.29106785017040e-06f));
    q = _mm256_fmadd_ps (x2, q, splat (1.70198817374094e-03f));
    q = _mm256_fmadd_ps (x2, q, splat (1.16817656904453e-01f));
    q = _mm256_fmadd_ps (x2, q, splat (9.93151921023180e-01f));

    const __m256 rational = _mm256_add_ps (_mm256_div_ps (p, q), splat (0.5f));
    const __m256 far = _mm256_cmp_ps (input, splat (-9.0f), _CMP_LT_OQ);
    if (__builtin_expect (_mm256_movemask_ps (far) != 0, 0))
        return _mm256_blendv_ps (rational, exponential (input), far);
    return rational;
}

} // namespace

bool LstmCellKernel::isSupportedByThisCpu() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

void LstmCellKernel::setWeights (const float* columnMajor80x23) noexcept
{
    for (int column = 0; column < columns; ++column)
        for (int block = 0; block < 4; ++block)
            for (int j = 0; j < H; ++j)
                packed[static_cast<size_t> (column * packedRows + packedRow (block, j))]
                    = columnMajor80x23[column * 4 * H + block * H + j];
}

VESKA_AVX2 void LstmCellKernel::step (float x, float g, const float* fedHidden, const float* previousCell,
                                      float* cellOut, float* hiddenOut) const noexcept
{
    const float* w = packed.data();
    const float* bias = w + (columns - 1) * packedRows;

    // Inputs and bias first: they do not wait for the previous step.
    const __m256 vx = splat (x);
    const __m256 vg = splat (g);
    // Every loop is unrolled so the ten running sums stay in registers.
    __m256 sums[gateVectors];
#pragma GCC unroll 10
    for (int v = 0; v < gateVectors; ++v)
        sums[v] = _mm256_fmadd_ps (vg, _mm256_loadu_ps (w + packedRows + lanes * v),
                                   _mm256_fmadd_ps (vx, _mm256_loadu_ps (w + lanes * v),
                                                    _mm256_loadu_ps (bias + lanes * v)));

#pragma GCC unroll 20
    for (int j = 0; j < H; ++j)
    {
        const __m256 h = _mm256_broadcast_ss (fedHidden + j);
        const float* column = w + (inputSize + j) * packedRows;
#pragma GCC unroll 10
        for (int v = 0; v < gateVectors; ++v)
            sums[v] = _mm256_fmadd_ps (h, _mm256_loadu_ps (column + lanes * v), sums[v]);
    }

    // Units 0-7 and 8-15: whole vectors.
#pragma GCC unroll 2
    for (int part = 0; part < 2; ++part)
    {
        const __m256 forget = logistic (sums[4 * part]);
        const __m256 input = logistic (sums[4 * part + 1]);
        const __m256 output = logistic (sums[4 * part + 2]);
        const __m256 candidate = hyperbolicTangent (sums[4 * part + 3]);

        const __m256 cell = _mm256_fmadd_ps (forget, _mm256_loadu_ps (previousCell + 8 * part), _mm256_mul_ps (input, candidate));
        _mm256_storeu_ps (cellOut + 8 * part, cell);
        _mm256_storeu_ps (hiddenOut + 8 * part, _mm256_mul_ps (output, hyperbolicTangent (cell)));
    }

    // Units 16-19: forget|input in one vector, output|candidate in the other.
    const __m256 forgetInput = logistic (sums[8]);
    const __m256 outputCandidate = _mm256_blend_ps (logistic (sums[9]), hyperbolicTangent (sums[9]), 0xf0);
    const __m128 cell = _mm_fmadd_ps (_mm256_castps256_ps128 (forgetInput), _mm_loadu_ps (previousCell + 16),
                                      _mm_mul_ps (_mm256_extractf128_ps (forgetInput, 1),
                                                  _mm256_extractf128_ps (outputCandidate, 1)));
    _mm_storeu_ps (cellOut + 16, cell);
    const __m128 cellTanh = _mm256_castps256_ps128 (hyperbolicTangent (_mm256_zextps128_ps256 (cell)));
    _mm_storeu_ps (hiddenOut + 16, _mm_mul_ps (_mm256_castps256_ps128 (outputCandidate), cellTanh));
}
