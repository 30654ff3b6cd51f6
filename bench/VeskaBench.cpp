// Offline speed of the processing chain: 30 s of plucked-string guitar at 48 kHz,
// processed at block sizes 64 and 256, with each stage alone and the whole chain.
// Prints the real-time factor (audio seconds per CPU second) and ns per sample.

#include "processor/QoPluginAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "dsp/DenseLayer.h"
#include "dsp/LstmLayer.h"
#include "tests/support/ScopedStandaloneMode.h"

#include <BinaryData.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>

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
    std::vector<const char*> switches;
    /** Headphone model to select; set, the run is in standalone mode (which also limits). */
    const char* headphoneModel = nullptr;
};

void setSwitches (QoPluginAudioProcessor& processor, const std::vector<const char*>& on)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::AudioParameterBool*> (parameter))
            *ranged = false;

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
    setSwitches (processor, stage.switches);
    if (stage.headphoneModel != nullptr)
        processor.headphoneCorrection.selectHeadphoneProfileByModel (stage.headphoneModel);
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int length = (int) signal.size();

    const auto start = std::chrono::steady_clock::now();
    for (int position = 0; position + blockSize <= length; position += blockSize)
    {
        buffer.copyFrom (0, 0, signal.data() + position, blockSize);
        buffer.copyFrom (1, 0, signal.data() + position, blockSize);
        processor.processBlock (buffer, midi);
    }
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return elapsed;
}

/** The amplifier model alone (LSTM step and dense layer, gain input held at
    0.5), per sample as the channel runs it; CPU seconds for the whole signal. */
double runModel (const char* resourceName, const std::vector<float>& signal)
{
    int size = 0;
    const char* text = BinaryData::getNamedResource (resourceName, size);
    const auto model = nlohmann::json::parse (text, text + size);
    LstmLayer lstm;
    DenseLayer dense;
    lstm.loadWeights (model);
    dense.loadWeights (model);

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

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto signal = makeGuitarSignal();

    const std::vector<Stage> stages {
        { "passthrough (all off)", {} },
        { "low/high cut", { ParameterIds::isLowCutOn, ParameterIds::isHighCutOn } },
        { "noise gate", { ParameterIds::isGateOn } },
        { "compressor", { ParameterIds::isCompOn } },
        { "overdrive", { ParameterIds::isOverdriveOn } },
        { "amplifier", { ParameterIds::isAmpOn } },
        { "cabinet", { ParameterIds::isCabOn } },
        { "chorus", { ParameterIds::isChorusOn } },
        { "phaser", { ParameterIds::isPhaserOn } },
        { "delay", { ParameterIds::isDelayOn } },
        { "reverb", { ParameterIds::isReverbOn } },
        { "dynamic control", { ParameterIds::isDynControlOn } },
        { "headphone + limiter", {}, "HD650" },
        { "whole chain",
          { ParameterIds::isDynControlOn, ParameterIds::isLowCutOn, ParameterIds::isHighCutOn, ParameterIds::isGateOn,
            ParameterIds::isCompOn, ParameterIds::isOverdriveOn, ParameterIds::isAmpOn, ParameterIds::isCabOn,
            ParameterIds::isChorusOn, ParameterIds::isPhaserOn, ParameterIds::isDelayOn, ParameterIds::isReverbOn } },
    };

    std::printf ("%-24s %6s %14s %12s\n", "stage", "block", "real-time x", "ns/sample");
    for (const auto& stage : stages)
    {
        for (const int blockSize : { 64, 256 })
        {
            const auto elapsed = run (stage, blockSize, signal);
            const auto samples = (double) signal.size();
            std::printf ("%-24s %6d %14.1f %12.1f\n", stage.name, blockSize, seconds / elapsed, 1.0e9 * elapsed / samples);
        }
    }

    for (const auto* resource : { "VESKA_CH_1_json", "VESKA_CH_2_json" })
    {
        const auto elapsed = runModel (resource, signal);
        std::printf ("%-24s %6s %14.1f %12.1f\n", resource, "-", seconds / elapsed, 1.0e9 * elapsed / (double) signal.size());
    }
    return 0;
}
