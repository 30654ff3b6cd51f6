#include <gtest/gtest.h>

#include "dsp/CabIrSelection.h"
#include "support/CabinetImpulsePeak.h"
#include "dsp/IrWavReader.h"
#include "support/AllocationCounter.h"
#include "support/DataFolderFixture.h"
#include "support/WavBytes.h"

#include <BinaryData.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;
/** Blocks that hold a whole cross-fade from one response to the next. */
const int crossFadeBlocks = (int) std::ceil (CabIrSelection::crossFadeSeconds * rate / blockSize);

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

int peakPositionOfImpulseResponse (CabIrSelection& cabinet)
{
    return test::peakPositionOfImpulseResponse (cabinet, blockSize);
}

/** Plays blocks of silence, as the audio thread would: nothing allocated. */
void processBlocks (CabIrSelection& cabinet, int count)
{
    std::array<float, blockSize> silence {};
    for (int block = 0; block < count; ++block)
        cabinet.process (silence.data(), blockSize);
}

/** A shipped cabinet response, decoded: longer than the head, so the tail runs too. */
std::vector<float> factoryResponse (const char* resourceName = "CHP_AmericanClassic_wav")
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    juce::MemoryInputStream input (data, (size_t) size, false);
    const auto samples = IrWavReader::read (input);
    const auto* first = samples->buffer.getReadPointer (0);
    return { first, first + samples->buffer.getNumSamples() };
}

void writeFloatWav (const juce::File& file, std::vector<float> samples)
{
    test::WavBytes wav;
    wav.formatTag = 3;
    wav.bits = 32;
    wav.floatSamples = std::move (samples);
    const auto bytes = wav.build();
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** The cabinet's output for a unit impulse, over length samples in blocks of 256. */
std::vector<float> impulseResponseOf (CabIrSelection& cabinet, int length)
{
    std::vector<float> output ((size_t) length, 0.0f);
    output[0] = 1.0f;
    cabinet.reset();
    for (int start = 0; start < length; start += 256)
        cabinet.process (output.data() + start, std::min (256, length - start));
    return output;
}

double energyOf (const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const auto s : samples)
        sum += (double) s * s;
    return sum;
}
} // namespace

TEST (CabIrSelection, anUnusablePathSelectsTheDefaultAndTheSamePathChangesNothing)
{
    IrFiles files;
    CabIrSelection cabinet;
    cabinet.setDefaultIr (files.defaultIr.getFullPathName());
    int changes = 0;
    cabinet.setOnChange ([&changes] { ++changes; });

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
        EXPECT_EQ (cabinet.getCurrentIr(), c.expected) << c.name;
        EXPECT_EQ (changes, c.changesAfter) << c.name;
        EXPECT_FALSE (cabinet.isUsingEmbeddedDefault()) << c.name;
    }
}

