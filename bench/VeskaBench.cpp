// Offline speed of the processing chain: 30 s of plucked-string guitar at 48 kHz,
// processed at block sizes 64 and 256, with each stage alone and the whole chain; then
// the amplifier model alone, the cost of creating and deleting a processor and the
// memory an instance keeps resident (measured in a fresh child process, so nothing that
// ran before it in this one counts). Each timing is the median of three runs.
//
//   veska_bench [text]                 the rows whose name contains text (all without)
//   veska_bench --chain-seconds        CPU seconds of one run of the whole chain with every
//                                      effect on at block 256 over the signal, and nothing else
//   veska_bench --write-signal file    the signal as raw 32-bit floats, for running a peer
//                                      over the same input (bench/compare_with_gx_amp.py)
//
// One row a line, columns separated by " | ": name, block size, ns per sample,
// real-time factor (audio seconds per CPU second). Times are the processing thread's CPU
// time, so time the thread spends waiting for a core on a busy machine does not count. Rows that are not per-sample costs
// carry their unit in the name and their value in the third column. The names are
// stable, so runs before and after a change can be compared line by line.

#include "processor/QoPluginAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "dsp/DenseLayer.h"
#include "dsp/LstmLayer.h"
#include "tests/support/ScopedPrivateHome.h"
#include "tests/support/ScopedStandaloneMode.h"

#include <BinaryData.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <utility>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int seconds = 30;

/** Plucked notes (Karplus-Strong) at a guitar DI's level, one every 0.4 s. */
std::vector<float> makeGuitarSignal()
{
    const int length = (int) sampleRate * seconds;
    std::vector<float> signal ((size_t) length, 0.0f);
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const float notes[] = { 82.41f, 110.0f, 146.83f, 196.0f, 246.94f, 329.63f, 164.81f, 220.0f };

    const int noteLength = (int) (0.4 * sampleRate);
    for (int start = 0, n = 0; start < length; start += noteLength, ++n)
    {
        const int period = (int) (sampleRate / notes[n % 8]);
        std::vector<float> ring ((size_t) period);
        for (auto& s : ring)
            s = noise (random);

        const float velocity = 0.3f + 0.2f * (float) (n % 3);
        for (int i = 0; i < noteLength && start + i < length; ++i)
        {
            auto& a = ring[(size_t) (i % period)];
            const auto b = ring[(size_t) ((i + 1) % period)];
            a = 0.996f * 0.5f * (a + b);
            signal[(size_t) (start + i)] = velocity * a;
        }
    }
    return signal;
}

/** CPU seconds the calling thread has used so far. */
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

struct Stage
{
    const char* name;
    /** Switches to turn on: after every switch is off, or with keepPreset on top of the
        Default preset. */
    std::vector<juce::String> switches;
    /** Headphone model to select; set, the run is in standalone mode (which also limits). */
    const char* headphoneModel = nullptr;
    /** Starts from the Default preset as a fresh processor loads it (every other switch as
        a user finds it) instead of every switch off. */
    bool keepPreset = false;
    /** Sends one block of 100 samples first, then blocks of the row's size. */
    bool oddFirstBlock = false;
    /** The amplifier models run on this LSTM step instead of the fastest one. */
    std::optional<LstmLayer::Kernel> kernel {};
};

void turnOn (QoPluginAudioProcessor& processor, const std::vector<juce::String>& on)
{
    for (const auto& id : on)
        if (auto* parameter = dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter (id)))
            *parameter = true;
}

void setSwitches (QoPluginAudioProcessor& processor, const std::vector<juce::String>& on)
{
    // In reverse layout order, so each spill-over switch goes off before its effect and
    // no delay or reverb tail is armed (it would run, and be timed, for 15 s).
    const auto& parameters = processor.getParameters();
    for (int i = parameters.size(); --i >= 0;)
        if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameters[i]))
            *toggle = false;

    turnOn (processor, on);
}

/** Every effect's switch, and the dynamic control's ten targets (without one it does
    nothing). */
std::vector<juce::String> everyEffect()
{
    std::vector<juce::String> ids { ParameterIds::isDynControlOn, ParameterIds::isLowCutOn,  ParameterIds::isHighCutOn,
                                    ParameterIds::isGateOn,       ParameterIds::isCompOn,    ParameterIds::isOverdriveOn,
                                    ParameterIds::isAmpOn,        ParameterIds::isCabOn,     ParameterIds::isChorusOn,
                                    ParameterIds::isPhaserOn,     ParameterIds::isDelayOn,   ParameterIds::isReverbOn };
    for (int band = 0; band < ParameterIds::numDynamicBands; ++band)
        ids.push_back (ParameterIds::isDynOn (band));
    return ids;
}

