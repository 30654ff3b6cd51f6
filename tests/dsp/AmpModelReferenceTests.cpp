/*
 * Checks that an LstmLayer feeding a DenseLayer, both loaded from one JSON model document,
 * reproduces a stored reference run sample by sample. Each sample steps the LstmLayer with the
 * input and the gain, and the DenseLayer then reads its outputs. The result is compared alone and
 * with the input added back, as the skip connection forms it.
 */
#include "dsp/DenseLayer.h"
#include "dsp/LstmLayer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value. A
// file that fails to open is reported, and parsing the empty stream then throws.
nlohmann::json readFixture (const std::string& name)
{
    std::ifstream in (std::string (VESKA_TEST_FIXTURES) + "/amp/" + name);
    EXPECT_TRUE (in.good()) << name;
    return nlohmann::json::parse (in);
}
} // namespace

// The fixture comes from tools/ampmodel/make_fixture.py: a model with random
// weights in the training framework's file layout, 2,000 samples with a gain
// ramp, and the framework's own outputs for them at 48 kHz.
TEST (AmpModelReference, LoadedModelMatchesTheTrainingFrameworkSampleBySample)
{
    const auto model = readFixture ("reference_model.json");
    const auto io = readFixture ("reference_io.json");
    const auto input = io.at ("input").get<std::vector<float>>();
    const auto gain = io.at ("gain").get<std::vector<float>>();
    const auto expected = io.at ("model_output").get<std::vector<float>>();
    const auto expectedWithSkip = io.at ("output").get<std::vector<float>>();
    ASSERT_EQ (input.size(), 2000u);
    ASSERT_EQ (gain.size(), input.size());
    ASSERT_EQ (expected.size(), input.size());
    ASSERT_EQ (expectedWithSkip.size(), input.size());

    LstmLayer lstm;
    DenseLayer dense;
    lstm.loadWeights (model);
    dense.loadWeights (model);
    // A delay of 1 matches the 48 kHz reference, as the other amplifier tests use for every rate
    // up to 48 kHz.
    lstm.setStateDelay (1.0f);

    float worst = 0.0f;
    for (size_t i = 0; i < input.size(); ++i)
    {
        lstm.step (input[i], gain[i]);
        const float out = dense.forward (lstm.getOutputs());
        worst = std::max (worst, std::abs (out - expected[i]));
        ASSERT_NEAR (out, expected[i], 1e-4f) << "sample " << i;
        ASSERT_NEAR (input[i] + out, expectedWithSkip[i], 1e-4f) << "sample " << i;
    }
    // Reached only when every sample passes, since each ASSERT returns on its first miss.
    RecordProperty ("worstDifference", std::to_string (worst));
}
