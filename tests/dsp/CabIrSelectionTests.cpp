#include <gtest/gtest.h>

#include "dsp/CabIrSelection.h"
#include "support/AllocationCounter.h"
#include "support/DataFolderFixture.h"
#include "support/StagesThatStillAllocate.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;

/** A folder of test impulse responses: a delta at sample 10 (the default), one at 20. */
struct IrFiles
{
    IrFiles()
    {
        test::writeImpulseWav (defaultIr, 10);
        test::writeImpulseWav (otherIr, 20);
        emptyFile.replaceWithText ({});
        textFile.replaceWithText ("not a sound");
        subFolder.createDirectory();
    }

    ~IrFiles() { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("irs");
    juce::File defaultIr = folder.getChildFile ("Default.wav");
    juce::File otherIr = folder.getChildFile ("Other.wav");
    juce::File emptyFile = folder.getChildFile ("Empty.wav");
    juce::File textFile = folder.getChildFile ("Text.wav");
    juce::File subFolder = folder.getChildFile ("Sub");
};

/** Feeds a unit impulse followed by silence through the cabinet and returns the index of
    the largest output sample over the first block. */
int peakPositionOfImpulseResponse (CabIrSelection& cabinet)
{
    std::vector<float> samples ((size_t) blockSize, 0.0f);
    samples[0] = 1.0f;
    cabinet.reset();
    cabinet.process (samples.data(), blockSize);

    const auto peak = std::max_element (samples.begin(), samples.end(),
                                        [] (float a, float b) { return std::abs (a) < std::abs (b); });
    return (int) std::distance (samples.begin(), peak);
}
} // namespace

TEST (CabIrSelection, anUnusablePathSelectsTheDefaultAndTheSamePathChangesNothing)
{
    IrFiles files;
    CabIrSelection cabinet;
    cabinet.setDefaultIr (files.defaultIr.getFullPathName());
    int changes = 0;
    cabinet.onChange = [&changes] { ++changes; };

    struct Case { const char* name; juce::String path; juce::String expected; int changesAfter; };
    const Case cases[] = {
        { "the current path", files.defaultIr.getFullPathName(), files.defaultIr.getFullPathName(), 0 },
        { "another usable file", files.otherIr.getFullPathName(), files.otherIr.getFullPathName(), 1 },
        { "the same again", files.otherIr.getFullPathName(), files.otherIr.getFullPathName(), 1 },
        { "a folder", files.subFolder.getFullPathName(), files.defaultIr.getFullPathName(), 2 },
        { "back to the other", files.otherIr.getFullPathName(), files.otherIr.getFullPathName(), 3 },
        { "an empty text", {}, files.defaultIr.getFullPathName(), 4 },
        { "back to the other", files.otherIr.getFullPathName(), files.otherIr.getFullPathName(), 5 },
        { "a missing file", files.folder.getChildFile ("Gone.wav").getFullPathName(), files.defaultIr.getFullPathName(), 6 },
        { "back to the other", files.otherIr.getFullPathName(), files.otherIr.getFullPathName(), 7 },
        { "an empty file", files.emptyFile.getFullPathName(), files.defaultIr.getFullPathName(), 8 },
        { "back to the other", files.otherIr.getFullPathName(), files.otherIr.getFullPathName(), 9 },
        { "a file that is not audio", files.textFile.getFullPathName(), files.defaultIr.getFullPathName(), 10 },
        { "a relative path", "Other.wav", files.defaultIr.getFullPathName(), 10 },
    };

    for (const auto& c : cases)
    {
        cabinet.irPending = false;
        cabinet.setIrFile (c.path);
        EXPECT_EQ (cabinet.currentIr, c.expected) << c.name;
        EXPECT_EQ (changes, c.changesAfter) << c.name;
        EXPECT_FALSE (cabinet.isUsingEmbeddedDefault()) << c.name;
    }
}

TEST (CabIrSelection, theFirstBlockAfterPrepareIsAlreadyFiltered)
{
    IrFiles files;
    CabIrSelection cabinet;
    cabinet.setDefaultIr (files.defaultIr.getFullPathName());
    cabinet.setIrFile (files.otherIr.getFullPathName());
    cabinet.prepare (rate, blockSize);

    EXPECT_FALSE (cabinet.irPending.load());
    EXPECT_EQ (peakPositionOfImpulseResponse (cabinet), 20);
}

