#include "support/ProcessorFixture.h"

#include <thread>

namespace
{
struct DelaySettings
{
    double sampleRate = 48000.0;
    float bpm = 80.0f;
    float division = 8.0f;
    bool stereo = false;
    bool analog = false;
    float level = 1.0f;
    float feedback = 0.5f;
    bool spillOver = false;
};

/** A processor whose delay is on with the given settings, prepared (so the delay starts
    without a glide). Its delay is driven directly. */
std::unique_ptr<QoPluginAudioProcessor> makeDelay (const DelaySettings& s)
{
    auto processor = std::make_unique<QoPluginAudioProcessor>();
    test::setParameter (*processor, "delayBpm", s.bpm);
    test::setParameter (*processor, "delayTimeDivision", s.division);
    test::setParameter (*processor, "isDelayMonoStereo", s.stereo ? 1.0f : 0.0f);
    test::setParameter (*processor, "isDelayDigitalAnalog", s.analog ? 1.0f : 0.0f);
    test::setParameter (*processor, "delayLevel", s.level);
    test::setParameter (*processor, "delayFeedback", s.feedback);
    test::setParameter (*processor, "isDelaySpillOverOn", s.spillOver ? 1.0f : 0.0f);
    test::setParameter (*processor, "isDelayOn", 1.0f);
    processor->setPlayConfigDetails (2, 2, s.sampleRate, 512);
    processor->prepareToPlay (s.sampleRate, 512);
    return processor;
}

/** Runs the delay over the two channels in blocks of 512. */
void run (QoDelay_I& delay, juce::AudioBuffer<float>& buffer, bool withInput = true)
{
    for (int start = 0; start < buffer.getNumSamples(); start += 512)
        delay.process (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start),
                       juce::jmin (512, buffer.getNumSamples() - start), withInput);
}

juce::AudioBuffer<float> impulse (int length, int at = 0)
{
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    buffer.setSample (0, at, 1.0f);
    buffer.setSample (1, at, 1.0f);
    return buffer;
}

/** Positions and values of the samples whose magnitude exceeds a threshold. */
std::vector<std::pair<int, float>> peaks (const juce::AudioBuffer<float>& buffer, int channel, float threshold = 1.0e-4f)
{
    std::vector<std::pair<int, float>> found;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > threshold)
            found.emplace_back (i, buffer.getSample (channel, i));
    return found;
}
} // namespace

TEST (Delay, echoTimesAreExactToTheSample)
{
    struct Case { double sampleRate; float bpm; float division; int whole; float fraction; };
    const Case cases[] {
        { 48000.0, 80.0f, 8.0f, 36000, 0.0f },        // "1/4" at 80 BPM: 750 ms
        { 44100.0, 120.0f, 5.0f, 11025, 0.0f },       // "1/8" at 120 BPM
        { 96000.0, 100.0f, 7.9f, 43200, 0.0f },       // "1/8 D": 7.9 selects entry 7
        { 48000.0, 180.0f, 0.0f, 2666, 2.0f / 3.0f }, // "1/16 T" at 180 BPM: 2666.67 samples
    };

    for (const auto& c : cases)
    {
        auto processor = makeDelay ({ c.sampleRate, c.bpm, c.division, false, false, 1.0f, 0.0f });
        auto buffer = impulse (c.whole + 8);
        run (processor->delay, buffer);

        const auto left = peaks (buffer, 0);
        ASSERT_GE (left.size(), 2u) << c.whole;
        EXPECT_EQ (left[0], std::make_pair (0, 1.0f));   // the direct signal at unity
        EXPECT_EQ (left[1].first, c.whole) << c.sampleRate << " Hz, " << c.bpm << " BPM";
        EXPECT_NEAR (left[1].second, 1.0f - c.fraction, 1.0e-3f);
        if (c.fraction > 0.0f)
        {
            EXPECT_NEAR (buffer.getSample (0, c.whole + 1), c.fraction, 1.0e-3f);
        }
        EXPECT_EQ (peaks (buffer, 1), left);             // mono: the same on the right
    }
}

TEST (Delay, levelAndFeedbackFollowTheirCurves)
{
    auto processor = makeDelay ({});
    const std::pair<float, float> levels[] { { 0.2f, 0.0494f }, { 0.5f, 0.2f }, { 1.0f, 1.0f }, { 0.0f, 0.0f } };
    for (const auto& [value, expected] : levels)
    {
        test::setParameter (*processor, "delayLevel", value);
        EXPECT_NEAR (processor->delay.getLevel(), expected, 1.0e-4f) << value;
    }
    test::setParameter (*processor, "delayFeedback", 0.5f);
    EXPECT_FLOAT_EQ (processor->delay.getFeedback(), 0.35f);
}

