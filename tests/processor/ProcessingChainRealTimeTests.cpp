// What the audio thread may not do in processBlock: allocate, free, or wait for the system
// to fault a page in. Built into the sanitized test program and, without the sanitizers, into
// veska_tests_unsanitised (the only build where page faults are counted).

#include "support/AllocationCounter.h"
#include "support/PageFaultCounter.h"
#include "support/ProcessorFixture.h"
#include "support/TestPlayHead.h"
#include "processor/ParameterIds.h"

#include <optional>
#include <thread>

namespace
{
/** Every stage on with the tuner page shown (so the tuner runs) but the tuner not muting,
    so the whole chain carries signal. */
void switchEveryStageOn (QoPluginAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
            *toggle = true;
    test::setParameter (processor, ParameterIds::isTunerMuted, 0.0f);
    test::setParameter (processor, ParameterIds::fxVisible, 0.0f);
}

void prepare (QoPluginAudioProcessor& processor, double rate, int blockSize)
{
    processor.setPlayConfigDetails (QoPluginAudioProcessor::isStandalone() ? 1 : 2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

/** A guitar-like tone on the left input, a steady level on the right (which is dropped). */
void fillInput (juce::AudioBuffer<float>& buffer, int blockIndex)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = (float) (blockIndex * buffer.getNumSamples() + i);
        buffer.setSample (0, i, 0.5f * std::sin (0.013f * t) * std::exp (-1.0e-4f * std::fmod (t, 20000.0f)));
        buffer.setSample (1, i, 0.1f);
    }
}

/** A footswitch's controller, a note and a SysEx message every third block. A buffer that
    has held them once keeps its storage, so filling it again does not allocate. */
void fillMidi (juce::MidiBuffer& midi, int blockIndex)
{
    static constexpr juce::uint8 sysEx[] { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    midi.clear();
    if (blockIndex % 3 == 0)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, blockIndex % 128), 5);
        midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90), 6);
        midi.addEvent (sysEx, (int) sizeof (sysEx), 7);
    }
}

/** What the audio thread did with the heap over some blocks: allocations, frees and, when
    there were any, where the first ones came from. */
struct HeapUse
{
    long allocations = 0, frees = 0;
    std::string stacks;

    bool isNone() const { return allocations == 0 && frees == 0; }

    HeapUse& operator+= (const HeapUse& other)
    {
        allocations += other.allocations;
        frees += other.frees;
        if (stacks.empty())
            stacks = other.stacks;
        return *this;
    }
};

/** Counts what the given number of blocks allocate and free, with MIDI, a host transport
    that stops and starts again, and every seventh block shorter than the prepared size, as
    hosts split blocks at automation points. */
HeapUse heapUseOfBlocks (QoPluginAudioProcessor& processor, test::TestPlayHead& playHead, int blockSize, int numBlocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::AudioBuffer<float> shortBlock (buffer.getArrayOfWritePointers(), 2, blockSize / 2 + 3);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    const test::AllocationCounter counter;
    for (int block = 0; block < numBlocks; ++block)
    {
        fillInput (buffer, block);
        fillMidi (midi, block);
        processor.processBlock (block % 7 == 6 ? shortBlock : buffer, midi);
        playHead.position.setIsPlaying (block % 50 != 0);
    }
    return { counter.count(), counter.frees(), counter.count() + counter.frees() > 0 ? counter.firstCallStacks() : std::string() };
}
} // namespace

// Every heap allocation and free of the calling thread counts, inside the framework too.
// One processor per build is prepared for each rate and block size in turn, as hosts do
// when the session changes, so buffers sized at an earlier prepare must grow at a later one.
TEST (ProcessingChain, processBlockNeverAllocatesOrFreesAfterPrepare)
{
    for (const bool standalone : { false, true })
    {
        std::optional<test::ScopedStandaloneMode> mode;
        if (standalone)
            mode.emplace();

        test::PreparedProcessor prepared;
        auto& processor = prepared.processor;
        switchEveryStageOn (processor);

        test::TestPlayHead playHead;
        playHead.position.setBpm (100.0);
        playHead.position.setIsPlaying (true);
        processor.setPlayHead (&playHead);

        int setting = 0;
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            for (const int blockSize : { 64, 256, 1024 })
            {
                // Chorus and phaser before the overdrive, after the cabinet, and in stereo.
                const auto position = (float) (setting++ % 3);
                test::setParameter (processor, ParameterIds::isChorusMonoStereo, position);
                test::setParameter (processor, ParameterIds::isPhaserMonoStereo, position);
                prepare (processor, rate, blockSize);

                const auto use = heapUseOfBlocks (processor, playHead, blockSize, std::max (60, (int) (0.5 * rate) / blockSize));
                EXPECT_TRUE (use.isNone())
                    << use.allocations << " allocations, " << use.frees << " frees: " << (standalone ? "standalone, " : "plug-in, ")
                    << rate << " Hz, blocks of " << blockSize << "\n" << use.stacks;
            }
        }

        processor.setPlayHead (nullptr);
    }
}

