/*
 * Checks LstmLayer against a double-precision textbook LSTM built from the same randomly filled
 * model document, and also checks its loader, its sample-rate-dependent state delay, its kernels
 * and its reset. randomModel fills a state_dict from the Lcg generator, so each seed yields the
 * same weights on every run. ReferenceLstm reads that document and steps alongside the layer, and
 * the tests compare the two after every step. Tests that loop over kernelsOnThisCpu cover only the
 * kernels this machine can run, and the bit-exact tests skip themselves when the vector
 * instructions they need are missing.
 */
#include "dsp/DenseLayer.h"
#include "dsp/LstmLayer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

namespace
{
// Every recurrent matrix and bias vector has 4 * H rows, four gate blocks of H units each.
constexpr int H = LstmLayer::hiddenSize;

// Gives deterministic test weights: each call advances a linear congruential state, with unsigned
// arithmetic wrapping around, and maps its upper bits to a value in [-scale, scale).
struct Lcg
{
    unsigned state;
    float next (float scale)
    {
        state = state * 1664525u + 1013904223u;
        // state >> 8 keeps 24 bits, 0 to 16777215. Dividing by 8388608 gives [0, 2), and
        // subtracting 1 gives [-1, 1) before scaling. For example, 8388608 maps to exactly 0.
        return scale * (static_cast<float> (state >> 8) / 8388608.0f - 1.0f);
    }
};

// A model document in the training framework's layout (gate blocks i, f, g, o).
nlohmann::json randomModel (unsigned seed, float scale = 0.4f)
{
    // Both lambdas capture rng by reference, so all matrices and vectors draw from one sequence in
    // the order they are built. Reordering the assignments below would change every weight.
    Lcg rng{ seed };
    auto matrix = [&] (int rows, int cols)
    {
        auto m = nlohmann::json::array();
        for (int r = 0; r < rows; ++r)
        {
            auto row = nlohmann::json::array();
            for (int c = 0; c < cols; ++c)
                row.push_back (rng.next (scale));
            m.push_back (row);
        }
        return m;
    };
    auto vector = [&] (int n)
    {
        auto v = nlohmann::json::array();
        for (int i = 0; i < n; ++i)
            v.push_back (rng.next (scale));
        return v;
    };

    nlohmann::json model;
    // Two input columns, one per argument of step: column 0 weighs x and column 1 weighs g.
    model["state_dict"]["rec.weight_ih_l0"] = matrix (4 * H, 2);
    model["state_dict"]["rec.weight_hh_l0"] = matrix (4 * H, H);
    model["state_dict"]["rec.bias_ih_l0"] = vector (4 * H);
    model["state_dict"]["rec.bias_hh_l0"] = vector (4 * H);
    // A single output row of H weights.
    model["state_dict"]["lin.weight"] = matrix (1, H);
    model["state_dict"]["lin.bias"] = vector (1);
    return model;
}

// Textbook LSTM straight from the document, in double precision, with the
// state fed back through a fractional delay of d samples.
class ReferenceLstm
{
public:
    // Each of the 4 * H rows is packed as [x weight, g weight, H recurrent weights, summed bias],
    // so one row holds everything a gate sum needs. The two bias vectors are added here because
    // step only ever uses their sum.
    ReferenceLstm (const nlohmann::json& model, double d)
    {
        const auto& sd = model.at ("state_dict");
        for (size_t r = 0; r < 4 * H; ++r)
        {
            auto& row = rows[r];
            row.push_back (sd["rec.weight_ih_l0"][r][0].get<double>());
            row.push_back (sd["rec.weight_ih_l0"][r][1].get<double>());
            for (size_t k = 0; k < H; ++k)
                row.push_back (sd["rec.weight_hh_l0"][r][k].get<double>());
            row.push_back (sd["rec.bias_ih_l0"][r].get<double>() + sd["rec.bias_hh_l0"][r].get<double>());
        }
        for (size_t j = 0; j < H; ++j)
            denseWeights.push_back (sd["lin.weight"][0][j].get<double>());
        denseBias = sd["lin.bias"][0].get<double>();

        // The delay splits into whole steps and a fraction: d = 1.8375 gives slots = 1 and frac =
        // 0.8375, while d = 2 gives slots = 2 and frac = 0.
        frac = d - std::floor (d);
        slots = static_cast<size_t> (std::floor (d));
        // The history holds slots + 1 states, so the states slots - 1 and slots steps back both
        // exist for the interpolation in step. Every entry starts at zero, the rest state.
        cells.assign (slots + 1, std::vector<double> (H, 0.0));
        hiddens = cells;
        fedCell.assign (H, 0.0);
        fedHidden.assign (H, 0.0);
    }

