/*
 * Tests the reverb on its own through a fixture that binds it to a standalone parameter tree,
 * applies each set at once and prepares it at a chosen rate. A reset clears the engine over later
 * blocks, so prepare calls finishClear to start each test from empty lines. run feeds both
 * channels in blocks of up to 512, and its last flag selects tail-only processing. The tests check
 * exact bypass at level 0, where the first early reflection lands, tail decay and dry scaling,
 * line bounds after rate changes, clearing after a reset, and the spill-over tail.
 */
#include <gtest/gtest.h>
#include "dsp/QoReverb_I.h"
#include "processor/ParameterIds.h"
#include "support/EffectTestSupport.h"

#include <cmath>

namespace
{
struct ReverbFixture : ::testing::Test
{
    test::StandaloneParameters parameters;
    QoReverb_I reverb;

    void prepare (double sampleRate)
    {
        reverb.bindParameters (parameters.tree);
        parameters.afterSet = [this] { reverb.applyParameterChanges(); };
        parameters.set (ParameterIds::isReverbOn, 1.0f);
        reverb.prepare (sampleRate);
        reverb.reset();
        // Completes the clear that reset starts, so the first processed block already sees empty
        // lines.
        reverb.engine.finishClear();
    }

    void run (std::vector<float>& left, std::vector<float>& right, bool withInput = true)
    {
        for (size_t start = 0; start < left.size(); start += 512)
        {
            // The last block takes whatever is left, so lengths that are not multiples of 512 work
            // too.
            const auto count = (int) std::min<size_t> (512, left.size() - start);
            reverb.process (left.data() + start, right.data() + start, count, withInput);
        }
    }
};
} // namespace

TEST_F (ReverbFixture, LevelZeroPassesTheInputExactly)
{
    prepare (44100.0);
    parameters.set (ParameterIds::reverbLevel, 0.0f);

    const auto inputLeft = test::noise (20000, 0.7f, 2);
    const auto inputRight = test::noise (20000, 0.7f, 3);
    auto left = inputLeft;
    auto right = inputRight;
    run (left, right);

    // Bit-exact equality: level 0 must not even rescale the dry signal.
    EXPECT_EQ (left, inputLeft);
    EXPECT_EQ (right, inputRight);
}

TEST_F (ReverbFixture, FirstEarlyReflectionArrivesWhereItsLineAndTapPutIt)
{
    struct Case { double rate; };
    for (auto c : { Case { 44100.0 }, Case { 48000.0 }, Case { 96000.0 } })
    {
        prepare (c.rate);
        parameters.set (ParameterIds::reverbLevel, 1.0f);

        const auto length = (int) (0.2 * c.rate);
        std::vector<float> left ((size_t) length, 0.0f), right ((size_t) length, 0.0f);
        left[0] = 1.0f;
        run (left, right);

        // After the immediate share of the filtered pulse has died away, the left output stays
        // silent until the shortest tap of the left line: L − floor(0.0692 · fs).
        const auto arrival = (size_t) (std::floor (0.089 * c.rate) - std::floor (0.0692 * c.rate));
        // Searching from 5 ms on (240 samples at 48 kHz) skips the immediate share of the pulse.
        // first stays 0 until a sample above 1e-7 turns up.
        const auto quietFrom = (size_t) (0.005 * c.rate);
        size_t first = 0;
        for (auto i = quietFrom; i < left.size() && first == 0; ++i)
            if (std::abs (left[i]) > 1.0e-7f)
                first = i;

        EXPECT_EQ (first, arrival) << c.rate;
        EXPECT_GT (test::energy (right, 0, right.size()), 0.0) << c.rate; // the left pulse reaches the right too
    }
}

TEST_F (ReverbFixture, TailDecaysWithoutNewInputAndKeepsTheDryScaling)
{
    prepare (48000.0);
    parameters.set (ParameterIds::reverbLevel, 1.0f);

    auto left = test::noise (24000, 0.5f, 4);
    auto right = test::noise (24000, 0.5f, 5);
    run (left, right);

    // Tail-only: the input is not reverberated, but the dry part is still scaled.
    std::vector<float> tailLeft (144000, 0.0f), tailRight (144000, 0.0f);
    // Three seconds of silence, processed tail-only after half a second of noise.
    run (tailLeft, tailRight, false);

    // The windows are 0–0.5 s, 1–1.5 s and 2.5–3 s. Each later window must be at least 20 dB below
    // the one before, and the 1e-20 lets the last reach zero.
    const auto early = test::energy (tailLeft, 0, 24000) + test::energy (tailRight, 0, 24000);
    const auto middle = test::energy (tailLeft, 48000, 72000) + test::energy (tailRight, 48000, 72000);
    const auto late = test::energy (tailLeft, 120000, 144000) + test::energy (tailRight, 120000, 144000);
    EXPECT_GT (early, 0.0);
    EXPECT_LT (middle, early * 0.01);
    EXPECT_LT (late, middle * 0.01 + 1.0e-20);

    std::vector<float> dry (64, 0.25f), dryRight (64, 0.25f);
    reverb.reset();
    // Empty lines make the first output sample pure dry signal.
    reverb.engine.finishClear();
    reverb.process (dry.data(), dryRight.data(), 64, false);
    EXPECT_FLOAT_EQ (dry[0], 0.25f * reverb.engine.outputGain);
    EXPECT_NEAR (reverb.engine.outputGain, 0.8077f, 1.0e-4f);
}

