#include "processor/ParameterIds.h"
#include "support/HangWatchdog.h"
#include "support/MessagePump.h"
#include "support/OscTestPort.h"
#include "support/ProcessorFixture.h"
#include "support/StageModeFiles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Every thread that reaches the processor, at once, as a host, a player and a stage rig
// drive it: the host's own thread changing programs every few milliseconds and saving and
// restoring the state, two audio threads taking turns at the blocks (as a host spreads one
// plug-in over its process threads) with program changes inside processing and MIDI in the
// blocks, the message thread with every timer of the plug-in running, and OSC messages from
// the network. Built into the ThreadSanitizer program too, which reports any access to the
// same memory from two of these threads without an order between them.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
// The threads run together for at least this long and until each has done this much; a
// machine too slow to get there within the last bound fails the test.
constexpr auto activity = std::chrono::seconds (3);
constexpr auto longestActivity = std::chrono::seconds (90);
constexpr int leastBlocks = 50, leastProgramChanges = 20, leastRestores = 3, leastDatagrams = 20;

/** An OSC message with this address and no arguments. */
juce::MemoryBlock oscMessage (const juce::String& address)
{
    juce::MemoryBlock block (address.toRawUTF8(), address.getNumBytesAsUTF8() + 1);
    const char zeros[4] {};
    block.append (zeros, (4 - block.getSize() % 4) % 4);
    return block;
}

/** The threads that drive the processor, each counting what it did. They stop together. */
class Drivers
{
public:
    explicit Drivers (QoPluginAudioProcessor& p, int oscPort) : processor (p), sender (oscPort) {}

    ~Drivers() { stop(); }

    void start()
    {
        threads.emplace_back ([this] { audio (0); });
        threads.emplace_back ([this] { audio (1); });
        threads.emplace_back ([this] { host(); });
        threads.emplace_back ([this] { network(); });
    }

    /** Asks every thread to stop; true once all have (the message thread keeps running
        meanwhile, should one of them wait for it). */
    bool stopped()
    {
        askToStop();
        return test::pumpMessagesUntil ([this] { return finished == (int) threads.size(); }, 60000);
    }

    void stop()
    {
        askToStop();
        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();
    }

    /** True once every thread has done the least amount of its work. */
    bool didEnough() const
    {
        return blocks[0] >= leastBlocks && blocks[1] >= leastBlocks && programChanges >= leastProgramChanges
               && restores >= leastRestores && datagrams >= leastDatagrams;
    }

    std::atomic<int> blocks[2] {};
    std::atomic<int> nonFiniteBlocks { 0 };
    std::atomic<int> programChanges { 0 };
    std::atomic<int> restores { 0 };
    std::atomic<int> datagrams { 0 };

private:
    void askToStop()
    {
        {
            const std::lock_guard<std::mutex> lock (turnMutex);
            stopping = true;
        }
        turnChanged.notify_all();
    }

