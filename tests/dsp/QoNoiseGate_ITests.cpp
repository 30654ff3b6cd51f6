#include "support/ProcessorFixture.h"
#include "support/SineLevel.h"

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Feeds seconds of a 440 Hz sine of the given RMS (0 for silence) to the gate's detector
    and returns the gain of every sample. */
std::vector<float> gateGains (QoNoiseGate_I& gate, double sampleRate, double seconds, double rms, long& phase)
{
    const int length = (int) (seconds * sampleRate);
    std::vector<float> gains ((size_t) length);
    std::vector<float> block (512);
    for (int start = 0; start < length; start += 512)
    {
        const int n = std::min (512, length - start);
        for (int i = 0; i < n; ++i, ++phase)
            block[(size_t) i] = (float) (rms * std::sqrt (2.0) * std::sin (2.0 * pi * 440.0 * (double) phase / sampleRate));
        gate.computeGains (block.data(), n);
        std::copy (gate.gainVector.begin(), gate.gainVector.begin() + n, gains.begin() + start);
    }
    return gains;
}

/** First sample index at which the condition holds, or the length. */
template <typename Condition>
int firstIndex (const std::vector<float>& gains, Condition&& condition)
{
    for (size_t i = 0; i < gains.size(); ++i)
        if (condition (gains[i]))
            return (int) i;
    return (int) gains.size();
}

/** Time constant in samples of a one-pole coefficient. */
double timeConstant (float coefficient)
{
    return -1.0 / std::log ((double) coefficient);
}
} // namespace

TEST (NoiseGate, opensAndClosesWithinTheTimesItsCoefficientsImply)
{
    for (const double rate : test::measuredRates)
    {
        test::PreparedProcessor prepared (rate, 512);
        auto& processor = prepared.processor;
        test::setParameter (processor, "isGateOn", 1.0f);
        test::setParameter (processor, "gateThreshold", -60.0f);
        processor.applyParameterChanges();
        auto& gate = processor.noiseGate;

        EXPECT_FLOAT_EQ (gate.rmsCoef, std::exp ((float) (-2.0 * pi / (0.050 * rate))));
        EXPECT_FLOAT_EQ (gate.gainCoef, std::exp ((float) (-2.0 * pi / (0.100 * rate))));
        const double envelopeTau = timeConstant (gate.attackCoef);
        const double gainTau = timeConstant (gate.gainCoef);

        // A steady sine at −40 dBFS RMS, 20 dB above the threshold. The gain can rise no
        // faster than its smoother; the envelope crosses the threshold well within one of
        // its time constants.
        long phase = 0;
        const auto opening = gateGains (gate, rate, 0.5, 0.01, phase);
        const int open90 = firstIndex (opening, [] (float g) { return g >= 0.9f; });
        EXPECT_GE (open90, gainTau * std::log (10.0)) << rate;
        EXPECT_LE (open90, gainTau * std::log (10.0) + envelopeTau) << rate;
        EXPECT_NEAR (opening.back(), 1.0f, 1.0e-4f); // single precision settles just below 1

        // Silence: the envelope decays through two one-pole stages from −40 to −60 dB
        // (about 3.9 time constants) before the gain starts to fall.
        const auto closing = gateGains (gate, rate, 0.5, 0.0, phase);
        const int stillOpen = firstIndex (closing, [] (float g) { return g < 0.9f; });
        const int closed10 = firstIndex (closing, [] (float g) { return g <= 0.1f; });
        EXPECT_GE (stillOpen, 3.0 * envelopeTau) << rate;
        EXPECT_GE (closed10, gainTau * std::log (10.0) + 3.0 * envelopeTau) << rate;
        EXPECT_LE (closed10, gainTau * std::log (10.0) + 4.5 * envelopeTau) << rate;
        EXPECT_LT (closing.back(), 1.0e-6f);
    }
}

TEST (NoiseGate, switchedOffItOnlyLowersTheThreshold)
{
    test::PreparedProcessor prepared (48000.0, 512);
    auto& processor = prepared.processor;
    auto& gate = processor.noiseGate;
    test::setParameter (processor, "isGateOn", 0.0f);
    processor.applyParameterChanges();
    EXPECT_FLOAT_EQ (gate.threshold, 1.0e-5f);

    // Threshold moves while off change nothing; switching on applies the current value.
    test::setParameter (processor, "gateThreshold", -50.0f);
    processor.applyParameterChanges();
    EXPECT_FLOAT_EQ (gate.threshold, 1.0e-5f);
    test::setParameter (processor, "isGateOn", 1.0f);
    processor.applyParameterChanges();
    EXPECT_NEAR (gate.threshold, std::pow (10.0f, -2.5f), 1.0e-8f);
    test::setParameter (processor, "isGateOn", 0.0f);
    processor.applyParameterChanges();

    // Off: a −80 dBFS signal passes once the gain has faded in; digital silence still
    // closes the gate.
    long phase = 0;
    EXPECT_NEAR (gateGains (gate, 48000.0, 0.5, 1.0e-4, phase).back(), 1.0f, 1.0e-4f);
    EXPECT_LT (gateGains (gate, 48000.0, 1.0, 0.0, phase).back(), 1.0e-6f);
}