    /** One step; returns the delayed hidden state (the layer's output). */
    std::vector<double> step (double x, double g)
    {
        // Gate sum for unit j of a block: the input terms, the bias at column 2 + H, then the
        // fed-back hidden state. That is the delayed state, not necessarily the previous step's
        // output.
        auto gate = [&] (int block, size_t j)
        {
            const auto& w = rows[static_cast<size_t> (block * H) + j];
            double s = w[0] * x + w[1] * g + w[2 + H];
            for (size_t k = 0; k < H; ++k)
                s += w[2 + k] * fedHidden[k];
            return s;
        };
        auto sigmoid = [] (double v) { return 1.0 / (1.0 + std::exp (-v)); };

        // Blocks are taken in the file's order i, f, g, o, so block 2 is the tanh candidate.
        std::vector<double> c (H), h (H);
        for (size_t j = 0; j < H; ++j)
        {
            const double i = sigmoid (gate (0, j)), f = sigmoid (gate (1, j));
            const double cand = std::tanh (gate (2, j)), o = sigmoid (gate (3, j));
            c[j] = f * fedCell[j] + i * cand;
            h[j] = o * std::tanh (c[j]);
        }

        // Histories: index 0 is the newest state, index k the state k steps back.
        cells.push_front (c);
        // Pushing the new state and dropping the oldest keeps each history at exactly slots + 1
        // entries.
        cells.pop_back();
        hiddens.push_front (h);
        hiddens.pop_back();

        for (size_t j = 0; j < H; ++j)
        {
            // With d = 1 (slots 1, frac 0) this is the newest state, which makes a plain LSTM.
            // With d = 1.8375 it is 0.1625 of the newest state plus 0.8375 of the one before.
            fedCell[j] = (1.0 - frac) * cells[slots - 1][j] + frac * cells[slots][j];
            fedHidden[j] = (1.0 - frac) * hiddens[slots - 1][j] + frac * hiddens[slots][j];
        }
        return fedHidden;
    }

    double dense (const std::vector<double>& h) const
    {
        double y = denseBias;
        for (size_t j = 0; j < H; ++j)
            y += denseWeights[j] * h[j];
        return y;
    }

private:
    std::array<std::vector<double>, 4 * H> rows;
    std::vector<double> denseWeights;
    double denseBias = 0.0;
    double frac = 0.0;
    size_t slots = 1;
    std::deque<std::vector<double>> cells, hiddens;
    std::vector<double> fedCell, fedHidden;
};

// Rates up to 48 kHz keep a one-step delay. Above that, the delay grows with the rate so the
// feedback spans the time of one step at 48 kHz: 96000 gives 2 and 88200 gives 1.8375.
double delayFor (double sampleRate)
{
    return sampleRate <= 48000.0 ? 1.0 : sampleRate / 48000.0;
}
} // namespace

// File rows come in blocks i, f, g, o, and the layer stores them as f, i, o, g. So file row 45
// (candidate block, unit 5) lands at 60 + 5 = 65, and row 79 (output block, unit 19) at 40 + 19 =
// 59.
TEST (LstmLayer, LoaderReordersTheGateBlocks)
{
    const auto model = randomModel (7);
    LstmLayer layer;
    layer.loadWeights (model);

    const auto& sd = model["state_dict"];
    struct Case
    {
        int fileRow, storedRow;
    };
    // input → 20, forget → 0, candidate → 60, output → 40
    for (const auto& c : { Case{ 0, 20 }, Case{ 20, 0 }, Case{ 45, 65 }, Case{ 79, 59 }, Case{ 33, 13 } })
    {
        const auto r = static_cast<size_t> (c.fileRow);
        SCOPED_TRACE (c.fileRow);
        // Exact equality means the loader must copy the weights unchanged and add the two biases
        // in float, as the expectation does.
        EXPECT_EQ (layer.weights (c.storedRow, 0), sd["rec.weight_ih_l0"][r][0].get<float>());
        EXPECT_EQ (layer.weights (c.storedRow, 1), sd["rec.weight_ih_l0"][r][1].get<float>());
        EXPECT_EQ (layer.weights (c.storedRow, 2 + 7), sd["rec.weight_hh_l0"][r][7].get<float>());
        EXPECT_EQ (layer.weights (c.storedRow, 22),
                   sd["rec.bias_ih_l0"][r].get<float>() + sd["rec.bias_hh_l0"][r].get<float>());
    }
}

