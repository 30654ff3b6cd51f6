// The cabinet shared by the threads that use it at once: two that choose (the message
// thread and a host restoring its state), one that reads the choice (the panel drawing
// the name, a preset being saved), and the audio thread. Built with ThreadSanitizer, which
// ends the program with a report at the first data race, lock-order inversion or double
// lock it sees.

#include <gtest/gtest.h>

#include "dsp/CabIrSelection.h"
#include "support/CabinetImpulsePeak.h"
#include "support/WavBytes.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;

/** A response whose only sound is at impulseAt, written as a WAV file. */
void writeImpulse (const juce::File& file, int impulseAt)
{
    test::WavBytes wav;
    wav.impulseAt = impulseAt;
    const auto bytes = wav.build();
    file.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace

TEST (CabIrSelectionThreads, twoChoosersAReaderAndTheAudioThreadShareNoDataAndTheLastChoicePlays)
{
    const auto folder = juce::File::createTempFile ("irs");
    folder.createDirectory();
    const auto defaultIr = folder.getChildFile ("Default.wav");
    const auto second = folder.getChildFile ("Second.wav");
    const auto third = folder.getChildFile ("Third.wav");
    writeImpulse (defaultIr, 10);
    writeImpulse (second, 20);
    writeImpulse (third, 30);
    folder.getChildFile ("Text.wav").replaceWithText ("not a sound");
    const auto unreadable = folder.getChildFile ("Loop.wav");
    unreadable.createSymbolicLink (folder.getChildFile ("LoopBack.wav"), true);
    folder.getChildFile ("LoopBack.wav").createSymbolicLink (unreadable, true);

    // Usable files, the same text twice in a row, paths that fall back to the default, and
    // one that cannot be read, which stays the choice while the default plays.
    const juce::StringArray choices { second.getFullPathName(), third.getFullPathName(), third.getFullPathName(),
                                      folder.getChildFile ("Text.wav").getFullPathName(),
                                      folder.getChildFile ("Gone.wav").getFullPathName(), defaultIr.getFullPathName(),
                                      unreadable.getFullPathName(), juce::String() };
    const juce::StringArray playable { defaultIr.getFullPathName(), second.getFullPathName(), third.getFullPathName(),
                                       unreadable.getFullPathName() };

    CabIrSelection cabinet;
    cabinet.setDefaultIr (defaultIr.getFullPathName());
    cabinet.prepare (rate, blockSize);

    constexpr int threads = 4;
    std::atomic<int> ready { 0 }, choosersLeft { 2 };
    std::atomic<int> changesSeen { 0 }, unknownPaths { 0 };
    const auto startTogether = [&ready]
    {
        ++ready;
        while (ready.load() < threads)
            std::this_thread::yield();
    };

    std::vector<std::thread> running;
    for (int chooser = 0; chooser < 2; ++chooser)
        running.emplace_back ([&, chooser]
        {
            startTogether();
            for (int i = 0; i < 150; ++i)
                cabinet.setIrFile (choices[(i * (chooser + 1)) % choices.size()]);
            --choosersLeft;
        });

    // The reader, as the panel does it: it reads the paths, and once its callback (which
    // reads the cabinet again) has run, closes (removes it) and opens (installs it again)
    // while choices arrive.
    const auto callback = [&]
    {
        if (playable.contains (cabinet.getCurrentIr()))
            ++changesSeen;
    };
    cabinet.setOnChange (callback);
    running.emplace_back ([&]
    {
        startTogether();
        for (int i = 0; choosersLeft.load() > 0; ++i)
        {
            if (! playable.contains (cabinet.getCurrentIr()) || cabinet.getDefaultIr() != defaultIr.getFullPathName())
                ++unknownPaths;

            if (changesSeen.load() > 0 && i % 16 == 0)
                cabinet.setOnChange (nullptr);
            else if (i % 16 == 8)
                cabinet.setOnChange (callback);
        }
    });

    running.emplace_back ([&]
    {
        juce::Random random (3);
        std::vector<float> samples ((size_t) blockSize);
        startTogether();
        while (choosersLeft.load() > 0)
        {
            for (auto& s : samples)
                s = random.nextFloat() - 0.5f;
            cabinet.process (samples.data(), blockSize);
        }
    });

    for (auto& thread : running)
        thread.join();

    EXPECT_EQ (unknownPaths.load(), 0) << "every path read is one that plays, or the unreadable choice";
    EXPECT_GT (changesSeen.load(), 0) << "the callback ran";

    // The engine that ends up playing is the one for the path the cabinet names: the last
    // choice made, with the fade under way and the one waiting behind it over.
    const auto fadeBlocks = (int) std::ceil (CabIrSelection::crossFadeSeconds * rate / blockSize);
    std::vector<float> silence ((size_t) blockSize, 0.0f);
    for (int block = 0; block < 2 * fadeBlocks; ++block)
        cabinet.process (silence.data(), blockSize);

    const auto current = cabinet.getCurrentIr();
    const auto playing = cabinet.isCurrentIrUnread() ? 0 : playable.indexOf (current);
    EXPECT_EQ (cabinet.isCurrentIrUnread(), current == unreadable.getFullPathName());
    EXPECT_EQ (test::peakPositionOfImpulseResponse (cabinet, blockSize), 10 * (playing + 1)) << current;

    folder.deleteRecursively();
}