TEST (NoiseGate, resetClosesTheGateAndComputedGainsMatchAnyBlockSplit)
{
    test::PreparedProcessor prepared (48000.0, 512);
    auto& gate = prepared.processor.noiseGate;
    EXPECT_EQ (gate.gain, 0.0f);
    EXPECT_EQ (gate.envelope, 0.0f);
    EXPECT_EQ (gate.gainVector.size(), (size_t) QoNoiseGate_I::gainVectorSize);

    std::vector<float> signal (1001);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.2f * std::sin (0.03f * (float) i);

    gate.computeGains (signal.data(), (int) signal.size());
    const std::vector<float> whole (gate.gainVector.begin(), gate.gainVector.begin() + (long) signal.size());

    gate.reset();
    std::vector<float> pieces;
    for (const auto& [start, length] : { std::pair { 0, 3 }, { 3, 500 }, { 503, 1 }, { 504, 497 } })
    {
        gate.computeGains (signal.data() + start, length);
        pieces.insert (pieces.end(), gate.gainVector.begin(), gate.gainVector.begin() + length);
    }
    EXPECT_EQ (pieces, whole);
}

TEST (NoiseGate, recoversFromAnInfiniteInputSample)
{
    test::PreparedProcessor prepared (48000.0, 512);
    auto& gate = prepared.processor.noiseGate;
    std::vector<float> block (512, 0.1f);
    for (int i = 0; i < 100; ++i)
        gate.computeGains (block.data(), 512);

    block[100] = std::numeric_limits<float>::infinity();
    gate.computeGains (block.data(), 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (std::isfinite (gate.gainVector[(size_t) i])) << i;

    block[100] = 0.1f;
    for (int i = 0; i < 50; ++i)
        gate.computeGains (block.data(), 512);
    EXPECT_TRUE (std::isfinite (gate.envelope));
    EXPECT_NEAR (gate.gainVector[511], 1.0f, 1.0e-4f);
}

TEST (NoiseGate, opensAndClosesAtTheSameInputLevelWhateverTheInputGain)
{
    // The detector listens before the input gain: with the gain removed again, the output
    // is the same at +20 dB and −20 dB.
    std::vector<std::vector<float>> outputs;
    for (const float inputDb : { 20.0f, -20.0f })
    {
        test::PreparedProcessor prepared (48000.0, 256);
        auto& processor = prepared.processor;
        test::switchEverythingOff (processor);
        test::setParameter (processor, "isGateOn", 1.0f);
        test::setParameter (processor, "gateThreshold", -60.0f);
        test::setParameter (processor, "inputGaindB", inputDb);

        // 0.3 s at −50 dBFS (open), 0.3 s at −70 dBFS (closes), 0.3 s at −50 dBFS again.
        std::vector<float> output;
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 3 * 57; ++block)
        {
            const float amplitude = (block / 57) == 1 ? 3.16e-4f : 3.16e-3f;
            for (int i = 0; i < 256; ++i)
                buffer.setSample (0, i, amplitude * std::sin (0.06f * (float) (block * 256 + i)));
            processor.processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
                output.push_back (buffer.getSample (0, i) / processor.inputGainLinear);
        }
        outputs.push_back (output);
    }

    ASSERT_EQ (outputs[0].size(), outputs[1].size());
    float largestDifference = 0.0f;
    for (size_t i = 0; i < outputs[0].size(); ++i)
        largestDifference = std::max (largestDifference, std::abs (outputs[0][i] - outputs[1][i]));
    EXPECT_LT (largestDifference, 1.0e-8f);

    // And the gate did act: open, closed, open.
    const auto& out = outputs[0];
    const auto peakIn = [&] (size_t from, size_t to)
    { return std::abs (*std::max_element (out.begin() + (long) from, out.begin() + (long) to, [] (float a, float b) { return std::abs (a) < std::abs (b); })); };
    EXPECT_GT (peakIn (10000, 14592), 3.0e-3f);
    EXPECT_LT (peakIn (26000, 29184), 1.0e-6f);
    EXPECT_GT (peakIn (40000, 43776), 3.0e-3f);
}