// delayFor(88200) = 1.8375 is rounded to float before setStateDelay, so the older weight is
// checked to 1e-5 rather than exactly. Whole delays give an older weight of 0 and slots equal to
// the delay.
TEST (LstmLayer, StateDelayFollowsTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        int slots;
        float older;
    };
    for (const auto& c : { Case{ 44100.0, 1, 0.0f }, Case{ 48000.0, 1, 0.0f }, Case{ 88200.0, 1, 0.8375f },
                           Case{ 96000.0, 2, 0.0f }, Case{ 192000.0, 4, 0.0f } })
    {
        LstmLayer layer;
        layer.setStateDelay (static_cast<float> (delayFor (c.sampleRate)));
        SCOPED_TRACE (c.sampleRate);
        EXPECT_EQ (layer.getDelaySlots(), c.slots);
        EXPECT_NEAR (layer.getWeightOlder(), c.older, 1e-5f);
        EXPECT_NEAR (layer.getWeightNewer(), 1.0f - c.older, 1e-5f);
    }
}

// Every step this CPU runs: the portable one, and the vector kernel on eight and
// sixteen lanes where it has them.
std::vector<LstmLayer::Kernel> kernelsOnThisCpu()
{
    std::vector<LstmLayer::Kernel> kernels;
    for (const auto kernel : { LstmLayer::Kernel::portable, LstmLayer::Kernel::eightLanes, LstmLayer::Kernel::sixteenLanes })
        if (LstmLayer::runsOnThisCpu (kernel))
            kernels.push_back (kernel);
    return kernels;
}

TEST (LstmLayer, MatchesATextbookLstmWithDelayedFeedbackAtEveryRate)
{
    // Scale 0.6 pushes the gate sums further from zero than the default 0.4.
    const auto model = randomModel (42, 0.6f);
    for (const auto kernel : kernelsOnThisCpu())
    {
        for (double fs : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, kernel " << static_cast<int> (kernel));
            LstmLayer layer;
            DenseLayer dense;
            layer.loadWeights (model);
            dense.loadWeights (model);
            layer.setStateDelay (static_cast<float> (delayFor (fs)));
            ASSERT_TRUE (layer.useKernel (kernel));

            // The reference gets the delay after the same round trip through float as the layer,
            // so both interpolate with identical fractions.
            ReferenceLstm reference (model, static_cast<double> (static_cast<float> (delayFor (fs))));
            double worst = 0.0;
            for (int n = 0; n < 400; ++n)
            {
                // x is a sum of sines at 0.05 and 0.31 rad per step. g ramps from 0 to 0.99 and
                // restarts every 100 steps.
                const float x = 0.8f * static_cast<float> (std::sin (0.05 * n) + 0.3 * std::sin (0.31 * n));
                const float g = static_cast<float> (n % 100) / 100.0f;
                layer.step (x, g);
                const auto expected = reference.step (x, g);
                // The dense output and each hidden unit both feed the worst-case deviation, so an
                // error that the dense weighting happens to cancel still fails the test.
                worst = std::max (worst, std::abs (dense.forward (layer.getOutputs()) - reference.dense (expected)));
                for (int j = 0; j < H; ++j)
                    worst = std::max (worst, std::abs (layer.getOutputs()[j] - expected[static_cast<size_t> (j)]));
            }
            EXPECT_LT (worst, 1e-5);
        }
    }
}

namespace
{
/** The largest difference of any hidden output from the textbook LSTM over `steps` steps
    with the inputs input(n) = (x, g), for a layer on `kernel` that nobody prepared (plain
    recurrence). */
template <typename Input>
double worstDeviationFromTheTextbook (const nlohmann::json& model, LstmLayer::Kernel kernel, int steps, Input input)
{
    LstmLayer layer;
    layer.loadWeights (model);
    // This is EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. A failed switch still lets the comparison run.
    EXPECT_TRUE (layer.useKernel (kernel));
    // Delay 1.0 is the plain recurrence that an unprepared layer must match.
    ReferenceLstm reference (model, 1.0);
    double worst = 0.0;
    for (int n = 0; n < steps; ++n)
    {
        const auto [x, g] = input (n);
        layer.step (x, g);
        const auto expected = reference.step (x, g);
        for (int j = 0; j < H; ++j)
            worst = std::max (worst, std::abs (layer.getOutputs()[j] - expected[static_cast<size_t> (j)]));
    }
    return worst;
}
} // namespace

