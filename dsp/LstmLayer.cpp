#include "LstmLayer.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstring>

namespace
{
constexpr int H = LstmLayer::hiddenSize;

// PyTorch stores the gate blocks as input, forget, candidate, output; the
// step here wants forget, input, output, candidate.
int storedRowFor (int fileRow) noexcept
{
    static constexpr int blockTarget[4] = { 1, 0, 3, 2 };
    return blockTarget[fileRow / H] * H + fileRow % H;
}

//==============================================================================
// The gate product and the cell update on float vectors of V's width. Built twice: with
// eight-float AVX2 vectors and FMA, and with four-float vectors for the baseline x86-64;
// the first call picks the build the CPU can run.

// Vector arguments of these always-inlined helpers never cross a real call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Spelled out per width: GCC does not apply vector_size to a type that depends on a
// template parameter.
template <int Lanes>
struct VectorTypes;

template <>
struct VectorTypes<4>
{
    using Float = float __attribute__ ((vector_size (16)));
    using Int = int __attribute__ ((vector_size (16)));
    using Unaligned = float __attribute__ ((vector_size (16), aligned (4), may_alias));
};

template <>
struct VectorTypes<8>
{
    using Float = float __attribute__ ((vector_size (32)));
    using Int = int __attribute__ ((vector_size (32)));
    using Unaligned = float __attribute__ ((vector_size (32), aligned (4), may_alias));
};

#define VESKA_VECTOR_INLINE inline __attribute__ ((always_inline))

template <typename V>
VESKA_VECTOR_INLINE V splat (float value) noexcept
{
    return V {} + value;
}

template <typename V>
VESKA_VECTOR_INLINE V load (const float* source) noexcept
{
    using Unaligned = typename VectorTypes<sizeof (V) / sizeof (float)>::Unaligned;
    return *reinterpret_cast<const Unaligned*> (source);
}

template <typename V>
VESKA_VECTOR_INLINE void store (float* destination, V v) noexcept
{
    using Unaligned = typename VectorTypes<sizeof (V) / sizeof (float)>::Unaligned;
    *reinterpret_cast<Unaligned*> (destination) = v;
}

/** exp(x) to about one ulp: x = n ln 2 + r with |r| <= ln 2 / 2, a polynomial for exp(r),
    and n added to the exponent bits. Inputs are clamped to the normal range. */
template <typename V, typename I>
VESKA_VECTOR_INLINE V exponential (V x) noexcept
{
    x = x < splat<V> (88.0f) ? x : splat<V> (88.0f);
    x = x > splat<V> (-87.0f) ? x : splat<V> (-87.0f);

    // Adding 1.5 * 2^23 rounds to the nearest integer and leaves it in the low mantissa bits.
    const V magic = splat<V> (12582912.0f);
    const V shifted = x * splat<V> (1.44269504088896341f) + magic;
    const I n = (I) shifted - (I) magic;
    const V whole = shifted - magic;

    // ln 2 in two parts, so whole * ln 2 is subtracted without rounding error.
    const V r = (x - whole * splat<V> (0.693359375f)) - whole * splat<V> (-2.12194440e-4f);

    V p = splat<V> (1.9875691500e-4f);
    p = p * r + splat<V> (1.3981999507e-3f);
    p = p * r + splat<V> (8.3334519073e-3f);
    p = p * r + splat<V> (4.1665795894e-2f);
    p = p * r + splat<V> (1.6666665459e-1f);
    p = p * r + splat<V> (5.0000001201e-1f);
    p = p * (r * r) + r + splat<V> (1.0f);

    return p * (V) ((n + 127) << 23);
}

/** 1 / (1 + exp(-x)). */
template <typename V, typename I>
VESKA_VECTOR_INLINE V logistic (V x) noexcept
{
    return splat<V> (1.0f) / (splat<V> (1.0f) + exponential<V, I> (-x));
}

constexpr int gateRows = LstmLayer::gateRows;
constexpr int columns = LstmLayer::columns;
constexpr int widestLanes = 8;
constexpr int paddedHidden = (H + widestLanes - 1) / widestLanes * widestLanes;

/** 1 for the logistic gate rows, 2 for the candidate rows (tanh s = 2 logistic(2 s) - 1). */
alignas (32) constexpr auto gateScales = []
{
    std::array<float, gateRows> scales {};
    for (int row = 0; row < gateRows; ++row)
        scales[(size_t) row] = row < 3 * H ? 1.0f : 2.0f;
    return scales;
}();

/** One cell step: gate sums from the column-major weights (bias last) and the inputs
    (x, g, fed-back h, 1), the gates, then the new cell and hidden state. */
template <int Lanes>
VESKA_VECTOR_INLINE void stepCellOn (const float* weights, const float* inputs, const float* previousCell,
                                     float* cellOut, float* hiddenOut) noexcept
{
    using V = typename VectorTypes<Lanes>::Float;
    using I = typename VectorTypes<Lanes>::Int;
    static_assert (sizeof (V) == Lanes * sizeof (float));
    constexpr int gateVectors = gateRows / Lanes;
    static_assert (gateRows % Lanes == 0);

    // Two running sums per row, over the even and the odd columns, halve the chain of
    // dependent multiply-adds that each step waits for.
    V sums[gateVectors], oddSums[gateVectors];
    for (int v = 0; v < gateVectors; ++v)
    {
        sums[v] = load<V> (weights + (columns - 1) * gateRows + Lanes * v);
        oddSums[v] = V {};
    }

    for (int c = 0; c + 1 < columns - 1; c += 2)
    {
        const float even = inputs[c];
        const float odd = inputs[c + 1];
        const float* column = weights + c * gateRows;
        for (int v = 0; v < gateVectors; ++v)
        {
            sums[v] += load<V> (column + Lanes * v) * even;
            oddSums[v] += load<V> (column + gateRows + Lanes * v) * odd;
        }
    }
    static_assert ((columns - 1) % 2 == 0);

    for (int v = 0; v < gateVectors; ++v)
        sums[v] += oddSums[v];

    // Forget, input and output gates are logistic; the candidate is tanh(s), taken as
    // 2 logistic(2 s) - 1 so that one vector may hold both kinds of row.
    // The padding is only read into the unused lanes of the last hidden vector.
    alignas (32) float gates[gateRows + widestLanes];
    for (int lane = gateRows; lane < gateRows + widestLanes; ++lane)
        gates[lane] = 0.0f;
    for (int v = 0; v < gateVectors; ++v)
    {
        const V k = load<V> (gateScales.data() + Lanes * v);
        store (gates + Lanes * v, k * logistic<V, I> (k * sums[v]) + (splat<V> (1.0f) - k));
    }

    alignas (32) float previous[paddedHidden];
    for (int j = 0; j < paddedHidden; ++j)
        previous[j] = j < H ? previousCell[j] : 0.0f;

    alignas (32) float cell[paddedHidden];
    alignas (32) float hidden[paddedHidden];
    for (int at = 0; at < H; at += Lanes)
    {
        const V c = load<V> (gates + at) * load<V> (previous + at) + load<V> (gates + H + at) * load<V> (gates + 3 * H + at);
        const V cellTanh = splat<V> (2.0f) * logistic<V, I> (splat<V> (2.0f) * c) - splat<V> (1.0f);
        store (cell + at, c);
        store (hidden + at, load<V> (gates + 2 * H + at) * cellTanh);
    }

    std::memcpy (cellOut, cell, sizeof (float) * H);
    std::memcpy (hiddenOut, hidden, sizeof (float) * H);
}

#pragma GCC diagnostic pop

using CellKernel = void (*) (const float*, const float*, const float*, float*, float*) noexcept;

__attribute__ ((target ("avx2,fma")))
void stepCellAvx2 (const float* weights, const float* inputs, const float* previousCell, float* cellOut,
                   float* hiddenOut) noexcept
{
    stepCellOn<8> (weights, inputs, previousCell, cellOut, hiddenOut);
}

void stepCellBaseline (const float* weights, const float* inputs, const float* previousCell, float* cellOut,
                       float* hiddenOut) noexcept
{
    stepCellOn<4> (weights, inputs, previousCell, cellOut, hiddenOut);
}

CellKernel chooseCellKernel() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? stepCellAvx2 : stepCellBaseline;
}

