#pragma once

#include <gtest/gtest.h>
#include "processor/QoPluginAudioProcessor.h"
#include "support/ScopedStandaloneMode.h"

#include <cmath>

namespace test
{
/** Sets a parameter to a value in its own units, as a host would. */
inline void setParameter (QoPluginAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** True when every sample of every channel is finite. */
inline bool isFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

/** Switches every on/off parameter off: no stage runs, the tuner page is hidden. */
inline void switchEverythingOff (QoPluginAudioProcessor& processor)
{
    // A fresh processor has loaded the default preset, which may switch effects on with
    // their spill-over: switches go off in reverse layout order, so each spill-over switch
    // is off before its effect and no tail starts.
    const auto& parameters = processor.getParameters();
    for (int i = parameters.size(); --i >= 0;)
        if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameters[i]))
            *toggle = false;
}

/** Runs half a second of a steady signal through a prepared processor, so the noise
    gate (which runs even when switched off, and starts closed after every reset) is
    fully open for what follows. */
inline void openNoiseGate (QoPluginAudioProcessor& processor, int blockSize = 256)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = (int) (0.5 * processor.getSampleRate()) / blockSize + 1;
    for (int block = 0; block < blocks; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.25f, blockSize);
        processor.processBlock (buffer, midi);
    }
}

/** A fresh processor, prepared for stereo output at the given rate and block size. */
struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate = 48000.0, int blockSize = 256)
    {
        // The standalone program takes one input channel, the plug-ins one or two.
        processor.setPlayConfigDetails (QoPluginAudioProcessor::isStandalone() ? 1 : 2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    QoPluginAudioProcessor processor;
};
} // namespace test