// Gate sums far below zero take the logistic's exponential tail, far above
// zero its saturation; large input weights and biases push every gate there
// (the feedback stays small, so the recurrence itself is not chaotic).
TEST (LstmLayer, SaturatedGatesMatchTheTextbookLstmOnBothKernels)
{
    // Scale 8 gives input weights and biases up to ±8. The recurrent weights are then shrunk to at
    // most ±0.16.
    auto model = randomModel (8, 8.0f);
    for (auto& row : model["state_dict"]["rec.weight_hh_l0"])
        for (auto& w : row)
            w = w.get<float>() * 0.02f;
    for (const auto kernel : kernelsOnThisCpu())
    {
        SCOPED_TRACE (static_cast<int> (kernel));
        // g is held at 1, so its full weight enters every gate sum on each step.
        const auto sine = [] (int n) { return std::pair { static_cast<float> (std::sin (0.07 * n)), 1.0f }; };
        EXPECT_LT (worstDeviationFromTheTextbook (model, kernel, 300, sine), 1e-5);
    }
}

// Sixteen lanes run the same multiply-adds in the same order as eight, so a CPU
// that has both sounds the same whichever it uses.
TEST (LstmLayer, SixteenLanesGiveTheSameBitsAsEight)
{
    if (! LstmLayer::runsOnThisCpu (LstmLayer::Kernel::sixteenLanes))
        GTEST_SKIP() << "no full-speed 512-bit vectors on this CPU";

    const auto model = randomModel (21, 0.7f);
    // 2.5 exercises a fractional delay with equal weights on the two slots, and 1.0 exercises the
    // plain recurrence.
    for (const float delay : { 1.0f, 2.5f })
    {
        SCOPED_TRACE (delay);
        LstmLayer eight, sixteen;
        for (auto* layer : { &eight, &sixteen })
        {
            layer->loadWeights (model);
            layer->setStateDelay (delay);
        }
        ASSERT_TRUE (eight.useKernel (LstmLayer::Kernel::eightLanes));
        ASSERT_TRUE (sixteen.useKernel (LstmLayer::Kernel::sixteenLanes));

        for (int n = 0; n < 2000; ++n)
        {
            const float x = 0.9f * static_cast<float> (std::sin (0.03 * n) * std::sin (0.0007 * n));
            const float g = static_cast<float> (n % 500) / 500.0f;
            eight.step (x, g);
            sixteen.step (x, g);
            // Comparing whole vectors demands identical bits and stops at the first differing
            // step.
            ASSERT_EQ (eight.getOutputs(), sixteen.getOutputs()) << "at step " << n;
        }
    }
}