TEST_F (ReverbFixture, PreparingAtAnotherRateKeepsEveryTapInsideItsLine)
{
    prepare (192000.0);
    parameters.set (ParameterIds::reverbLevel, 1.0f);

    // Rates go down and up, including 22050 and 250000 Hz, so the lines shrink and grow with no
    // fresh fixture in between.
    for (double rate : { 192000.0, 22050.0, 250000.0, 44100.0 })
    {
        reverb.prepare (rate);
        reverb.engine.finishClear();
        auto left = test::noise (30000, 0.5f, 6);
        auto right = left;
        run (left, right);

        for (auto* ring : { &reverb.engine.tank[0], &reverb.engine.earlyLeft, &reverb.engine.tankAllpasses[1].ring })
        {
            // max(1, length) keeps the bound meaningful for a line of length 0.
            EXPECT_LT (ring->position, std::max (1, ring->length)) << rate;
            for (int i = 0; i < ring->numTaps; ++i)
                EXPECT_LT (ring->tapDistances[(size_t) i], std::max (1, ring->length)) << rate;
        }

        for (auto sample : left)
            ASSERT_TRUE (std::isfinite (sample)) << rate;
    }
}

TEST_F (ReverbFixture, AResetClearsOverLaterBlocksAndLeaksNothingOld)
{
    prepare (192000.0);
    parameters.set (ParameterIds::reverbLevel, 1.0f);

    auto left = test::noise (20000, 0.5f, 8);
    auto right = left;
    run (left, right);

    reverb.reset();
    // Counts 64-sample blocks until isClearing turns false.
    int blocksUntilClean = 0;
    while (reverb.engine.isClearing())
    {
        // Silence in gives silence out: nothing of the old reverb leaks while it clears.
        std::vector<float> block (64, 0.0f), blockRight (64, 0.0f);
        reverb.process (block.data(), blockRight.data(), 64, true);
        ++blocksUntilClean;
        // (The filters' denormal guard alone leaves values far below 1e-20.)
        ASSERT_LT (test::energy (block, 0, 64) + test::energy (blockRight, 0, 64), 1.0e-30) << blocksUntilClean;
    }

    // Clearing must take more than one block but fewer than 40 at 192 kHz.
    EXPECT_GT (blocksUntilClean, 1);
    EXPECT_LT (blocksUntilClean, 40);

    std::vector<float> silence (4000, 0.0f), silenceRight (4000, 0.0f);
    // After clearing, 4000 samples of silence in must give silence out.
    run (silence, silenceRight);
    EXPECT_LT (test::energy (silence, 0, silence.size()), 1.0e-30);
}

TEST_F (ReverbFixture, SpillOverTailRunsFifteenSecondsOfAudioAndSwitchingOnCutsIt)
{
    prepare (48000.0);

    parameters.set (ParameterIds::isReverbOn, 0.0f);
    EXPECT_FALSE (reverb.isTailActive()); // spill-over off: no tail

    // With spill-over on, switching the reverb from on to off starts the tail.
    parameters.set (ParameterIds::isReverbSpillOverOn, 1.0f);
    parameters.set (ParameterIds::isReverbOn, 1.0f);
    parameters.set (ParameterIds::isReverbOn, 0.0f);
    EXPECT_TRUE (reverb.isTailActive());

    std::vector<float> left (4800, 0.0f), right (4800, 0.0f);
    // 149 blocks of 4800 samples at 48 kHz are 14.9 s.
    for (int block = 0; block < 149; ++block)
        reverb.process (left.data(), right.data(), 4800, false);
    EXPECT_TRUE (reverb.isTailActive()); // 14.9 s

    reverb.process (left.data(), right.data(), 4800, false);
    EXPECT_FALSE (reverb.isTailActive()); // 15 s

    // On then off again restarts the tail; switching on ends it.
    parameters.set (ParameterIds::isReverbOn, 1.0f);
    parameters.set (ParameterIds::isReverbOn, 0.0f);
    EXPECT_TRUE (reverb.isTailActive());
    parameters.set (ParameterIds::isReverbOn, 1.0f);
    EXPECT_FALSE (reverb.isTailActive());
}