TEST (CabIrSelection, aNewResponseArrivesWhileProcessingWithoutAllocatingOnTheAudioThread)
{
    IrFiles files;
    CabIrSelection cabinet;
    cabinet.setDefaultIr (files.defaultIr.getFullPathName());
    cabinet.prepare (rate, blockSize);
    ASSERT_EQ (peakPositionOfImpulseResponse (cabinet), 10);

    cabinet.setIrFile (files.otherIr.getFullPathName());
    ASSERT_TRUE (cabinet.irPending.load());

    // The background loader installs the response; the audio side only queues it and then
    // cross-fades, without allocating.
    std::vector<float> samples ((size_t) blockSize, 0.0f);
    long allocations = 0;
    {
        test::AllocationCounter counter;
        cabinet.process (samples.data(), blockSize);
        allocations = counter.count();
    }
    if (! test::cabinetStillAllocates) // FFTW's scratch memory would be counted with the hand-off
    {
        EXPECT_EQ (allocations, 0);
    }
    EXPECT_FALSE (cabinet.irPending.load());

    int peak = 10;
    for (int attempt = 0; attempt < 500 && peak != 20; ++attempt)
    {
        juce::Thread::sleep (10);
        for (int block = 0; block < 100; ++block) // past the cross-fade
            cabinet.process (samples.data(), blockSize);
        peak = peakPositionOfImpulseResponse (cabinet);
    }
    EXPECT_EQ (peak, 20);
}

// Cabinets take their background loader from a pool and give it back when deleted: a
// cabinet made after others were deleted loads on a used loader, and two living cabinets
// never share one.
TEST (CabIrSelection, cabinetsMadeAfterOthersWereDeletedStillLoadNewResponses)
{
    IrFiles files;
    std::vector<float> samples ((size_t) blockSize, 0.0f);
    CabIrSelection survivor;
    survivor.setDefaultIr (files.defaultIr.getFullPathName());
    survivor.prepare (rate, blockSize);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        CabIrSelection cabinet;
        cabinet.setDefaultIr (files.defaultIr.getFullPathName());
        cabinet.prepare (rate, blockSize);
        ASSERT_EQ (peakPositionOfImpulseResponse (cabinet), 10);

        // Both switch at once, each on its own loader.
        cabinet.setIrFile (files.otherIr.getFullPathName());
        survivor.setIrFile ((round % 2 == 0 ? files.otherIr : files.defaultIr).getFullPathName());
        const int survivorWants = round % 2 == 0 ? 20 : 10;

        int peak = 10, survivorPeak = -1;
        for (int attempt = 0; attempt < 500 && (peak != 20 || survivorPeak != survivorWants); ++attempt)
        {
            juce::Thread::sleep (10);
            for (int block = 0; block < 100; ++block)
            {
                cabinet.process (samples.data(), blockSize);
                survivor.process (samples.data(), blockSize);
            }
            peak = peakPositionOfImpulseResponse (cabinet);
            survivorPeak = peakPositionOfImpulseResponse (survivor);
        }
        EXPECT_EQ (peak, 20);
        EXPECT_EQ (survivorPeak, survivorWants);
    }
}

TEST (CabIrSelection, aChoiceMadeWhileTheCabinetIsOffWaitsForTheNextProcessedBlock)
{
    IrFiles files;
    CabIrSelection cabinet;
    cabinet.setDefaultIr (files.defaultIr.getFullPathName());
    cabinet.prepare (rate, blockSize);

    cabinet.setIrFile (files.otherIr.getFullPathName());
    juce::Thread::sleep (50);
    EXPECT_TRUE (cabinet.irPending.load()) << "nothing is handed over until a block is processed";

    std::vector<float> samples ((size_t) blockSize, 0.0f);
    cabinet.process (samples.data(), blockSize);
    EXPECT_FALSE (cabinet.irPending.load());
}

TEST (CabIrSelection, anUnusableDefaultFallsBackToTheBuiltInResponseNotToADryAmplifier)
{
    IrFiles files;
    CabIrSelection cabinet;
    cabinet.setDefaultIr (files.textFile.getFullPathName());
    EXPECT_TRUE (cabinet.isUsingEmbeddedDefault());

    cabinet.prepare (rate, blockSize);
    std::vector<float> samples ((size_t) blockSize, 0.0f);
    samples[0] = 1.0f;
    cabinet.process (samples.data(), blockSize);

    // Without a response the convolution passes a scaled impulse: all its energy stays in
    // the first sample. A cabinet spreads it over the following ones.
    const auto spread = std::count_if (samples.begin() + 1, samples.end(), [] (float s) { return std::abs (s) > 1.0e-4f; });
    EXPECT_GT (spread, 8);

    // A usable file chosen afterwards is a file again.
    cabinet.setIrFile (files.otherIr.getFullPathName());
    EXPECT_FALSE (cabinet.isUsingEmbeddedDefault());
}