// The kernel's bits after 500 steps with random weights, as the optimised build gave them
// before the kernel's helpers were built for their instruction set on their own: an
// unoptimised build (and either lane width) must give the same, since every operation is an
// intrinsic in a fixed order.
TEST (LstmLayer, VectorKernelGivesTheStoredBitsInEveryBuild)
{
    // LstmCellKernel is driven directly here, without LstmLayer's loader or state delay.
    if (! LstmCellKernel::isSupportedByThisCpu())
        GTEST_SKIP() << "no AVX2 on this CPU";

    static constexpr float expectedHidden[H] {
        -0x1.f0266ap-3f, -0x1.f7a69p-4f, -0x1.630d6ap-3f, 0x1.4b6d62p-2f, -0x1.4c6cb8p-3f,
        0x1.6d68f2p-4f, -0x1.ac22e2p-7f, 0x1.aae546p-4f, 0x1.52e2a2p-3f, 0x1.3632e8p-2f,
        -0x1.0234bap-4f, -0x1.8e04fp-4f, -0x1.1596f4p-3f, -0x1.faf6e2p-5f, -0x1.1081c2p-3f,
        -0x1.223b4cp-3f, 0x1.025b7ap-3f, 0x1.c8c6c8p-3f, 0x1.a282fap-7f, 0x1.98e7dap-3f,
    };
    static constexpr float expectedCell[H] {
        -0x1.e4c95cp-2f, -0x1.06d5dep-2f, -0x1.6f5ffap-1f, 0x1.2f5118p-1f, -0x1.29b472p-2f,
        0x1.987c0ap-3f, -0x1.3e4afap-6f, 0x1.891428p-3f, 0x1.050a1p-2f, 0x1.762d8ap-1f,
        -0x1.fa7b52p-4f, -0x1.f3b52ap-3f, -0x1.99dc7p-2f, -0x1.fba74ap-3f, -0x1.586ed6p-2f,
        -0x1.a6f3fcp-3f, 0x1.723e8ap-2f, 0x1.0b591ap-1f, 0x1.47bdeap-6f, 0x1.83b43ep-2f,
    };

    Lcg rng{ 2024u };
    // The packed buffer is filled straight from the generator, so its contents depend only on the
    // seed and the packed size.
    std::vector<float> weights (LstmCellKernel::packedRows * LstmCellKernel::columns);
    for (auto& w : weights)
        w = rng.next (0.6f);

    for (const bool wide : { false, true })
    {
        LstmCellKernel kernel;
        // useWideVectors reports the width actually in use. When sixteen lanes are refused, that
        // pass is skipped rather than testing eight lanes twice.
        if (kernel.useWideVectors (wide) != wide)
            continue;
        SCOPED_TRACE (wide ? "sixteen lanes" : "eight lanes");
        kernel.setWeights (weights.data());

        std::array<float, H> hidden {}, cell {};
        for (int n = 0; n < 500; ++n)
        {
            // (n * 37) % 101 visits residues in a scattered order, so x jumps within [-0.9, 0.9]
            // instead of varying smoothly.
            const float x = 0.9f * static_cast<float> ((n * 37) % 101 - 50) / 50.0f;
            const float g = static_cast<float> (n % 100) / 100.0f;
            // The same hidden and cell arrays are given to every call, so they carry the
            // recurrence across the 500 steps.
            kernel.step (x, g, hidden.data(), cell.data(), cell.data(), hidden.data());
        }
        for (int j = 0; j < H; ++j)
        {
            // Exact comparison of floats: any change in operation order shows up here.
            EXPECT_EQ (hidden[(size_t) j], expectedHidden[j]) << "hidden " << j;
            EXPECT_EQ (cell[(size_t) j], expectedCell[j]) << "cell " << j;
        }
    }
}

// One step from zero input records the output from rest. After 50 steps of full drive and a reset,
// the same step must reproduce that output exactly. With delay 2 this also requires reset to clear
// the older history slot.
TEST (LstmLayer, ResetClearsTheRecurrentState)
{
    const auto model = randomModel (3);
    for (const auto kernel : kernelsOnThisCpu())
    {
        for (const float delay : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << "delay " << delay << ", kernel " << static_cast<int> (kernel));
            LstmLayer layer;
            layer.loadWeights (model);
            layer.setStateDelay (delay);
            ASSERT_TRUE (layer.useKernel (kernel));

            layer.step (0.0f, 0.0f);
            const LstmLayer::HiddenVector fromRest = layer.getOutputs();

            for (int n = 0; n < 50; ++n)
                layer.step (0.9f, 1.0f);
            layer.reset();
            layer.step (0.0f, 0.0f);

            EXPECT_EQ (layer.getOutputs(), fromRest);
        }
    }
}

// A layer that nobody prepared must still step safely (plain recurrence).
TEST (LstmLayer, StepsBeforeAnyStateDelayWasSet)
{
    const auto model = randomModel (11);
    for (const auto kernel : kernelsOnThisCpu())
    {
        SCOPED_TRACE (static_cast<int> (kernel));
        // Constant inputs over 20 steps are enough for the recurrent terms to matter.
        const auto constant = [] (int) { return std::pair { 0.5f, 0.5f }; };
        EXPECT_LT (worstDeviationFromTheTextbook (model, kernel, 20, constant), 1e-5);
    }
}

TEST (LstmLayer, MissingWeightsThrow)
{
    auto model = randomModel (5);
    // Removing one recurrent bias must make loadWeights throw the JSON library's exception rather
    // than load a partial model. The dense layer likewise rejects an empty object.
    model["state_dict"].erase ("rec.bias_hh_l0");
    LstmLayer layer;
    EXPECT_THROW (layer.loadWeights (model), nlohmann::json::exception);
    DenseLayer dense;
    EXPECT_THROW (dense.loadWeights (nlohmann::json::object()), nlohmann::json::exception);
}