TEST (Delay, digitalMonoRepeatsOnBothChannelsScaledByTheFeedback)
{
    auto processor = makeDelay ({ 48000.0, 180.0f, 2.0f });   // "1/16" at 180 BPM: 4000 samples
    auto buffer = impulse (12010);
    run (processor->delay, buffer);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto echoes = peaks (buffer, channel);
        ASSERT_EQ (echoes.size(), 4u) << channel;
        const std::pair<int, float> expected[] { { 4000, 1.0f }, { 8000, 0.35f }, { 12000, 0.1225f } };
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (echoes[(size_t) i + 1].first, expected[i].first);
            EXPECT_NEAR (echoes[(size_t) i + 1].second, expected[i].second, 1.0e-5f);
        }
    }
}

TEST (Delay, digitalStereoPingPongsBetweenTheChannels)
{
    auto processor = makeDelay ({ 48000.0, 180.0f, 2.0f, true });
    auto buffer = impulse (12010);
    run (processor->delay, buffer);

    const auto left = peaks (buffer, 0);
    const auto right = peaks (buffer, 1);
    ASSERT_EQ (left.size(), 3u);
    ASSERT_EQ (right.size(), 2u);
    EXPECT_EQ (left[1], std::make_pair (4000, 1.0f));
    EXPECT_EQ (right[1], std::make_pair (8000, 1.0f));
    EXPECT_EQ (left[2].first, 12000);
    EXPECT_NEAR (left[2].second, 0.35f, 1.0e-5f);
}

TEST (Delay, analogEchoesAreBandLimitedAndStayNearTheirTime)
{
    auto processor = makeDelay ({ 48000.0, 180.0f, 2.0f, false, true, 1.0f, 0.0f });
    auto buffer = impulse (8000);
    run (processor->delay, buffer);

    // The modulated copy swings 1.5 ms (72 samples) either way: nothing arrives earlier.
    double energy = 0.0, sum = 0.0;
    for (int i = 1; i < 8000; ++i)
    {
        const float x = buffer.getSample (0, i);
        ASSERT_TRUE (std::isfinite (x));
        if (i < 4000 - 73)
        {
            ASSERT_EQ (x, 0.0f) << i;
        }
        energy += x * x;
        sum += x;
    }
    EXPECT_GT (energy, 1.0e-4);
    EXPECT_NEAR (sum, 0.0, 1.0e-3);   // the 80 Hz high-pass lets no DC through
}

TEST (Delay, tempoChangesGlideWithoutAJump)
{
    // The tempo knob moves, or (under sync) the host changes its tempo between two blocks.
    for (const bool fromHost : { false, true })
    {
        SCOPED_TRACE (fromHost ? "host tempo" : "tempo parameter");
        auto processor = makeDelay ({ 48000.0, 80.0f, 8.0f, false, false, 1.0f, 0.0f });
        auto& delay = processor->delay;
        if (fromHost)
        {
            test::setParameter (*processor, "delayBpm", 100.0f);
            delay.setHostTempo (80.0);
            delay.reset();
        }

        const int length = 48000 * 2;
        juce::AudioBuffer<float> buffer (2, length);
        for (int i = 0; i < length; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 3.0f * (float) i / 48000.0f));
        const juce::AudioBuffer<float> dry (buffer);

        float largestStep = 0.0f;
        float previousWet = 0.0f;
        for (int start = 0; start < length; start += 512)
        {
            if (start == 512 * 90)   // while the echoes of the first 0.96 s sound
            {
                if (fromHost)
                    delay.setHostTempo (120.0);
                else
                    test::setParameter (*processor, "delayBpm", 120.0f);
            }

            const int n = juce::jmin (512, length - start);
            delay.process (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), n, true);
            for (int i = start; i < start + n; ++i)
            {
                const float wet = buffer.getSample (0, i) - dry.getSample (0, i);
                largestStep = juce::jmax (largestStep, std::abs (wet - previousWet));
                previousWet = wet;
            }
        }

        // After the glide the echo is the 3 Hz sine half a second late.
        const int last = length - 1;
        EXPECT_NEAR (buffer.getSample (0, last) - dry.getSample (0, last), dry.getSample (0, last - 24000), 1.0e-4f);
        EXPECT_LT (largestStep, 0.02f);   // a jump of 12000 samples on a 3 Hz sine would step by about 0.35
    }
}