// A host's thread chooses impulse responses between the blocks of a playing chain: each
// choice is taken over by the next block and cross-faded in, and the engine a finished
// cross-fade leaves goes back to the choosing side. Choices come after the last fade ended
// and faster than a fade lasts (one waits for the other); the audio thread neither
// allocates nor frees. (Choosing and playing at the same moment: the ThreadSanitizer test.)
TEST (ProcessingChain, impulseResponsesChosenWhilePlayingNeverMakeTheAudioThreadAllocateOrFree)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    test::PreparedProcessor prepared (rate, blockSize);
    auto& processor = prepared.processor;
    switchEveryStageOn (processor);
    test::TestPlayHead playHead;
    playHead.position.setBpm (100.0);
    processor.setPlayHead (&playHead);

    const juce::File choices[] = { processor.irFolder.getChildFile ("CHP_BritClassic.wav"),
                                   processor.irFolder.getChildFile ("CHP_TweedClassic.wav"),
                                   processor.irFolder.getChildFile ("CHP_AmericanClassic.wav") };
    for (const auto& file : choices)
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

    const int fadeBlocks = (int) std::ceil (CabIrSelection::crossFadeSeconds * rate / blockSize);
    HeapUse use;
    for (int change = 0; change < 12; ++change)
    {
        const auto path = choices[change % 3].getFullPathName();
        std::thread ([&processor, path] { processor.cabinet.setIrFile (path); }).join();
        ASSERT_EQ (processor.cabinet.getCurrentIr(), path);

        // Past the whole fade on every fourth change, within it on the others.
        use += heapUseOfBlocks (processor, playHead, blockSize, change % 4 == 3 ? fadeBlocks + 2 : change % 4 + 1);
    }
    EXPECT_FALSE (processor.cabinet.irPending.load()) << "every choice was taken over";

    // The fade still under way ends here, and its engine is given back.
    use += heapUseOfBlocks (processor, playHead, blockSize, 2 * fadeBlocks + 2);
    EXPECT_TRUE (use.isNone()) << use.allocations << " allocations, " << use.frees << " frees\n" << use.stacks;
    processor.setPlayHead (nullptr);
}

// Every buffer the audio thread writes or reads is resident once prepare has run: a page
// fault on the audio thread can wait for the system under memory pressure (a dropout).
// Seven seconds cover the delay's six-second lines and every reverb ring once over; the
// second rate needs longer lines than the first prepare made resident.
TEST (ProcessingChain, processBlockTakesNoPageFaultAfterPrepare)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer takes page faults of its own as the code runs (about 3,800 in seven "
                    "seconds at 44.1 kHz): page faults are counted in veska_tests_unsanitised, built without it.";
#endif
    test::PreparedProcessor prepared (44100.0, 256);
    auto& processor = prepared.processor;
    switchEveryStageOn (processor);
    test::setParameter (processor, ParameterIds::delayBpm, 40.0f);
    test::setParameter (processor, ParameterIds::delayTimeDivision, 14.0f); // 4 beats: 6 s
    test::setParameter (processor, ParameterIds::delayFeedback, 1.0f);
    test::setParameter (processor, ParameterIds::reverbLevel, 1.0f);
    test::TestPlayHead playHead;
    playHead.position.setBpm (40.0); // the same six seconds when the delay follows the host
    processor.setPlayHead (&playHead);

    for (const double rate : { 44100.0, 96000.0 })
    {
        prepare (processor, rate, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        fillInput (buffer, 0);
        fillMidi (midi, 0);

        const test::PageFaultCounter faults;
        for (int block = 0; block < (int) (7.0 * rate) / 256; ++block)
        {
            fillInput (buffer, block);
            fillMidi (midi, block);
            processor.processBlock (buffer, midi);
            playHead.position.setIsPlaying (block != 10); // the time-based effects restart once
        }
        EXPECT_EQ (faults.count(), 0) << rate << " Hz";
    }
    processor.setPlayHead (nullptr);
}