const CellKernel cellKernel = chooseCellKernel();
} // namespace

void LstmLayer::stepCell (const float* weightData, const float* inputs, const float* previousCell, float* cellOut,
                          float* hiddenOut) noexcept
{
    cellKernel (weightData, inputs, previousCell, cellOut, hiddenOut);
}

LstmLayer::LstmLayer()
{
    setStateDelay (1.0f);
}

void LstmLayer::loadWeights (const nlohmann::json& model)
{
    const auto& inputWeights = model.at (nlohmann::json::json_pointer ("/state_dict/rec.weight_ih_l0"));
    const auto& hiddenWeights = model.at (nlohmann::json::json_pointer ("/state_dict/rec.weight_hh_l0"));
    const auto& inputBias = model.at (nlohmann::json::json_pointer ("/state_dict/rec.bias_ih_l0"));
    const auto& hiddenBias = model.at (nlohmann::json::json_pointer ("/state_dict/rec.bias_hh_l0"));

    for (int fileRow = 0; fileRow < gateRows; ++fileRow)
    {
        const int row = storedRowFor (fileRow);
        const auto r = static_cast<size_t> (fileRow);

        for (int k = 0; k < inputSize; ++k)
            weights (row, k) = inputWeights.at (r).at (static_cast<size_t> (k)).get<float>();

        for (int j = 0; j < hiddenSize; ++j)
            weights (row, inputSize + j) = hiddenWeights.at (r).at (static_cast<size_t> (j)).get<float>();

        weights (row, columns - 1) = inputBias.at (r).get<float>() + hiddenBias.at (r).get<float>();
    }

    reset();
}

