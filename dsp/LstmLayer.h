#pragma once

#include "LstmCellKernel.h"

#include <Eigen/Core>
#include <nlohmann/json_fwd.hpp>

#include <vector>

// One LSTM layer with 2 inputs (audio sample, gain knob) and 20 hidden units,
// stepped once per sample. Above 48 kHz the recurrent state is fed back
// through a fractional delay of fs / 48000 samples so the recurrence keeps the
// timing it was trained with. The cell step runs on the vector kernel where the
// CPU has AVX2 (or full-speed AVX-512), else on fixed-size Eigen types that the
// compiler unrolls and vectorises for the baseline instruction set.
class LstmLayer final
{
public:
    static constexpr int inputSize = 2;
    static constexpr int hiddenSize = 20;
    static constexpr int gateRows = 4 * hiddenSize;            // forget, input, output, candidate
    static constexpr int columns = inputSize + hiddenSize + 1; // inputs, fed-back h, bias

    using HiddenVector = Eigen::Matrix<float, hiddenSize, 1>;
    using InputVector = Eigen::Matrix<float, columns, 1>;
    using WeightMatrix = Eigen::Matrix<float, gateRows, columns>;

    /** Zero weights and a state delay of one sample, so step() is safe before
        the owner prepares the layer. */
    LstmLayer();

    /** Fills the weights from a model document's "state_dict" (PyTorch
        nn.LSTM layout: gates i, f, g, o; stored here as f, i, o, g with both
        biases summed into the last column). Throws nlohmann::json exceptions
        on a missing entry. Message thread, before processing. */
    void loadWeights (const nlohmann::json& model);

    /** Sets the state delay in samples (values below 1 count as 1), resizes
        the delay lines and resets. Allocates: call while audio is stopped. */
    void setStateDelay (float delaySamples);

    /** Zeroes the delay lines, the fed-back state and the outputs. */
    void reset() noexcept;

    /** One time step with the audio sample x and the gain input g; the new
        hidden output is in getOutputs(). Audio thread. */
    void step (float x, float g) noexcept;

    /** The ways a step can run: portable code, or the vector kernel on eight
        or sixteen lanes (see LstmCellKernel). */
    enum class Kernel
    {
        portable,
        eightLanes,
        sixteenLanes
    };

    /** Whether this CPU runs `kernel`. */
    static bool runsOnThisCpu (Kernel kernel) noexcept;

    /** Switches to `kernel` if this CPU runs it; returns whether it did. The
        fastest one is chosen at construction; this is for tests and benchmarks. */
    bool useKernel (Kernel kernel) noexcept;

    /** Hidden output of the last step (what the dense layer reads). */
    const HiddenVector& getOutputs() const noexcept { return outputs; }

    /** Number of slots above the oldest (the integer part of the delay). */
    int getDelaySlots() const noexcept { return delaySlots; }
    float getWeightNewer() const noexcept { return weightNewer; }
    float getWeightOlder() const noexcept { return weightOlder; }

    WeightMatrix weights = WeightMatrix::Zero();

private:
    void stepPortable() noexcept;
    void advanceState() noexcept;

    LstmCellKernel vectorKernel;
    bool vectorKernelInUse = LstmCellKernel::isSupportedByThisCpu();

    HiddenVector outputs = HiddenVector::Zero();
    InputVector inputVector = InputVector::Zero();
    Eigen::Matrix<float, gateRows, 1> gateSums = Eigen::Matrix<float, gateRows, 1>::Zero();
    Eigen::Matrix<float, 3 * hiddenSize, 1> gates = Eigen::Matrix<float, 3 * hiddenSize, 1>::Zero();
    HiddenVector candidate = HiddenVector::Zero();
    HiddenVector cellTanh = HiddenVector::Zero();
    HiddenVector prevCell = HiddenVector::Zero();

    // Slot 0 oldest; slot delaySlots receives the newest state.
    std::vector<HiddenVector> cellDelay;
    std::vector<HiddenVector> hiddenDelay;
    int delaySlots = 0;
    float weightNewer = 1.0f;
    float weightOlder = 0.0f;
};
