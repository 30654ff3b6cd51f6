/*
 * Checks the low cut and high cut filters of prePostEq. At every measured rate it measures sine
 * gains at the corner, in the pass band and an octave below the low cut. It checks that
 * prepareToPlay designs from knob values set before it, with the low cut a high-pass and the high
 * cut a low-pass biquad. It also checks that reset clears filter memory but keeps the
 * coefficients, that a switched-off cut keeps its state, and that the knob ends stay stable at
 * common host rates.
 */
#include "support/ProcessorFixture.h"
#include "support/SineLevel.h"

TEST (CutFilters, cornersAndPassbandMeasuredWithSines)
{
    struct Case
    {
        const char* filter;
        float corner, hz;
        double expectedDb, toleranceDb;
    };
    // −3.01 dB is 20·log10(1/√2). The 30 Hz value matches a second-order Butterworth magnitude one
    // octave below the corner, 10·log10(1 + 2^4) ≈ 12.3 dB, so it gets a looser tolerance.
    const Case cases[] {
        { "low", 60.0f, 60.0, -3.01, 0.02 },     // corner
        { "low", 60.0f, 1000.0, 0.0, 0.01 },     // passband
        { "low", 60.0f, 30.0, -12.3, 0.3 },      // 12 dB per octave below
        { "low", 150.0f, 150.0, -3.01, 0.02 },
        { "high", 16000.0f, 16000.0, -3.01, 0.02 },
        { "high", 16000.0f, 1000.0, 0.0, 0.01 },
        { "high", 6000.0f, 6000.0, -3.01, 0.02 },
    };

    for (const double rate : test::measuredRates)
    {
        for (const auto& c : cases)
        {
            // A new processor for each case, so no filter state carries from one measurement to
            // the next.
            test::PreparedProcessor prepared (rate, 512);
            auto& eq = prepared.processor.prePostEq;
            const bool low = juce::String (c.filter) == "low";
            test::setParameter (prepared.processor, low ? "lowCutFreq" : "highCutFreq", c.corner);
            prepared.processor.applyParameterChanges();

            const auto db = test::sineGainDb ([&] (float* s, int n) { low ? eq.processLowCut (s, n) : eq.processHighCut (s, n); },
                                              c.hz, rate);
            EXPECT_NEAR (db, c.expectedDb, c.toleranceDb) << c.filter << " cut at " << c.corner << " Hz, " << c.hz << " Hz, " << rate;
        }
    }
}

TEST (CutFilters, prepareDesignsFromTheCurrentKnobsAndResetKeepsTheDesign)
{
    QoPluginAudioProcessor processor;
    test::setParameter (processor, "lowCutFreq", 100.0f);
    test::setParameter (processor, "highCutFreq", 8000.0f);
    // The knobs are set before prepareToPlay, so the design must come from them rather than from
    // defaults.
    processor.prepareToPlay (96000.0, 256);

    auto& eq = processor.prePostEq;
    EXPECT_EQ (eq.lowCut.frequency, 100.0f);
    EXPECT_EQ (eq.lowCut.type, BiquadFilter::highPass);
    EXPECT_EQ (eq.highCut.frequency, 8000.0f);
    EXPECT_EQ (eq.highCut.type, BiquadFilter::lowPass);
    // w holds 2π/fs, here 2π/96000 radians per sample for each hertz.
    EXPECT_FLOAT_EQ (eq.lowCut.w, (float) (juce::MathConstants<double>::twoPi / 96000.0));

    float pulse[4] { 1.0f, 0.0f, 0.0f, 0.0f };
    // The pulse fills the delay state, so the reset below has something to clear.
    eq.processLowCut (pulse, 4);
    const auto b0 = eq.lowCut.b0;
    eq.reset();
    EXPECT_EQ (eq.lowCut.y1, 0.0f);
    EXPECT_EQ (eq.lowCut.x1, 0.0f);
    EXPECT_EQ (eq.lowCut.b0, b0);
}

TEST (CutFilters, switchedOffCutKeepsItsStateForLater)
{
    test::PreparedProcessor prepared (48000.0, 64);
    auto& processor = prepared.processor;
    test::switchEverythingOff (processor);
    // The gate is opened first so that it does not silence the steady 0.3 input.
    test::openNoiseGate (processor, 64);
    test::setParameter (processor, "isLowCutOn", 1.0f);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, 0.3f);
    processor.processBlock (buffer, midi);
    const auto y1 = processor.prePostEq.lowCut.y1;
    // The state must be nonzero, or the check after switching off would prove nothing.
    ASSERT_NE (y1, 0.0f);

    test::setParameter (processor, "isLowCutOn", 0.0f);
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, 0.3f);
    processor.processBlock (buffer, midi);
    // Processing a block while off must leave y1 exactly as it was.
    EXPECT_EQ (processor.prePostEq.lowCut.y1, y1);
    EXPECT_NEAR (buffer.getSample (0, 10), 0.3f, 1.0e-4f); // off: the left channel passes (all gains 0 dB)
}

TEST (CutFilters, stayStableAtEveryHostRateWithTheKnobsAtTheirEnds)
{
    // A 20 kHz high cut lies above Nyquist at 32 kHz; it must still give a stable filter.
    for (const double rate : { 32000.0, 44100.0, 88200.0, 192000.0 })
    {
        for (const auto& [low, high] : { std::pair { 50.0f, 6000.0f }, { 150.0f, 20000.0f } })
        {
            test::PreparedProcessor prepared (rate, 512);
            auto& processor = prepared.processor;
            test::setParameter (processor, "lowCutFreq", low);
            test::setParameter (processor, "highCutFreq", high);
            processor.applyParameterChanges();
            auto& eq = processor.prePostEq;

            juce::Random random (7);
            std::vector<float> block (512);
            float largest = 0.0f;
            // Each case runs one second of noise in 512-sample blocks. A non-finite sample counts
            // as 1e30, so it fails the bound.
            for (int done = 0; done < (int) rate; done += 512)
            {
                for (auto& s : block)
                    s = 0.5f * (2.0f * random.nextFloat() - 1.0f);
                eq.processLowCut (block.data(), 512);
                eq.processHighCut (block.data(), 512);
                for (const float s : block)
                    largest = std::max (largest, std::isfinite (s) ? std::abs (s) : 1.0e30f);
            }
            EXPECT_LT (largest, 2.0f) << rate << " Hz, cuts at " << low << " and " << high;
        }
    }
}