// A file that could not be read (here links leading round in a circle; a host out of file
// descriptors or an I/O error alike) may be a good one: it stays the choice while the
// default plays, and is read again when chosen again. Only a file that was read and
// refused gives way to the default.
TEST (CabIrSelection, aChoiceThatCouldNotBeReadStaysTheChoiceWhileTheDefaultPlaysAndIsReadAgain)
{
    IrFiles files;
    const auto mine = files.folder.getChildFile ("Mine.wav");
    const auto loopEnd = files.folder.getChildFile ("Loop.wav");
    ASSERT_TRUE (mine.createSymbolicLink (loopEnd, true));
    ASSERT_TRUE (loopEnd.createSymbolicLink (mine, true));

    CabIrSelection cabinet;
    cabinet.setDefaultIr (files.defaultIr.getFullPathName());
    cabinet.prepare (rate, blockSize);
    cabinet.setIrFile (files.otherIr.getFullPathName());
    int changes = 0;
    cabinet.setOnChange ([&changes] { ++changes; });

    cabinet.setIrFile (mine.getFullPathName());
    EXPECT_EQ (cabinet.getCurrentIr(), mine.getFullPathName());
    EXPECT_TRUE (cabinet.isCurrentIrUnread());
    EXPECT_EQ (cabinet.resolveIrPath (mine.getFullPathName()), mine.getFullPathName());
    EXPECT_EQ (changes, 1);
    processBlocks (cabinet, crossFadeBlocks + 1);
    EXPECT_EQ (peakPositionOfImpulseResponse (cabinet), 10) << "the default plays";

    cabinet.setIrFile (mine.getFullPathName());
    EXPECT_EQ (changes, 1) << "still unreadable: nothing changed";

    // Readable now: chosen again, it plays.
    mine.deleteFile();
    test::writeImpulseWav (mine, 30);
    cabinet.setIrFile (mine.getFullPathName());
    EXPECT_EQ (cabinet.getCurrentIr(), mine.getFullPathName());
    EXPECT_FALSE (cabinet.isCurrentIrUnread());
    EXPECT_EQ (changes, 2);
    processBlocks (cabinet, crossFadeBlocks + 1);
    EXPECT_EQ (peakPositionOfImpulseResponse (cabinet), 30);

    // Read and refused: the default, as ever.
    cabinet.setIrFile (files.textFile.getFullPathName());
    EXPECT_EQ (cabinet.getCurrentIr(), files.defaultIr.getFullPathName());
    EXPECT_FALSE (cabinet.isCurrentIrUnread());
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

// The choice builds the engine; the next block takes it over and the cross-fade ends on
// time, with nothing allocated or freed on the audio side.
TEST (CabIrSelection, aNewResponseIsTakenOverByTheNextBlockAndHeardAloneWhenTheCrossFadeEnds)
{
    IrFiles files;
    CabIrSelection cabinet;
    cabinet.setDefaultIr (files.defaultIr.getFullPathName());
    cabinet.prepare (rate, blockSize);
    ASSERT_EQ (peakPositionOfImpulseResponse (cabinet), 10);

    cabinet.setIrFile (files.otherIr.getFullPathName());
    ASSERT_TRUE (cabinet.irPending.load());

    std::vector<float> samples ((size_t) blockSize, 0.0f);
    long allocations = 0, frees = 0;
    {
        const test::AllocationCounter counter;
        cabinet.process (samples.data(), blockSize);
        EXPECT_FALSE (cabinet.irPending.load()) << "taken over by the first block";

        processBlocks (cabinet, crossFadeBlocks - 1);
        samples.assign (samples.size(), 0.0f);
        samples[0] = 1.0f;
        cabinet.process (samples.data(), blockSize);
        allocations = counter.count();
        frees = counter.frees();
    }

    EXPECT_NEAR (samples[20], 0.125f, 1.0e-4f) << "the new response at its full level";
    EXPECT_NEAR (samples[10], 0.0f, 1.0e-6f) << "nothing left of the old one";
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}

// Cabinets made and deleted one after another beside a living one each switch on their
// own, and the living one is not disturbed.
TEST (CabIrSelection, cabinetsMadeAfterOthersWereDeletedStillLoadNewResponses)
{
    IrFiles files;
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

        // Both switch at once, each to its own choice.
        cabinet.setIrFile (files.otherIr.getFullPathName());
        survivor.setIrFile ((round % 2 == 0 ? files.otherIr : files.defaultIr).getFullPathName());

        processBlocks (cabinet, crossFadeBlocks);
        processBlocks (survivor, crossFadeBlocks);
        EXPECT_EQ (peakPositionOfImpulseResponse (cabinet), 20);
        EXPECT_EQ (peakPositionOfImpulseResponse (survivor), round % 2 == 0 ? 20 : 10);
    }
}