void LstmLayer::setStateDelay (float delaySamples)
{
    const float d = std::isfinite (delaySamples) && delaySamples > 1.0f ? delaySamples : 1.0f;
    const float frac = d - std::floor (d);

    weightOlder = frac;
    weightNewer = 1.0f - frac;
    delaySlots = static_cast<int> (std::ceil (d)) - static_cast<int> (std::ceil (frac));

    cellDelay.assign (static_cast<size_t> (delaySlots) + 1, HiddenVector::Zero());
    hiddenDelay.assign (static_cast<size_t> (delaySlots) + 1, HiddenVector::Zero());

    reset();
}

void LstmLayer::reset() noexcept
{
    for (auto& slot : cellDelay)
        slot.setZero();
    for (auto& slot : hiddenDelay)
        slot.setZero();

    inputVector.setZero();
    inputVector[columns - 1] = 1.0f;
    outputs.setZero();
    prevCell.setZero();
}

void LstmLayer::step (float x, float g) noexcept
{
    inputVector[0] = x;
    inputVector[1] = g;

    const auto newest = static_cast<size_t> (delaySlots);
    stepCell (weights.data(), inputVector.data(), prevCell.data(), cellDelay[newest].data(), hiddenDelay[newest].data());

    updateState();
}

void LstmLayer::updateState() noexcept
{
    const auto newest = static_cast<size_t> (delaySlots);

    prevCell = weightNewer * cellDelay[1] + weightOlder * cellDelay[0];
    outputs = weightOlder * hiddenDelay[0] + weightNewer * hiddenDelay[1];

    for (size_t slot = 0; slot < newest; ++slot)
    {
        cellDelay[slot] = cellDelay[slot + 1];
        hiddenDelay[slot] = hiddenDelay[slot + 1];
    }

    inputVector.segment<H> (inputSize) = outputs;
}
