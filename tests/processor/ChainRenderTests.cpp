#include "support/ProcessorFixture.h"
#include "processor/ParameterIds.h"

#include <cstdlib>

namespace
{
constexpr int renderLength = 24000;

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
        const double envelope = std::exp (-12.0 * t);
        const double tone = std::sin (juce::MathConstants<double>::twoPi * notes[note] * t)
                            + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 3.0 * notes[note] * t);
        signal[(size_t) i] = (float) (0.4 * envelope * tone) + 0.01f * (2.0f * random.nextFloat() - 1.0f);
    }
    return signal;
}

/** Half a second through the whole chain with every effect on, the amplifier on `channel`
    (1 or 2) and its model on `kernel`, in blocks of 256 with one odd block of 100 early
    on; the left then the right output. The delay is set short, so its echoes and their
    feedback fall inside the render. */
std::vector<float> renderWholeChain (int channel, LstmLayer::Kernel kernel)
{
    test::PreparedProcessor prepared;
    auto& processor = prepared.processor;
    for (const auto* id : { ParameterIds::isDynControlOn, ParameterIds::isLowCutOn, ParameterIds::isHighCutOn,
                            ParameterIds::isGateOn, ParameterIds::isCompOn, ParameterIds::isOverdriveOn,
                            ParameterIds::isAmpOn, ParameterIds::isCabOn, ParameterIds::isChorusOn,
                            ParameterIds::isPhaserOn, ParameterIds::isDelayOn, ParameterIds::isReverbOn })
        test::setParameter (processor, id, 1.0f);
    test::setParameter (processor, ParameterIds::ch1orCh2, channel == 2 ? 1.0f : 0.0f);
    test::setParameter (processor, ParameterIds::delayTimeDivision, 2.0f);
    EXPECT_TRUE (processor.amp.useKernel (kernel));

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

/** The stored render of a channel on a kind of step: the portable one, or the vector
    kernel (whose eight and sixteen lanes give the same bits). */
juce::File wholeChainFixture (int channel, LstmLayer::Kernel kernel)
{
    const auto path = kernel == LstmLayer::Kernel::portable ? "portable" : "vector";
    return juce::File (VESKA_TEST_FIXTURES)
        .getChildFile ("chain")
        .getChildFile (juce::String ("whole_chain_channel") + juce::String (channel) + "_" + path + ".f32");
}
} // namespace

// Each stored render was made by the code before a change, never by the change itself:
// the sound must stay the same to within float rounding. Where a change is meant to alter
// the sound, VESKA_WRITE_CHAIN_FIXTURE=1 writes new renders; make them with the code as it
// was before the change that is to be checked, or they only confirm themselves.
TEST (ChainRender, wholeChainWithEveryEffectOnMatchesTheStoredRender)
{
    for (const int channel : { 1, 2 })
        for (const auto kernel : { LstmLayer::Kernel::portable, LstmLayer::Kernel::eightLanes, LstmLayer::Kernel::sixteenLanes })
        {
            if (! LstmLayer::runsOnThisCpu (kernel))
                continue;

            SCOPED_TRACE (testing::Message() << "channel " << channel << ", kernel " << static_cast<int> (kernel));
            const auto output = renderWholeChain (channel, kernel);
            const auto fixture = wholeChainFixture (channel, kernel);

            if (std::getenv ("VESKA_WRITE_CHAIN_FIXTURE") != nullptr && kernel != LstmLayer::Kernel::sixteenLanes)
            {
                fixture.getParentDirectory().createDirectory();
                ASSERT_TRUE (fixture.replaceWithData (output.data(), output.size() * sizeof (float)));
            }

            juce::MemoryBlock stored;
            ASSERT_TRUE (fixture.loadFileAsData (stored));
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

            // The gate, the compressor and the model's recurrence carry a rounding change far:
            // moving every input sample by one ulp moves these renders by up to 1.3e-4 of the
            // peak (both channels, both steps). The limit leaves a margin of about 7 for such
            // changes anywhere in the chain and stays ten times below -40 dB, where a changed
            // behaviour shows. The two steps' own approximations differ by up to 8.7e-5.
            EXPECT_GT (peak, 0.1f);
            EXPECT_LE (largestDifference, 1.0e-3f * peak) << "at sample " << worst % renderLength << " of output "
                                                             << worst / renderLength;
        }
}
