#include "support/ProcessorFixture.h"
#include "support/SineLevel.h"

namespace
{
float toDb (float gain)
{
    return 20.0f * std::log10 (gain);
}

/** Output magnitude once a constant input of the given magnitude has settled (1 s). */
float settledOutput (QoComp_I& compressor, float level, double sampleRate)
{
    compressor.resetEnvelope();
    std::vector<float> block (512);
    float last = 0.0f;
    for (int done = 0; done < (int) sampleRate; done += 512)
    {
        std::fill (block.begin(), block.end(), level);
        compressor.process (block.data(), 512);
        last = block.back();
    }
    return last;
}
} // namespace

TEST (Compressor, knobMovesThresholdAndMakeupAlongTheTables)
{
    struct Case { float knob, thresholdDb, makeupDb; };
    const Case cases[] { { 0.0f, -8.333f, 0.0f }, { 0.25f, -11.542f, 0.0f }, { 0.5f, -21.75f, 3.0f },
                         { 0.6f, -26.05f, 4.9f }, { 0.75f, -31.5625f, 9.625f }, { 1.0f, -40.333f, 17.0f } };

    QoPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto& compressor = processor.compressor;
    for (const auto& c : cases)
    {
        test::setParameter (processor, "compCompression", c.knob);
        processor.applyParameterChanges();
        EXPECT_NEAR (compressor.thresholdDb, c.thresholdDb, 1.0e-3f) << c.knob;
        EXPECT_NEAR (toDb (compressor.threshold), c.thresholdDb, 1.0e-3f) << c.knob;
        EXPECT_FLOAT_EQ (compressor.inverseThreshold, 1.0f / compressor.threshold);
        EXPECT_NEAR (toDb (compressor.makeupGain), c.makeupDb, 1.0e-3f) << c.knob;
    }

    // Positions outside the knots extrapolate along the end segments.
    EXPECT_NEAR (compressor.lookup (compressor.thresholdTable, 1.2f), -59.667f, 1.0e-3f);
    EXPECT_NEAR (compressor.lookup (compressor.thresholdTable, -0.3f), -1.0f, 1.0e-3f);
}

TEST (Compressor, fixedRatioAttackAndReleaseAtEveryRate)
{
    for (const double rate : test::measuredRates)
    {
        QoPluginAudioProcessor processor;
        processor.prepareToPlay (rate, 256);
        const auto& compressor = processor.compressor;
        EXPECT_FLOAT_EQ (compressor.ratio, 5.6f);
        EXPECT_NEAR (compressor.exponent, -0.821429f, 1.0e-6f);
        EXPECT_FLOAT_EQ (compressor.attackMs, 30.0f);
        EXPECT_FLOAT_EQ (compressor.releaseMs, 700.0f);
        EXPECT_FLOAT_EQ (compressor.msPerSample, (float) (rate * 0.001));
        EXPECT_NEAR (compressor.attackCoef, std::exp (-2.0 * juce::MathConstants<double>::pi / (rate * 0.030)), 1.0e-6);
        EXPECT_NEAR (compressor.releaseCoef, std::exp (-2.0 * juce::MathConstants<double>::pi / (rate * 0.700)), 1.0e-6);
    }
}

TEST (Compressor, staticCurveMatchesTheTables)
{
    // A constant input settles the peak envelope on its magnitude: below the threshold the
    // output is input times make-up, above it the level rises 1 dB per 5.6 dB.
    for (const double rate : test::measuredRates)
    {
        for (const float knob : { 0.0f, 0.6f, 1.0f })
        {
            test::PreparedProcessor prepared (rate, 512);
            test::setParameter (prepared.processor, "compCompression", knob);
            prepared.processor.applyParameterChanges();
            auto& compressor = prepared.processor.compressor;
            const float thresholdDb = compressor.thresholdDb;
            const float makeupDb = toDb (compressor.makeupGain);

            for (const float inputDb : { -60.0f, -45.0f, -30.0f, -20.0f, -10.0f, -3.0f, 0.0f })
            {
                const float input = std::pow (10.0f, inputDb * 0.05f);
                const float expectedDb = inputDb < thresholdDb ? inputDb + makeupDb
                                                               : thresholdDb + (inputDb - thresholdDb) / 5.6f + makeupDb;
                EXPECT_NEAR (toDb (settledOutput (compressor, input, rate)), expectedDb, 0.01f)
                    << "knob " << knob << ", input " << inputDb << " dB, " << rate << " Hz";
            }
        }
    }
}

TEST (Compressor, catchesAStepWithTheAttackAndKeepsTheEnvelopeWhenSwitched)
{
    test::PreparedProcessor prepared (48000.0, 480);
    auto& processor = prepared.processor;
    test::setParameter (processor, "compCompression", 0.0f);
    processor.applyParameterChanges();
    auto& compressor = processor.compressor;

    // The envelope of a step to 1 reaches 1 − e^(−2π) in 30 ms.
    std::vector<float> block (480, 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        std::fill (block.begin(), block.end(), 1.0f);
        compressor.process (block.data(), 480);
    }
    EXPECT_NEAR (compressor.envelope, 1.0f - std::exp (-2.0f * juce::MathConstants<float>::pi), 1.0e-3f);

    // Default knob, the chain with the compressor switched off and on again: the envelope
    // is left as it was, so there is no pump on re-entry.
    test::switchEverythingOff (processor);
    const float envelope = compressor.envelope;
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);
    EXPECT_EQ (compressor.envelope, envelope);

    // Constant 1 with the knob at 0 settles at about 0.455 (−6.845 dB).
    EXPECT_NEAR (settledOutput (compressor, 1.0f, 48000.0), 0.455f, 0.001f);
}