TEST (Delay, spillOverTailPlaysFifteenSecondsWithoutNewInput)
{
    auto processor = makeDelay ({ 48000.0, 180.0f, 2.0f, false, false, 1.0f, 1.0f, true });
    auto& delay = processor->delay;
    auto buffer = impulse (2048);
    run (delay, buffer);

    // Switched off from a thread other than the message thread, as host automation may do.
    std::thread automation ([&] { test::setParameter (*processor, "isDelayOn", 0.0f); });
    automation.join();
    ASSERT_FALSE (delay.isEnabled());
    ASSERT_TRUE (delay.isTailActive());

    // The first echo (at 4000) falls in the tail, and so does its repeat (at 8000, scaled by
    // the feedback); a new note at 5048 passes dry and is not echoed.
    auto tail = impulse (8000, 5048 - 2048);
    run (delay, tail, false);
    const auto heard = peaks (tail, 0);
    ASSERT_EQ (heard.size(), 3u);
    EXPECT_EQ (heard[0], std::make_pair (4000 - 2048, 1.0f));
    EXPECT_EQ (heard[1], std::make_pair (5048 - 2048, 1.0f));
    EXPECT_EQ (heard[2].first, 8000 - 2048);
    EXPECT_NEAR (heard[2].second, 0.7f, 1.0e-5f);

    int played = tail.getNumSamples();
    juce::AudioBuffer<float> silence (2, 512);
    while (delay.isTailActive() && played < 48000 * 20)
    {
        silence.clear();
        delay.process (silence.getWritePointer (0), silence.getWritePointer (1), 512, false);
        played += 512;
    }
    EXPECT_GE (played, 48000 * 15);
    EXPECT_LT (played, 48000 * 15 + 512);
}

TEST (Delay, switchingOnCutsTheOldTailAndStaleEchoes)
{
    for (const bool spillOver : { false, true })
    {
        // The longest delay (40 BPM, a whole note: 6 s) in analog mode reads furthest back.
        auto processor = makeDelay ({ 48000.0, 40.0f, 14.0f, false, true, 1.0f, 1.0f, spillOver });
        auto& delay = processor->delay;
        juce::Random random (7);
        juce::AudioBuffer<float> noise (2, 48000 * 7);
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (0, i, random.nextFloat() - 0.5f);
        noise.copyFrom (1, 0, noise, 0, 0, noise.getNumSamples());
        run (delay, noise);

        test::setParameter (*processor, "isDelayOn", 0.0f);
        EXPECT_EQ (delay.isTailActive(), spillOver);
        test::setParameter (*processor, "isDelayOn", 1.0f);
        EXPECT_FALSE (delay.isTailActive());

        juce::AudioBuffer<float> silence (2, 48000 * 6 + 1000);
        silence.clear();
        run (delay, silence);
        EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f) << spillOver;
    }
}

TEST (Delay, resetOverStaleLinesClearsInBoundedStepsAndThenSoundsLikeAFreshDelay)
{
    // At 192 kHz with a 6 s echo the reads reach 1,152,000 samples back, over all of the 1.5 s
    // of earlier noise (written from the top of the lines down; they wrap at what this rate
    // reaches).
    const DelaySettings settings { 192000.0, 40.0f, 14.0f, false, false, 1.0f, 0.5f, false };
    auto used = makeDelay (settings);
    juce::Random random (3);
    juce::AudioBuffer<float> noise (2, 288000);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, random.nextFloat() - 0.5f);
    noise.copyFrom (1, 0, noise, 0, 0, noise.getNumSamples());
    run (used->delay, noise);

    test::setParameter (*used, "isDelayOn", 0.0f);
    test::setParameter (*used, "isDelayOn", 1.0f);

    auto fresh = makeDelay (settings);
    const int length = 1152000 + 4096;
    const auto expected = [&]
    {
        auto buffer = impulse (length, 100);
        run (fresh->delay, buffer);
        return buffer;
    }();

    auto buffer = impulse (length, 100);
    int clearingBlocks = 0;
    for (int start = 0; start < length; start += 512)
    {
        used->delay.process (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start),
                             juce::jmin (512, length - start), true);
        clearingBlocks += used->delay.isClearing() ? 1 : 0;
    }

    // Only the stale part that reads can reach is cleared, at most the budget per block: all
    // of the noise, and nothing of the lines' untouched rest.
    const int stale = noise.getNumSamples();
    EXPECT_EQ (clearingBlocks, (2 * stale + QoDelay_I::clearBudget - 1) / QoDelay_I::clearBudget - 1);
    EXPECT_GE (clearingBlocks, 2);

    EXPECT_NEAR (expected.getSample (0, 100 + 1152000), 1.0f, 1.0e-6f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), expected.getSample (channel, i)) << channel << " " << i;
}