double run (const Stage& stage, int blockSize, const std::vector<float>& signal)
{
    std::optional<test::ScopedStandaloneMode> standalone;
    if (stage.headphoneModel != nullptr)
        standalone.emplace();

    QoPluginAudioProcessor processor;
    if (stage.keepPreset)
        turnOn (processor, stage.switches);
    else
        setSwitches (processor, stage.switches);
    if (stage.headphoneModel != nullptr)
        processor.headphoneCorrection.selectHeadphoneProfileByModel (stage.headphoneModel);
    if (stage.kernel.has_value() && ! processor.amp.useKernel (*stage.kernel))
        return -1.0;
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int length = (int) signal.size();

    const auto start = threadCpuSeconds();
    for (int position = 0, count = stage.oddFirstBlock ? 100 : blockSize; position + count <= length;
         position += count, count = blockSize)
    {
        buffer.setSize (2, count, false, false, true);
        buffer.copyFrom (0, 0, signal.data() + position, count);
        buffer.copyFrom (1, 0, signal.data() + position, count);
        processor.processBlock (buffer, midi);
    }
    return threadCpuSeconds() - start;
}

double medianOfThree (const std::function<double()>& measure)
{
    double runs[] = { measure(), measure(), measure() };
    std::sort (std::begin (runs), std::end (runs));
    return runs[1];
}

/** Milliseconds to create one processor (with its default preset) and delete it again. */
double createAndDelete()
{
    const auto start = std::chrono::steady_clock::now();
    {
        QoPluginAudioProcessor processor;
    }
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/** Growth of the resident set per processor, for four processors prepared at 48 kHz and
    run for one second with everything off: what an idle instance in a host costs. One
    instance is made and run first and kept, so what the first one alone sets up (the
    default content, the shared caches) is not counted. Run in a fresh process. */
double residentPerInstance (const std::vector<float>& signal)
{
    constexpr int count = 4;
    constexpr int blockSize = 256;
    std::vector<std::unique_ptr<QoPluginAudioProcessor>> processors;
    const auto addIdleInstance = [&]
    {
        auto& processor = *processors.emplace_back (std::make_unique<QoPluginAudioProcessor>());
        setSwitches (processor, {});
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int position = 0; position + blockSize <= (int) sampleRate; position += blockSize)
        {
            buffer.copyFrom (0, 0, signal.data() + position, blockSize);
            buffer.copyFrom (1, 0, signal.data() + position, blockSize);
            processor.processBlock (buffer, midi);
        }
    };

    addIdleInstance();
    const auto before = residentMegabytes();
    for (int i = 0; i < count; ++i)
        addIdleInstance();
    return (residentMegabytes() - before) / count;
}

/** residentPerInstance in a fresh copy of this program (argument --resident-child); NaN
    when the child fails. */