TEST (CabIrSelection, aChoiceMadeWhileTheCabinetIsOffWaitsForTheNextProcessedBlock)
{
    IrFiles files;
    CabIrSelection cabinet;
    cabinet.setDefaultIr (files.defaultIr.getFullPathName());
    cabinet.prepare (rate, blockSize);

    cabinet.setIrFile (files.otherIr.getFullPathName());
    EXPECT_TRUE (cabinet.irPending.load()) << "nothing is handed over until a block is processed";

    processBlocks (cabinet, 1);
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

// Every response is played at one level, whatever the file's own: its energy brought to
// that of the factory responses (so white noise, a guitar's or any other, comes out at the
// same level). Responses that cannot be brought there are refused and act as a missing
// file does: the default plays.
TEST (CabIrSelection, everyFiniteResponseWithSoundPlaysAtTheFactoryLevelAndTheRestActsAsAMissingFile)
{
    IrFiles files;
    const auto factory = factoryResponse();
    const auto scaled = [&factory] (double factor)
    {
        std::vector<float> result;
        for (const auto s : factory)
            result.push_back ((float) (s * factor));
        return result;
    };
    const auto withSample = [&factory] (int at, float value)
    {
        auto result = factory;
        result[(size_t) at] = value;
        return result;
    };
    const auto infinity = std::numeric_limits<float>::infinity();

    struct Case { const char* name; std::vector<float> samples; bool refused; bool factoryShape; };
    const Case cases[] = {
        { "every sample multiplied by 1e30", scaled (1.0e30), false, true },
        { "every sample multiplied by 1e-30", scaled (1.0e-30), false, true },
        { "every sample 1e30", std::vector<float> (64, 1.0e30f), false, false },
        { "one sample of 3e38", withSample (100, 3.0e38f), false, false },
        { "every sample the largest float", std::vector<float> (16, std::numeric_limits<float>::max()), false, false },
        { "one sample the smallest float, the rest zero", [] { std::vector<float> v (64, 0.0f); v[3] = std::numeric_limits<float>::denorm_min(); return v; }(), false, false },
        { "every sample zero", std::vector<float> (factory.size(), 0.0f), true, false },
        { "a NaN", withSample (50, std::numeric_limits<float>::quiet_NaN()), true, false },
        { "an infinity", withSample (50, infinity), true, false },
        { "a negative infinity", withSample (9000, -infinity), true, false },
    };

    const auto responseOf = [&] (const juce::File& file)
    {
        CabIrSelection cabinet;
        cabinet.setDefaultIr (files.defaultIr.getFullPathName());
        cabinet.setIrFile (file.getFullPathName());
        cabinet.prepare (rate, 256);
        return std::make_pair (cabinet.getCurrentIr(), impulseResponseOf (cabinet, (int) factory.size() + 512));
    };

    const auto factoryFile = files.folder.getChildFile ("Factory.wav");
    writeFloatWav (factoryFile, factory);
    const auto [factoryPath, reference] = responseOf (factoryFile);
    ASSERT_EQ (factoryPath, factoryFile.getFullPathName());
    const auto referenceEnergy = energyOf (reference);
    const auto referencePeak = std::abs (*std::max_element (reference.begin(), reference.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));

    for (const auto& c : cases)
    {
        const auto file = files.folder.getChildFile ("Case.wav");
        writeFloatWav (file, c.samples);
        const auto [chosen, response] = responseOf (file);

        if (c.refused)
        {
            EXPECT_EQ (chosen, files.defaultIr.getFullPathName()) << c.name;
            EXPECT_FALSE (CabIrSelection::isUsableIrFile (file)) << c.name;
            continue;
        }

        EXPECT_EQ (chosen, file.getFullPathName()) << c.name;
        ASSERT_TRUE (std::all_of (response.begin(), response.end(), [] (float s) { return std::isfinite (s); })) << c.name;
        EXPECT_NEAR (10.0 * std::log10 (energyOf (response) / referenceEnergy), 0.0, 0.01) << c.name << " (dB)";

        if (c.factoryShape)
        {
            for (size_t i = 0; i < response.size(); ++i)
                ASSERT_NEAR (response[i], reference[i], 1.0e-5f * referencePeak) << c.name << ", sample " << i;
        }
    }
}

TEST (CabIrSelection, aResponseOfASecondIsKeptWholeAndALongerOneIsCutToASecond)
{
    IrFiles files;
    // Equal clicks at 100 samples, at the last sample of the first second and half a second
    // after it.
    std::vector<float> samples (72000, 0.0f);
    for (const int at : { 100, 47999, 72000 - 1 })
        samples[(size_t) at] = 0.5f;
    const auto file = files.folder.getChildFile ("Long.wav");
    writeFloatWav (file, samples);

    CabIrSelection cabinet;
    cabinet.setDefaultIr (files.defaultIr.getFullPathName());
    cabinet.setIrFile (file.getFullPathName());
    EXPECT_EQ (cabinet.getCurrentIr(), file.getFullPathName()) << "a long response is used, not refused";
    cabinet.prepare (rate, 256);

    // The two clicks inside the second share the level; the third is gone.
    const auto response = impulseResponseOf (cabinet, 72512);
    const auto click = 0.125f / std::sqrt (2.0f);
    EXPECT_NEAR (response[100], click, 1.0e-5f);
    EXPECT_NEAR (response[47999], click, 1.0e-5f);
    EXPECT_NEAR (std::abs (response[72000 - 1]), 0.0f, 1.0e-5f);
    EXPECT_NEAR (energyOf (response), 1.0 / 64.0, 1.0e-6);
}

// What the audio thread does with the cabinet on: process blocks of every size (the
// prepared one, odd ones, single samples, longer than prepared), take over new responses,
// cross-fade, give engines back, reset. None of it may allocate or free.
TEST (CabIrSelection, theProcessingPathNeverAllocatesOrFrees)
{
    IrFiles files;
    const auto first = files.folder.getChildFile ("First.wav");
    const auto second = files.folder.getChildFile ("Second.wav");
    writeFloatWav (first, factoryResponse());
    writeFloatWav (second, factoryResponse ("CHP_BritClassic_wav"));

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const int blockSize : { 64, 256, 1024 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, block " << blockSize);
            CabIrSelection cabinet;
            cabinet.setDefaultIr (first.getFullPathName());
            cabinet.prepare (sampleRate, blockSize);

            std::vector<float> samples ((size_t) (3 * blockSize));
            juce::Random random (7);
            long allocations = 0, frees = 0;
            const auto run = [&] (int numSamples, double seconds, bool alsoReset = false)
            {
                for (auto& s : samples)
                    s = random.nextFloat() - 0.5f;
                const test::AllocationCounter counter;
                for (int done = 0; done < (int) (seconds * sampleRate); done += numSamples)
                    cabinet.process (samples.data(), numSamples);
                if (alsoReset)
                    cabinet.reset();
                allocations += counter.count();
                frees += counter.frees();
            };

            run (blockSize, 0.1);
            run (blockSize - 37, 0.1);
            cabinet.setIrFile (second.getFullPathName()); // taken over and faded in below
            run (1, 0.01);
            run (3 * blockSize, 0.1, true);
            cabinet.setIrFile (first.getFullPathName());
            cabinet.setIrFile (second.getFullPathName()); // replaces the one still waiting
            run (blockSize, 0.1);
            cabinet.setIrFile (first.getFullPathName());
            run (blockSize / 2 + 1, 0.1);

            EXPECT_EQ (allocations, 0);
            EXPECT_EQ (frees, 0);
        }
}

TEST (CabIrSelection, aNewerChoiceReplacesTheOneStillWaitingAndTheLastChoiceWins)
{
    IrFiles files;
    const auto third = files.folder.getChildFile ("Third.wav");
    test::writeImpulseWav (third, 30);

    CabIrSelection cabinet;
    cabinet.setDefaultIr (files.defaultIr.getFullPathName());
    cabinet.prepare (rate, blockSize);

    // Two choices before the next block: only the second ever sounds, while the default
    // fades out.
    cabinet.setIrFile (files.otherIr.getFullPathName());
    cabinet.setIrFile (third.getFullPathName());
    for (int block = 0; block < 60; ++block)
    {
        std::vector<float> samples ((size_t) blockSize, 0.0f);
        samples[0] = 1.0f;
        cabinet.process (samples.data(), blockSize);
        ASSERT_LT (std::abs (samples[20]), 1.0e-4f) << "block " << block;
    }
    EXPECT_EQ (peakPositionOfImpulseResponse (cabinet), 30);

    // Choices faster than the cross-fade: each waits for the one before, and the last one
    // chosen is the one that stays.
    const juce::File choices[] = { files.otherIr, third, files.defaultIr };
    std::vector<float> samples ((size_t) blockSize, 0.1f);
    for (int change = 0; change < 30; ++change)
    {
        cabinet.setIrFile (choices[change % 3].getFullPathName());
        for (int block = 0; block <= change % 4; ++block)
            cabinet.process (samples.data(), blockSize);
    }
    ASSERT_EQ (cabinet.getCurrentIr(), choices[29 % 3].getFullPathName());
    // The fade under way, then the one to the last choice.
    processBlocks (cabinet, 2 * crossFadeBlocks);
    EXPECT_EQ (peakPositionOfImpulseResponse (cabinet), 10);
}
