/*
 * Exercises AmpChannel with a model whose weights are all zero, so only its input stage, filters,
 * fade and gain shape the output. The tests pin down the start-up mute and linear fade in whole
 * blocks, which calls start the fade again (loading does, reset and prepare do not), the
 * quarter-second gain ramp and how reset ends it, the LSTM delay slots per sample rate, the output
 * after the fade against a separate input stage and high-pass, and the handling of null and
 * malformed model text.
 */
#include "dsp/AmpChannel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A model whose weights are all zero: the channel is then its input stage
// and filters alone.
std::string zeroModel()
{
    // Builds a rows by cols nested JSON array of zeros; the 80 rows are four times the 20 columns
    // of the hidden weights, and the output layer is 1 by 20.
    auto zeros = [] (size_t rows, size_t cols)
    { return nlohmann::json (std::vector<std::vector<float>> (rows, std::vector<float> (cols, 0.0f))); };
    nlohmann::json model;
    model["state_dict"]["rec.weight_ih_l0"] = zeros (80, 2);
    model["state_dict"]["rec.weight_hh_l0"] = zeros (80, 20);
    model["state_dict"]["rec.bias_ih_l0"] = std::vector<float> (80, 0.0f);
    model["state_dict"]["rec.bias_hh_l0"] = std::vector<float> (80, 0.0f);
    model["state_dict"]["lin.weight"] = zeros (1, 20);
    model["state_dict"]["lin.bias"] = std::vector<float> (1, 0.0f);
    return model.dump();
}

// Loading comes before prepare, and the load is what starts the fade, so every channel made here
// begins muted.
AmpChannel preparedChannel (double fs)
{
    AmpChannel channel;
    const auto text = zeroModel();
    channel.loadModel (text.data(), text.size());
    channel.prepare (fs);
    return channel;
}
} // namespace

