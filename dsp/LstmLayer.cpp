#include "LstmLayer.h"

#include <nlohmann/json.hpp>

#include <cmath>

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
} // namespace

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

    vectorKernel.setWeights (weights.data());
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
    candidate.setZero();
}

bool LstmLayer::runsOnThisCpu (Kernel kernel) noexcept
{
    switch (kernel)
    {
        case Kernel::portable:
            return true;
        case Kernel::eightLanes:
            return LstmCellKernel::isSupportedByThisCpu();
        case Kernel::sixteenLanes:
            return LstmCellKernel::hasFullSpeedWideVectors();
    }
    return false;
}

bool LstmLayer::useKernel (Kernel kernel) noexcept
{
    if (! runsOnThisCpu (kernel))
        return false;

    vectorKernelInUse = kernel != Kernel::portable;
    vectorKernel.useWideVectors (kernel == Kernel::sixteenLanes);
    return true;
}

void LstmLayer::step (float x, float g) noexcept
{
    inputVector[0] = x;
    inputVector[1] = g;

    if (! vectorKernelInUse)
    {
        stepPortable();
        advanceState();
        return;
    }

    if (delaySlots == 1 && weightOlder == 0.0f)
    {
        // The plain recurrence (48 kHz and below): the kernel updates the
        // fed-back state in place, which keeps the delay lines and their
        // copies off the path from one step to the next.
        float* fedBack = inputVector.data() + inputSize;
        vectorKernel.step (x, g, fedBack, prevCell.data(), prevCell.data(), fedBack);
        outputs = inputVector.segment<H> (inputSize);
        return;
    }

    const auto newest = static_cast<size_t> (delaySlots);
    vectorKernel.step (x, g, inputVector.data() + inputSize, prevCell.data(), cellDelay[newest].data(),
                       hiddenDelay[newest].data());
    advanceState();
}

void LstmLayer::stepPortable() noexcept
{
    // Column by column into two 40-row halves: each half's running sums fit
    // in the SSE registers, which beats the general matrix-vector kernel at
    // this size. The last column is the bias (its input is the constant 1).
    for (int half = 0; half < 2; ++half)
    {
        const int top = half * gateRows / 2;
        Eigen::Matrix<float, gateRows / 2, 1> sums = weights.col (columns - 1).segment<gateRows / 2> (top);
        for (int c = 0; c < columns - 1; ++c)
            sums += weights.col (c).segment<gateRows / 2> (top) * inputVector[c];
        gateSums.segment<gateRows / 2> (top) = sums;
    }

    // Eigen's logistic kernel is 1 / (1 + exp(−s)) to within a few ulp and
    // much cheaper than an exp followed by a division.
    gates = gateSums.head<3 * H>().array().logistic().matrix();
    candidate = gateSums.tail<H>().array().tanh().matrix();

    const auto forget = gates.segment<H> (0);
    const auto input = gates.segment<H> (H);
    const auto output = gates.segment<H> (2 * H);

    const auto newest = static_cast<size_t> (delaySlots);

    auto& cell = cellDelay[newest];
    cell = forget.cwiseProduct (prevCell) + input.cwiseProduct (candidate);

    cellTanh = cell.array().tanh().matrix();
    hiddenDelay[newest] = output.cwiseProduct (cellTanh);
}

void LstmLayer::advanceState() noexcept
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
