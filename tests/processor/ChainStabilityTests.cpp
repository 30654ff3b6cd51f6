#include "support/ProcessorFixture.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

// Every stage that exists, switched on, with every knob at either end, at every sample
// rate a host may use, down to the odd low rates plug-in validators try: 5 s of −6 dBFS
// noise must come out finite and bounded, the NaN guard (which would silence a block)
// must never trip, and no framework assertion may fire (a filter designed above Nyquist,
// say).
//
// The stages and knobs come from the parameter layout itself: every switch is on and
// every continuous parameter sits at its minimum or its maximum. Parameters that must
// hold one value for the run to mean anything are listed in heldParameters; extra set-up
// that is not a parameter (the standalone program's headphone model) is in
// standaloneSetUps. A new stage joins by adding its parameters to the layout, and a row
// here only when it needs a held value or a set-up.

namespace
{
constexpr double seconds = 5.0;
constexpr int blockSize = 512;
constexpr float noisePeak = 0.5f; // −6 dBFS

// Output this far above full scale (+60 dB) counts as unbounded.
constexpr float outputBound = 1000.0f;

// The gate starts closed after a reset and fades in, and the amplifier mutes its first
// 0.3 s after loading its models; blocks before this are not asked to carry signal.
constexpr double settleSeconds = 0.4;

struct HeldParameter
{
    const char* id;
    float value;
};

const HeldParameter heldParameters[] {
    { "fxVisible", 0.0f },    // tuner page shown, so the tuner runs too …
    { "isTunerMuted", 0.0f }, // … without muting the chain
};

// Headphone models run in the standalone program's chain, ahead of its limiter. M30 X has
// the largest gains of the table (+13.4 dB shelf, −13.9 dB peak).
const char* const standaloneHeadphoneModels[] { "M30 X" };

enum class Corner
{
    allMinimum,
    allMaximum
};

void setCorner (QoPluginAudioProcessor& processor, Corner corner)
{
    for (auto* parameter : processor.getParameters())
    {
        if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
            *toggle = true;
        else if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (corner == Corner::allMinimum ? 0.0f : 1.0f);
    }

    for (const auto& held : heldParameters)
        test::setParameter (processor, held.id, held.value);
}

struct RunResult
{
    bool finite = true;
    float largestMeter = 0.0f;
    float largestOutput = 0.0f;
    int silentBlocks = 0;
};

RunResult runNoise (QoPluginAudioProcessor& processor, double sampleRate)
{
    RunResult result;
    std::mt19937 random (99);
    std::uniform_real_distribution<float> noise (-noisePeak, noisePeak);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    const int blocks = (int) (seconds * sampleRate) / blockSize;
    // Every block that reaches into the settling time is spared: at very low rates one
    // block spans it all.
    const int settleBlocks = (int) std::ceil (settleSeconds * sampleRate / blockSize);
    for (int block = 0; block < blocks; ++block)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        for (int i = 0; i < blockSize; ++i)
        {
            left[i] = noise (random);
            right[i] = left[i];
        }

        processor.processBlock (buffer, midi);

        float magnitude = 0.0f;
        for (const auto* channel : { left, right })
        {
            for (int i = 0; i < blockSize; ++i)
            {
                if (! std::isfinite (channel[i]))
                    result.finite = false;
                magnitude = std::max (magnitude, std::abs (channel[i]));
            }
        }

        // The output meters are taken before the limiter, so they show what the chain
        // itself produced.
        for (const int meter : { 2, 3 })
        {
            if (! std::isfinite (processor.meterLevels[meter]))
                result.finite = false;
            result.largestMeter = std::max (result.largestMeter, processor.meterLevels[meter].load());
        }

        result.largestOutput = std::max (result.largestOutput, magnitude);
        if (block >= settleBlocks && magnitude == 0.0f)
            ++result.silentBlocks;
    }
    return result;
}

class ChainStability : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (ChainStability, everyStageOnWithKnobsAtTheirEndsStaysFiniteAndBounded)
{
    const double sampleRate = GetParam();

