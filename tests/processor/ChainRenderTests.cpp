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
std::vector<float> renderWholeChain (int channel, LstmLayer::Kernel kernel, float nudgeTowards = 0.0f)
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

    auto input = guitarLikeSignal();
    if (nudgeTowards != 0.0f)
        for (auto& sample : input)
            sample = std::nextafter (sample, nudgeTowards);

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
/** The largest difference between a render and the stored one, in parts of the stored
    render's peak. */
float largestDifferenceOfPeak (const std::vector<float>& output, const float* expected, size_t& worst)
{
    float peak = 0.0f, largestDifference = 0.0f;
    for (size_t i = 0; i < output.size(); ++i)
    {
        peak = std::max (peak, std::abs (expected[i]));
        if (const auto difference = std::abs (output[i] - expected[i]); difference > largestDifference)
        {
            largestDifference = difference;
            worst = i;
        }
    }
    EXPECT_GT (peak, 0.1f);
    return largestDifference / peak;
}
} // namespace

// Each stored render was made by the code before a change, never by the change itself:
// the sound must stay the same to within float rounding. Where a change is meant to alter
// the sound, VESKA_WRITE_CHAIN_FIXTURE=1 writes new renders; make them with the code as it
// was before the change that is to be checked, or they only confirm themselves.
//
// The gate, the compressor and the model's recurrence carry a rounding change far: moving
// every input sample by one ulp moves these renders by up to 1.3e-4 (up) and 1.8e-4 (down)
// of their peak (channel 2; channel 1 up to 7.3e-5), the same in the optimised and the
// sanitizer builds. The limit sits near that, so a change the size of float rounding
// anywhere in the chain passes and a change of sound at -70 dB or above does not. The two
// steps' own approximations differ by up to 8.7e-5.
constexpr float renderLimit = 3.0e-4f;

TEST (ChainRender, wholeChainWithEveryEffectOnMatchesTheStoredRender)
{
    enum class Change { none, inputOneUlpUp, inputOneUlpDown, outputAt60dBBelow };
    struct Row { const char* name; Change change; bool passes; };
    const Row rows[] {
        { "as it is", Change::none, true },
        { "every input sample one ulp up", Change::inputOneUlpUp, true },
        { "every input sample one ulp down", Change::inputOneUlpDown, true },
        { "a change of sound 60 dB below the signal", Change::outputAt60dBBelow, false },
    };

    for (const int channel : { 1, 2 })
        for (const auto kernel : { LstmLayer::Kernel::portable, LstmLayer::Kernel::eightLanes, LstmLayer::Kernel::sixteenLanes })
        {
            if (! LstmLayer::runsOnThisCpu (kernel))
                continue;

            const auto fixture = wholeChainFixture (channel, kernel);
            const auto rendered = renderWholeChain (channel, kernel);
            if (std::getenv ("VESKA_WRITE_CHAIN_FIXTURE") != nullptr && kernel != LstmLayer::Kernel::sixteenLanes)
            {
                fixture.getParentDirectory().createDirectory();
                ASSERT_TRUE (fixture.replaceWithData (rendered.data(), rendered.size() * sizeof (float)));
            }

            juce::MemoryBlock stored;
            ASSERT_TRUE (fixture.loadFileAsData (stored));
            ASSERT_EQ (stored.getSize(), rendered.size() * sizeof (float));
            const auto* expected = static_cast<const float*> (stored.getData());

            for (const auto& row : rows)
            {
                SCOPED_TRACE (testing::Message() << "channel " << channel << ", kernel " << static_cast<int> (kernel) << ", "
                                                 << row.name);
                auto output = row.change == Change::inputOneUlpUp     ? renderWholeChain (channel, kernel, 1.0f)
                              : row.change == Change::inputOneUlpDown ? renderWholeChain (channel, kernel, -1.0f)
                                                                      : rendered;
                if (row.change == Change::outputAt60dBBelow)
                    for (auto& sample : output)
                        sample *= 1.001f;

                for (size_t i = 0; i < output.size(); ++i)
                    ASSERT_TRUE (std::isfinite (output[i])) << i;

                size_t worst = 0;
                const auto difference = largestDifferenceOfPeak (output, expected, worst);
                if (row.passes)
                    EXPECT_LE (difference, renderLimit) << "at sample " << worst % renderLength << " of output "
                                                        << worst / renderLength;
                else
                    EXPECT_GT (difference, renderLimit);
            }
        }
}