double residentPerInstanceInChild()
{
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        return std::nan ("");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);

    char program[] = "/proc/self/exe";
    char flag[] = "--resident-child";
    char* arguments[] = { program, flag, nullptr };
    pid_t child = 0;
    const auto spawned = posix_spawn (&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy (&actions);
    close (pipeEnds[1]);

    std::string text;
    char chunk[256];
    for (ssize_t got; spawned == 0 && (got = read (pipeEnds[0], chunk, sizeof (chunk))) > 0;)
        text.append (chunk, (size_t) got);
    close (pipeEnds[0]);

    int status = 0;
    if (spawned != 0 || waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return std::nan ("");
    return std::atof (text.c_str());
}

constexpr int nameWidth = 64;

void printRow (const char* name, const char* block, double value, double realTime)
{
    if (realTime > 0.0)
        std::printf ("%-*s | %5s | %9.1f | %8.1f\n", nameWidth, name, block, value, realTime);
    else
        std::printf ("%-*s | %5s | %9.1f | %8s\n", nameWidth, name, block, value, "-");
    std::fflush (stdout);
}

/** The amplifier model alone (LSTM step and dense layer, gain input held at
    0.5), per sample as the channel runs it; CPU seconds for the whole signal. */
double runModel (const char* resourceName, const std::vector<float>& signal, LstmLayer::Kernel kernel)
{
    int size = 0;
    const char* text = BinaryData::getNamedResource (resourceName, size);
    const auto model = nlohmann::json::parse (text, text + size);
    LstmLayer lstm;
    DenseLayer dense;
    lstm.loadWeights (model);
    dense.loadWeights (model);
    lstm.useKernel (kernel);

    float sink = 0.0f;
    const auto start = threadCpuSeconds();
    for (const float x : signal)
    {
        lstm.step (x, 0.5f);
        sink += dense.forward (lstm.getOutputs()) + x;
    }
    const auto elapsed = threadCpuSeconds() - start;
    if (! std::isfinite (sink))
        std::printf ("model output is not finite\n");
    return elapsed;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String first (argc > 1 ? argv[1] : "");
    const bool residentChild = first == "--resident-child";
    const bool chainSeconds = first == "--chain-seconds";
    if (first == "--write-signal")
    {
        if (argc < 3)
            return 2;
        const auto signal = makeGuitarSignal();
        std::ofstream out (argv[2], std::ios::binary);
        out.write (reinterpret_cast<const char*> (signal.data()), (std::streamsize) (signal.size() * sizeof (float)));
        return out ? 0 : 1;
    }

    // Otherwise an optional text: only the rows whose name contains it.
    const juce::String only (residentChild || chainSeconds ? "" : first);
    const auto wanted = [&] (const juce::String& name) { return name.contains (only); };

    // A private home folder: the processors install their default content there, never in
    // the user's own.
    const test::ScopedPrivateHome home ("veska-bench-home");
    if (! home.isValid())
        return 2;

    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const auto signal = makeGuitarSignal();

        if (residentChild)
        {
            std::printf ("%.6f\n", residentPerInstance (signal));
            return 0;
        }

        // The Default preset as a user finds it (analog stereo delay, stereo chorus, mono
        // phaser before the overdrive, channel 1), with every effect switched on on top.
        const Stage wholeChain { "whole chain (Default preset + every effect on)", everyEffect(), nullptr, true };

        if (chainSeconds)
        {
            std::printf ("%.6f\n", run (wholeChain, 256, signal));
            return 0;
        }

        auto wholeChainOddFirstBlock = wholeChain;
        wholeChainOddFirstBlock.name = "whole chain (Default preset + every effect on), odd first block";
        wholeChainOddFirstBlock.oddFirstBlock = true;
        // Machines without AVX2 run the amplifier models on the portable step.
        auto wholeChainPortable = wholeChain;
        wholeChainPortable.name = "whole chain (Default preset + every effect on), portable LSTM";
        wholeChainPortable.kernel = LstmLayer::Kernel::portable;

        std::vector<juce::String> dynamicControl { ParameterIds::isDynControlOn };
        for (int band = 0; band < ParameterIds::numDynamicBands; ++band)
            dynamicControl.push_back (ParameterIds::isDynOn (band));

        const std::vector<Stage> stages {
            { "passthrough (all off)", {} },
            { "low/high cut", { ParameterIds::isLowCutOn, ParameterIds::isHighCutOn } },
            { "noise gate", { ParameterIds::isGateOn } },
            { "compressor", { ParameterIds::isCompOn } },
            { "overdrive", { ParameterIds::isOverdriveOn } },
            { "amplifier", { ParameterIds::isAmpOn } },
            { "cabinet", { ParameterIds::isCabOn } },
            { "amplifier + cabinet", { ParameterIds::isAmpOn, ParameterIds::isCabOn } },
            { "amplifier + cabinet, odd first block", { ParameterIds::isAmpOn, ParameterIds::isCabOn }, nullptr, false, true },
            { "chorus", { ParameterIds::isChorusOn } },
            { "phaser", { ParameterIds::isPhaserOn } },
            { "delay", { ParameterIds::isDelayOn } },
            { "reverb", { ParameterIds::isReverbOn } },
            { "dynamic control (all ten targets)", dynamicControl },
            { "headphone + limiter", {}, "HD650" },
            { "whole chain (Default preset)", {}, nullptr, true },
            wholeChain,
            wholeChainOddFirstBlock,
            wholeChainPortable,
        };

        std::printf ("%-*s | %5s | %9s | %8s\n", nameWidth, "name", "block", "ns/sample", "real-time x");
        for (const auto& stage : stages)
        {
            if (! wanted (stage.name))
                continue;
            for (const int blockSize : { 64, 256 })
            {
                const auto elapsed = medianOfThree ([&] { return run (stage, blockSize, signal); });
                if (elapsed > 0.0)
                    printRow (stage.name, juce::String (blockSize).toRawUTF8(),
                              1.0e9 * elapsed / (double) signal.size(), seconds / elapsed);
            }
        }

        const std::pair<LstmLayer::Kernel, const char*> kernels[] { { LstmLayer::Kernel::sixteenLanes, "AVX-512" },
                                                                     { LstmLayer::Kernel::eightLanes, "AVX2" },
                                                                     { LstmLayer::Kernel::portable, "portable" } };
        for (const auto& [kernel, kernelName] : kernels)
        {
            if (! LstmLayer::runsOnThisCpu (kernel))
                continue;
            for (const int channel : { 1, 2 })
            {
                const auto name = "amplifier model alone, channel " + juce::String (channel) + " (" + kernelName + " LSTM)";
                if (! wanted (name))
                    continue;
                const auto* resource = channel == 1 ? "VESKA_CH_1_json" : "VESKA_CH_2_json";
                const auto elapsed = medianOfThree ([&, k = kernel] { return runModel (resource, signal, k); });
                printRow (name.toRawUTF8(), "1", 1.0e9 * elapsed / (double) signal.size(), seconds / elapsed);
            }
        }

        if (wanted ("create + delete one processor (ms)"))
        {
            createAndDelete(); // the first one also installs the default content
            std::vector<double> times;
            for (int i = 0; i < 9; ++i)
                times.push_back (createAndDelete());
            std::sort (times.begin(), times.end());
            printRow ("create + delete one processor (ms)", "-", times[times.size() / 2], 0.0);
        }

        if (wanted ("resident memory per idle instance (MB)"))
        {
            std::vector<double> sizes;
            for (int i = 0; i < 3; ++i)
                sizes.push_back (residentPerInstanceInChild());
            std::sort (sizes.begin(), sizes.end());
            printRow ("resident memory per idle instance (MB)", "-", sizes[1], 0.0);
        }
    }

    return 0;
}