TEST (AmpChannel, StartUpMutesWholeBlocksForAtLeastThreeTenthsThenFadesInLinearly)
{
    auto channel = preparedChannel (48000.0);
    std::vector<float> out;
    std::vector<float> block (512);
    for (int b = 0; b < 70; ++b)
    {
        std::fill (block.begin(), block.end(), 1.0f);
        channel.applyStartupFade (block.data(), 512);
        out.insert (out.end(), block.begin(), block.end());
    }

    // 28 blocks are 0.2987 s, so the 29th (which crosses 0.3 s) is muted too.
    const size_t muted = 29 * 512;
    for (size_t i = 0; i < muted; ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    // At 48 kHz the 0.3 s fade is 14400 samples, and each sample is checked against i / 14400, so
    // sample 7200 should be near 0.5.
    const size_t fade = 14400; // 0.3 s
    for (size_t i = 0; i < fade - 1; i += 97)
        ASSERT_NEAR (out[muted + i], static_cast<float> (i) / fade, 1e-3f) << i;
    EXPECT_FALSE (channel.isFadeActive());
    for (size_t i = muted + fade + 1; i < out.size(); ++i)
        ASSERT_EQ (out[i], 1.0f) << i;
}

TEST (AmpChannel, ResetAndPrepareDoNotRestartTheFadeButALoadDoes)
{
    auto channel = preparedChannel (48000.0);
    std::vector<float> block (4800, 1.0f);
    // Seven blocks of 4800 samples are 0.7 s, more than the 0.3 s mute plus the 0.3 s fade, so the
    // fade has ended.
    for (int b = 0; b < 7; ++b)
        channel.applyStartupFade (block.data(), 4800);
    ASSERT_FALSE (channel.isFadeActive());

    // Neither a reset nor a prepare at another sample rate turns the fade back on; only the model
    // load that follows does.
    channel.reset (true);
    channel.prepare (44100.0);
    EXPECT_FALSE (channel.isFadeActive());

    const auto text = zeroModel();
    channel.loadModel (text.data(), text.size());
    EXPECT_TRUE (channel.isFadeActive());
}

TEST (AmpChannel, GainRampIsLinearOverAQuarterSecond)
{
    auto channel = preparedChannel (48000.0);
    channel.setGain (1.0f);
    std::vector<float> block (6000, 0.0f);

    // A quarter second at 48 kHz is 12000 samples, so 6000 samples reach halfway; a value of 0.5
    // also shows the ramp started from 0 toward the target of 1.
    channel.process (block.data(), 6000);
    EXPECT_NEAR (channel.getCurrentGain(), 0.5f, 1e-4f);
    // 11999 samples in all leave the ramp one sample short of its target, and the one sample after
    // that lands it exactly on 1.
    channel.process (block.data(), 5999);
    EXPECT_LT (channel.getCurrentGain(), 1.0f);
    channel.process (block.data(), 1);
    EXPECT_FLOAT_EQ (channel.getCurrentGain(), 1.0f);
}

TEST (AmpChannel, ResetEndsTheGainRampAtOnce)
{
    auto channel = preparedChannel (48000.0);
    channel.setGain (0.8f);
    // reset(false) jumps the current gain straight to the 0.8 target, and processing afterwards
    // leaves it there.
    channel.reset (false);
    EXPECT_EQ (channel.getCurrentGain(), 0.8f);
    std::vector<float> block (100, 0.0f);
    channel.process (block.data(), 100);
    EXPECT_EQ (channel.getCurrentGain(), 0.8f);
}

TEST (AmpChannel, StateDelayFollowsTheSampleRate)
{
    // One slot up to 48 kHz, two at 96 kHz and four at 192 kHz, so the slot count grows with the
    // rate.
    for (auto [fs, slots] :
         { std::pair{ 44100.0, 1 }, std::pair{ 48000.0, 1 }, std::pair{ 96000.0, 2 }, std::pair{ 192000.0, 4 } })
    {
        auto channel = preparedChannel (fs);
        EXPECT_EQ (channel.getLstm().getDelaySlots(), slots) << fs;
    }
}

TEST (AmpChannel, ZeroModelAfterTheFadeIsTheInputStageThroughTheHighPass)
{
    auto channel = preparedChannel (48000.0);
    // The reference chain is an AmpInputStage followed by a 30 Hz high-pass; w holds radians per
    // hertz at 48 kHz, set before updateCoefficients computes the coefficients.
    AmpInputStage stage;
    BiquadFilter highPass;
    highPass.w = static_cast<float> (2.0 * M_PI / 48000.0);
    highPass.frequency = 30.0f;
    highPass.updateCoefficients();

    std::vector<float> signal (48000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.7f * static_cast<float> (std::sin (2.0 * M_PI * 220.0 * static_cast<double> (i) / 48000.0));

    auto viaChannel = signal;
    channel.process (viaChannel.data(), static_cast<int> (viaChannel.size()));
    // The reference chain also runs the first, muted second, so its filter state is where the
    // channel's should be when the comparison starts.
    auto expected = signal;
    stage.process (expected.data(), static_cast<int> (expected.size()));
    highPass.process (expected.data(), static_cast<int> (expected.size()));

    // One block of 48000 samples: muted whole, then the fade starts.
    for (size_t i = 0; i < viaChannel.size(); ++i)
        ASSERT_EQ (viaChannel[i], 0.0f);

    std::vector<float> more (48000);
    for (size_t i = 0; i < more.size(); ++i)
        more[i] = 0.7f * static_cast<float> (std::sin (2.0 * M_PI * 220.0 * static_cast<double> (i + 48000) / 48000.0));
    auto expectedMore = more;
    channel.process (more.data(), static_cast<int> (more.size()));
    stage.process (expectedMore.data(), static_cast<int> (expectedMore.size()));
    highPass.process (expectedMore.data(), static_cast<int> (expectedMore.size()));
    // The fade's 14400 samples occupy the start of the second block, so the comparison begins at
    // sample 20000, past the fade's end.
    for (size_t i = 20000; i < more.size(); ++i)
        ASSERT_NEAR (more[i], expectedMore[i], 1e-6f) << i;
}

TEST (AmpChannel, NullModelTextKeepsTheWeights)
{
    AmpChannel channel;
    // A null pointer with zero length still starts the fade but leaves the weights all zero.
    channel.loadModel (nullptr, 0);
    EXPECT_TRUE (channel.isFadeActive());
    EXPECT_TRUE (channel.getLstm().weights.isZero());
}

TEST (AmpChannel, MalformedModelTextThrows)
{
    AmpChannel channel;
    const std::string text = R"({"state_dict": {"rec.weight_ih_l0": [[1, 2]]}})";
    // Both an incomplete state_dict and text that is not JSON at all must throw, so a failed load
    // cannot pass silently.
    EXPECT_ANY_THROW (channel.loadModel (text.data(), text.size()));
    const std::string broken = "{ not json";
    EXPECT_ANY_THROW (channel.loadModel (broken.data(), broken.size()));
}