    // Standalone runs every stage the plug-ins run, plus the two of its own.
    test::ScopedStandaloneMode standalone;

    for (const char* model : standaloneHeadphoneModels)
    {
        for (const auto corner : { Corner::allMinimum, Corner::allMaximum })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, knobs at "
                                             << (corner == Corner::allMinimum ? "minimum" : "maximum") << ", headphone " << model);

            // Debug builds print each failed framework assertion to the error stream.
            testing::internal::CaptureStderr();
            RunResult result;
            {
                test::PreparedProcessor prepared (sampleRate, blockSize);
                auto& processor = prepared.processor;
                setCorner (processor, corner);
                processor.headphoneCorrection.selectHeadphoneProfileByModel (model);
                processor.applyParameterChanges();
                EXPECT_TRUE (processor.headphoneCorrection.active);

                result = runNoise (processor, sampleRate);
            }
            const auto errors = testing::internal::GetCapturedStderr();

            EXPECT_EQ (errors.find ("JUCE Assertion failure"), std::string::npos) << errors;
            EXPECT_TRUE (result.finite);
            EXPECT_LT (result.largestMeter, outputBound);
            EXPECT_LE (result.largestOutput, std::pow (10.0f, -0.025f)) << "above the limiter's ceiling";
            EXPECT_EQ (result.silentBlocks, 0) << "the NaN guard tripped";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (HostRates, ChainStability, ::testing::Values (1234.5678, 8000.0, 11025.0, 44100.0, 48000.0, 88200.0, 96000.0,
                                                                    176400.0, 192000.0),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param) + "Hz"; });

// The standalone program with every parameter at its top, for 10 s of noise: what leaves
// the chain never exceeds the limiter's ceiling, and neither does anything the output
// buffer holds while a block is being worked on. A device server may hand on a buffer
// whose block ran late (a JACK server in its asynchronous mode does, and the chain is at
// its slowest here), so the chain must never leave its halfway state, up to 20 dB above
// the ceiling before the limiter, in the buffer it was given.
TEST (ChainAtTheTop, standaloneOutputStaysAtTheCeilingEvenWhileABlockIsWorkedOn)
{
    test::ScopedStandaloneMode standalone;
    test::PreparedProcessor prepared (48000.0, blockSize);
    auto& processor = prepared.processor;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (1.0f);

    const float ceiling = processor.outputLimiter.ceiling;
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();

    // A second thread watches the buffer the whole time, as a late device server would.
    std::atomic<bool> running { true };
    std::atomic<float> largestSeen { 0.0f };
    std::thread watcher ([&]
    {
        const volatile float* const channels[] = { buffer.getReadPointer (0), buffer.getReadPointer (1) };
        float largest = 0.0f;
        while (running.load (std::memory_order_relaxed))
            for (const auto* channel : channels)
                for (int i = 0; i < blockSize; ++i)
                    largest = std::max (largest, std::abs ((float) channel[i]));
        largestSeen.store (largest);
    });

    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-noisePeak, noisePeak);
    juce::MidiBuffer midi;
    float largestOutput = 0.0f;
    bool finite = true;
    for (int block = 0; block < (int) (10.0 * 48000.0) / blockSize; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, noise (random));
            buffer.setSample (1, i, 0.0f);
        }
        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                finite = finite && std::isfinite (buffer.getSample (channel, i));
                largestOutput = std::max (largestOutput, std::abs (buffer.getSample (channel, i)));
            }
    }
    running.store (false);
    watcher.join();

    EXPECT_TRUE (finite);
    EXPECT_GT (largestOutput, 0.5f);
    EXPECT_LE (largestOutput, ceiling);
    EXPECT_LE (largestSeen.load(), ceiling) << "the buffer held the chain's halfway state";
    EXPECT_GT (processor.meterLevels[2], 10.0f) << "the chain itself runs far above the ceiling here";
}
