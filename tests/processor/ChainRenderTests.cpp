#include "support/ProcessorFixture.h"
#include "processor/ParameterIds.h"

#include <cstdlib>

namespace
{
constexpr int renderLength = 48000;

/** Plucked-string-like notes with a little noise: enough level to open the gate and drive
    the amplifier, deterministic. */
std::vector<float> guitarLikeSignal()
{
    juce::Random random (77);
    std::vector<float> signal ((size_t) renderLength);
    const double notes[] = { 82.41, 110.0, 146.83, 196.0 };
    const int noteLength = renderLength / 4;

    for (int i = 0; i < renderLength; ++i)
    {
        const int note = i / noteLength;
        const double t = (double) (i % noteLength) / 48000.0;
        const double envelope = std::exp (-6.0 * t);
        const double tone = std::sin (juce::MathConstants<double>::twoPi * notes[note] * t)
                            + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 3.0 * notes[note] * t);
        signal[(size_t) i] = (float) (0.4 * envelope * tone) + 0.01f * (2.0f * random.nextFloat() - 1.0f);
    }
    return signal;
}

/** One second through the whole chain with every effect on, in blocks of 256 with one odd
    block of 100 early on; the left then the right output. */
std::vector<float> renderWholeChain()
{
    test::PreparedProcessor prepared;
    auto& processor = prepared.processor;
    for (const auto* id : { ParameterIds::isDynControlOn, ParameterIds::isLowCutOn, ParameterIds::isHighCutOn,
                            ParameterIds::isGateOn, ParameterIds::isCompOn, ParameterIds::isOverdriveOn,
                            ParameterIds::isAmpOn, ParameterIds::isCabOn, ParameterIds::isChorusOn,
                            ParameterIds::isPhaserOn, ParameterIds::isDelayOn, ParameterIds::isReverbOn })
        test::setParameter (processor, id, 1.0f);

    const auto input = guitarLikeSignal();
    std::vector<float> output ((size_t) (2 * renderLength));
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int start = 0, block = 0; start < renderLength; ++block)
    {
        const int count = juce::jmin (block == 10 ? 100 : 256, renderLength - start);
        buffer.setSize (2, count, false, false, true);
        buffer.copyFrom (0, 0, input.data() + start, count);
        buffer.copyFrom (1, 0, input.data() + start, count);
        processor.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), count, output.begin() + start);
        std::copy_n (buffer.getReadPointer (1), count, output.begin() + renderLength + start);
        start += count;
    }
    return output;
}

juce::File wholeChainFixture()
{
    return juce::File (VESKA_TEST_FIXTURES).getChildFile ("chain").getChildFile ("whole_chain_every_effect_on.f32");
}
} // namespace

// The stored render was made by the chain before its inner loops were reworked for speed
// (FFT library, vector kernels, lazily cleared buffers): the sound must stay the same to
// within float rounding. VESKA_WRITE_CHAIN_FIXTURE=1 rewrites the file from the current code.
TEST (ChainRender, wholeChainWithEveryEffectOnMatchesTheStoredRender)
{
    const auto output = renderWholeChain();

    if (std::getenv ("VESKA_WRITE_CHAIN_FIXTURE") != nullptr)
    {
        wholeChainFixture().getParentDirectory().createDirectory();
        ASSERT_TRUE (wholeChainFixture().replaceWithData (output.data(), output.size() * sizeof (float)));
    }

    juce::MemoryBlock stored;
    ASSERT_TRUE (wholeChainFixture().loadFileAsData (stored));
    ASSERT_EQ (stored.getSize(), output.size() * sizeof (float));
    const auto* expected = static_cast<const float*> (stored.getData());

    float peak = 0.0f, largestDifference = 0.0f;
    size_t worst = 0;
    for (size_t i = 0; i < output.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (output[i])) << i;
        peak = std::max (peak, std::abs (expected[i]));
        if (const auto difference = std::abs (output[i] - expected[i]); difference > largestDifference)
        {
            largestDifference = difference;
            worst = i;
        }
    }

    // Rounding differences (another FFT library, fused multiply-adds) pass through the
    // amplifier model's recurrence and the gain stages after it: they stay below -80 dB of
    // the peak, where a changed behaviour shows at -40 dB or above.
    EXPECT_GT (peak, 0.1f);
    EXPECT_LE (largestDifference, 1.0e-4f * peak) << "at sample " << worst % renderLength << " of channel "
                                                   << worst / renderLength;
}
