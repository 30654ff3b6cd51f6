#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "processor/ParameterLayout.h"

#include <cmath>
#include <functional>
#include <vector>

namespace test
{
/** A parameter tree with the processor's whole layout on a bare processor, for exercising one
    effect without the chain around it. Declare it before the effect so it outlives it. */
struct StandaloneParameters
{
    struct BareProcessor final : juce::AudioProcessor
    {
        const juce::String getName() const override { return "bare"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };

    BareProcessor processor;
    juce::AudioProcessorValueTreeState tree { processor, nullptr, "STATE", createParameterLayout() };

    /** Sets a parameter in its own units, notifying listeners as a host change would, then
        runs afterSet. */
    void set (const juce::String& id, float value)
    {
        auto* parameter = tree.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

        if (afterSet != nullptr)
            afterSet();
    }

    /** What the audio thread does with a change before its next block: the effect's
        pick-up of its parameter changes. */
    std::function<void()> afterSet;
};

/** A sine of the given peak amplitude. */
inline std::vector<float> sine (double frequency, double sampleRate, int length, float amplitude, double phase = 0.0)
{
    std::vector<float> samples ((size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = amplitude * (float) std::sin (phase + juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
    return samples;
}

/** Deterministic white noise in −amplitude … amplitude. */
inline std::vector<float> noise (int length, float amplitude, int seed = 1)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) length);
    for (auto& sample : samples)
        sample = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return samples;
}

/** Sum of squares of a range. */
inline double energy (const std::vector<float>& samples, size_t begin, size_t end)
{
    double sum = 0.0;
    for (auto i = begin; i < end && i < samples.size(); ++i)
        sum += (double) samples[i] * samples[i];
    return sum;
}
} // namespace test