    /** One of two audio threads: a block whenever it is this thread's turn. */
    void audio (int self)
    {
        juce::Random random (17 + self);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;

        for (int block = 0;; ++block)
        {
            std::unique_lock<std::mutex> lock (turnMutex);
            turnChanged.wait (lock, [&] { return stopping || turn == self; });
            if (stopping)
                break;

            for (int i = 0; i < blockSize; ++i, phase += 0.0573)
                buffer.setSample (0, i, 0.3f * (float) std::sin (phase));
            buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);

            // Footswitch presses: program changes and the sustain pedal, which the stage
            // mode's MIDI assignments turn into actions on the message thread.
            midi.clear();
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::programChange (1, random.nextInt (20)), random.nextInt (blockSize));
            if (block % 16 == 4)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);

            processor.processBlock (buffer, midi);

            if (! test::isFinite (buffer))
                ++nonFiniteBlocks;

            // A host's MIDI program-change path sets the program from inside processing.
            if (block % 16 == 10)
                processor.setCurrentProgram (1 + random.nextInt (QoPluginAudioProcessor::numRemoteActions));

            ++blocks[self];
            turn = 1 - self;
            turnChanged.notify_all();
        }

        ++finished;
    }

    /** The host's own thread: a program change every 4 ms; every 150 ms it saves the state
        and restores the one it saved the time before. */
    void host()
    {
        juce::Random random (23);
        juce::MemoryBlock previous;
        processor.getStateInformation (previous);
        auto nextSave = std::chrono::steady_clock::now();

        while (! stopping)
        {
            processor.setCurrentProgram (1 + random.nextInt (QoPluginAudioProcessor::numRemoteActions));
            ++programChanges;

            if (std::chrono::steady_clock::now() >= nextSave)
            {
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                processor.setStateInformation (previous.getData(), (int) previous.getSize());
                previous = saved;
                ++restores;
                nextSave += std::chrono::milliseconds (150);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (4));
        }

        ++finished;
    }

    /** A stage rig on the network: an OSC action every 5 ms. */
    void network()
    {
        const char* const actions[] { "next_scene", "prev_scene", "slot_2", "slot_5", "next_slot", "tuner", "compressor",
                                      "amp_ch", "delay", "reverb", "chorus", "phaser", "dyn_control", "tap_tempo" };
        juce::Random random (29);

        while (! stopping)
        {
            const auto address = juce::String (StageModeController::oscAddressPrefix) + "/" + actions[random.nextInt ((int) std::size (actions))];
            if (sender.send (oscMessage (address)))
                ++datagrams;

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        ++finished;
    }

    QoPluginAudioProcessor& processor;
    test::UdpSender sender;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping { false };
    std::atomic<int> finished { 0 };
    std::mutex turnMutex;
    std::condition_variable turnChanged;
    int turn = 0;
};

struct SceneCounter final : QoPluginAudioProcessor::StageModeListener
{
    void stageModeChanged() override { ++calls; }
    int calls = 0;
};
} // namespace

TEST (ThreadScenario, hostAudioMessageAndNetworkThreadsAtOnceLeaveAWorkingProcessor)
{
    const test::HangWatchdog watchdog ("the thread scenario", std::chrono::seconds (240));
    test::freshDataFolder();
    const auto oscPort = test::findFreeUdpPort();
    ASSERT_NE (oscPort, 0);
    const test::ScopedOscPort port (oscPort);

    QoPluginAudioProcessor processor;
    ASSERT_TRUE (processor.isOscConnected());
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Every stage runs, and the dynamic control moves its targets from its own timer.
    for (const auto* id : { "isCompOn", "isOverdriveOn", "isChorusOn", "isPhaserOn", "isDelayOn", "isReverbOn", "isDynControlOn" })
        test::setParameter (processor, id, 1.0f);
    for (int band = 0; band < 4; ++band)
        test::setParameter (processor, ParameterIds::isDynOn (band), 1.0f);

    {
        Drivers drivers (processor, oscPort);
        drivers.start();
        const auto start = std::chrono::steady_clock::now();
        test::pumpMessagesUntil ([&] { return std::chrono::steady_clock::now() - start >= activity && drivers.didEnough(); },
                                 (int) std::chrono::milliseconds (longestActivity).count());
        ASSERT_TRUE (drivers.stopped()) << "a thread never came back from the processor";

        EXPECT_TRUE (drivers.didEnough()) << "blocks " << drivers.blocks[0] << " and " << drivers.blocks[1] << ", program changes "
                                          << drivers.programChanges << ", restores " << drivers.restores << ", datagrams "
                                          << drivers.datagrams;
        EXPECT_EQ (drivers.nonFiniteBlocks.load(), 0);
    }

    // Afterwards the network still reaches the stage mode...
    SceneCounter counter;
    processor.addStageModeListener (&counter);
    test::UdpSender sender (oscPort);
    ASSERT_TRUE (sender.send (oscMessage (juce::String (StageModeController::oscAddressPrefix) + "/next_scene")));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return counter.calls > 0; }, 20000)) << "the OSC receiver stopped";
    processor.removeStageModeListener (&counter);

    // ...and the chain still plays: the guitar comes out, finite, once the gate has opened.
    test::switchEverythingOff (processor);
    test::openNoiseGate (processor, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    buffer.setSample (1, 0, 0.5f);
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (test::isFinite (buffer));
    EXPECT_GT (buffer.getMagnitude (0, 0, blockSize), 0.0f);
}
