// Offline speed of the processing chain: 30 s of plucked-string guitar at 48 kHz,
// processed at block sizes 64 and 256, with each stage alone and the whole chain; then
// the amplifier model alone, the cost of creating and deleting a processor and the
// memory an instance keeps resident. Each timing is the median of three runs.
//
// One row a line, columns separated by " | ": name, block size, ns per sample,
// real-time factor (audio seconds per CPU second). Rows that are not per-sample costs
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

struct Stage
{
    const char* name;
    /** Switches to turn on after every switch is off; ignored when keepPreset is set. */
    std::vector<const char*> switches;
    /** Headphone model to select; set, the run is in standalone mode (which also limits). */
    const char* headphoneModel = nullptr;
    /** Runs the Default preset as a fresh processor loads it, switches untouched. */
    bool keepPreset = false;
    /** Sends one block of 100 samples first, then blocks of the row's size. */
    bool oddFirstBlock = false;
};

void setSwitches (QoPluginAudioProcessor& processor, const std::vector<const char*>& on)
{
    // In reverse layout order, so each spill-over switch goes off before its effect and
    // no delay or reverb tail is armed (it would run, and be timed, for 15 s).
    const auto& parameters = processor.getParameters();
    for (int i = parameters.size(); --i >= 0;)
        if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameters[i]))
            *toggle = false;

    for (auto* id : on)
        if (auto* parameter = dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter (id)))
            *parameter = true;
}

double run (const Stage& stage, int blockSize, const std::vector<float>& signal)
{
    std::optional<test::ScopedStandaloneMode> standalone;
    if (stage.headphoneModel != nullptr)
        standalone.emplace();

    QoPluginAudioProcessor processor;
    if (! stage.keepPreset)
        setSwitches (processor, stage.switches);
    if (stage.headphoneModel != nullptr)
        processor.headphoneCorrection.selectHeadphoneProfileByModel (stage.headphoneModel);
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int length = (int) signal.size();

    const auto start = std::chrono::steady_clock::now();
    for (int position = 0, count = stage.oddFirstBlock ? 100 : blockSize; position + count <= length;
         position += count, count = blockSize)
    {
        buffer.setSize (2, count, false, false, true);
        buffer.copyFrom (0, 0, signal.data() + position, count);
        buffer.copyFrom (1, 0, signal.data() + position, count);
        processor.processBlock (buffer, midi);
    }
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return elapsed;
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
    run for one second with everything off: what an idle instance in a host costs. */
double residentPerInstance (const std::vector<float>& signal)
{
    constexpr int count = 4;
    constexpr int blockSize = 256;
    const auto before = residentMegabytes();
    {
        std::vector<std::unique_ptr<QoPluginAudioProcessor>> processors;
        for (int i = 0; i < count; ++i)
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
        }
        return (residentMegabytes() - before) / count;
    }
}

void printRow (const char* name, const char* block, double value, double realTime)
{
    if (realTime > 0.0)
        std::printf ("%-50s | %5s | %9.1f | %8.1f\n", name, block, value, realTime);
    else
        std::printf ("%-50s | %5s | %9.1f | %8s\n", name, block, value, "-");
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
    const auto start = std::chrono::steady_clock::now();
    for (const float x : signal)
    {
        lstm.step (x, 0.5f);
        sink += dense.forward (lstm.getOutputs()) + x;
    }
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    if (! std::isfinite (sink))
        std::printf ("model output is not finite\n");
    return elapsed;
}
} // namespace

int main (int argc, char** argv)
{
    // An optional text: only the rows whose name contains it.
    const juce::String only (argc > 1 ? argv[1] : "");
    const auto wanted = [&] (const juce::String& name) { return name.contains (only); };

    // A private home folder: the processors install their default content there, never in
    // the user's own.
    const test::ScopedPrivateHome home ("veska-bench-home");
    if (! home.isValid())
        return 2;

    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const auto signal = makeGuitarSignal();

        const std::vector<const char*> everyEffect {
            ParameterIds::isDynControlOn, ParameterIds::isLowCutOn,  ParameterIds::isHighCutOn, ParameterIds::isGateOn,
            ParameterIds::isCompOn,       ParameterIds::isOverdriveOn, ParameterIds::isAmpOn,   ParameterIds::isCabOn,
            ParameterIds::isChorusOn,     ParameterIds::isPhaserOn,  ParameterIds::isDelayOn,   ParameterIds::isReverbOn
        };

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
            { "dynamic control", { ParameterIds::isDynControlOn } },
            { "headphone + limiter", {}, "HD650" },
            { "whole chain (Default preset)", {}, nullptr, true },
            { "whole chain (every effect on)", everyEffect },
            { "whole chain (every effect on), odd first block", everyEffect, nullptr, false, true },
        };

        std::printf ("%-50s | %5s | %9s | %8s\n", "name", "block", "ns/sample", "real-time x");
        for (const auto& stage : stages)
        {
            if (! wanted (stage.name))
                continue;
            for (const int blockSize : { 64, 256 })
            {
                const auto elapsed = medianOfThree ([&] { return run (stage, blockSize, signal); });
                printRow (stage.name, juce::String (blockSize).toRawUTF8(), 1.0e9 * elapsed / (double) signal.size(),
                          seconds / elapsed);
            }
        }

        const std::pair<LstmLayer::Kernel, const char*> kernels[] { { LstmLayer::Kernel::sixteenLanes, "AVX-512" },
                                                                     { LstmLayer::Kernel::eightLanes, "AVX2" },
                                                                     { LstmLayer::Kernel::portable, "portable" } };
        for (const auto& [kernel, kernelName] : kernels)
        {
            if (! LstmLayer::runsOnThisCpu (kernel))
                continue;
            for (const auto* resource : { "VESKA_CH_1_json", "VESKA_CH_2_json" })
            {
                const auto name = juce::String ("LSTM 2x20 + dense, per sample (") + resource + ", " + kernelName + ")";
                if (! wanted (name))
                    continue;
                const auto elapsed = medianOfThree ([&, k = kernel] { return runModel (resource, signal, k); });
                printRow (name.toRawUTF8(), "1", 1.0e9 * elapsed / (double) signal.size(), seconds / elapsed);
            }
        }

        if (! wanted ("create + delete one processor (ms)") && ! wanted ("resident memory per idle instance (MB)"))
            return 0;
        createAndDelete(); // the first one also installs the default content
        std::vector<double> times;
        for (int i = 0; i < 9; ++i)
            times.push_back (createAndDelete());
        std::sort (times.begin(), times.end());
        printRow ("create + delete one processor (ms)", "-", times[times.size() / 2], 0.0);
        printRow ("resident memory per idle instance (MB)", "-", residentPerInstance (signal), 0.0);
    }

    return 0;
}
