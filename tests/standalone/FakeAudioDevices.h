/*
 * Supplies fake audio device types for tests, so no sound card is needed. A FakeDeviceType lists
 * FakeDeviceSpec entries and builds a FakeDevice from the spec found under each requested name.
 * FakeDeviceManager hands such types to a juce::AudioDeviceManager, which then owns them, and
 * initialises it. A FakeDevice stores the channels, rate and buffer size it is opened with,
 * trimmed to what its specs offer. It calls its callback only on start and stop, so no audio
 * blocks ever flow. Rates, buffer sizes and the control panel come from the output spec; channel
 * names come from each side's own count.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace test
{
/** One device of a fake type: its channel counts, rates, buffer sizes and control panel.
    A device named "Broken" refuses to open. */
struct FakeDeviceSpec
{
    juce::String name;
    // One input and two outputs by default, the channel counts that FakeDeviceManager initialises
    // with, so a default device needs no channel lists.
    int numInputs = 1, numOutputs = 2;
    juce::Array<double> sampleRates { 44100.0, 48000.0 };
    juce::Array<int> bufferSizes { 256, 512 };
    bool hasControlPanel = false;
};

/** A device that opens and "plays" without any sound card: it only tells its callback
    that it starts and stops. */
class FakeDevice final : public juce::AudioIODevice
{
public:
    // The device takes the output spec's name, or the input spec's when that is empty. An
    // input-only device from createDevice gets an output spec with an empty name, so it is named
    // after its input.
    FakeDevice (const juce::String& deviceTypeName, const FakeDeviceSpec& outputSpec, const FakeDeviceSpec& inputSpec)
        : AudioIODevice (outputSpec.name.isNotEmpty() ? outputSpec.name : inputSpec.name, deviceTypeName),
          output (outputSpec), input (inputSpec)
    {
    }

    // Closing stops any running callback first, so the callback hears audioDeviceStopped before
    // the device is destroyed.
    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return names ("Out ", output.numOutputs); }
    juce::StringArray getInputChannelNames() override { return names ("In ", input.numInputs); }
    // Only the output spec's rates and buffer sizes are reported; the input spec's lists are never
    // read.
    juce::Array<double> getAvailableSampleRates() override { return output.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return output.bufferSizes; }
    // With an empty bufferSizes array, getFirst yields 0.
    int getDefaultBufferSize() override { return output.bufferSizes.getFirst(); }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
    {
        // A spec named "Broken" on either side makes every open fail, and the returned text is
        // what the device manager reports as its error.
        if (output.name == "Broken" || input.name == "Broken")
            return "The fake device refuses to open";

        activeInputs = inputs;
        activeOutputs = outputs;
        // Bits past the device's channels are cleared. With 2 inputs and a request of binary 101,
        // the highest bit is 2, so the count is 2 + 1 - 2 = 1 and bit 2 is cleared, leaving 1. The
        // jmax keeps the count at zero when no bit lies beyond the channels, including an empty
        // request, whose highest bit is -1.
        activeInputs.setRange (input.numInputs, juce::jmax (0, activeInputs.getHighestBit() + 1 - input.numInputs), false);
        activeOutputs.setRange (output.numOutputs, juce::jmax (0, activeOutputs.getHighestBit() + 1 - output.numOutputs), false);
        // A rate or size of zero or less means the first offered rate and the default buffer size.
        sampleRate = rate > 0 ? rate : output.sampleRates.getFirst();
        bufferSize = size > 0 ? size : getDefaultBufferSize();
        opened = true;
        return {};
    }

    void close() override { stop(); opened = false; }
    bool isOpen() override { return opened; }

    // The callback is told the device is about to start before it is stored. The device never
    // calls it with audio.
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }

    void stop() override
    {
        // The pointer is cleared before notifying, so a second stop, or close after stop, calls
        // nothing.
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }

    // Playing means only that a callback is held.
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    bool hasControlPanel() const override { return output.hasControlPanel; }

    // Public so that FakeDeviceType::getIndexOfDevice can read the name of each side.
    const FakeDeviceSpec output, input;

private:
    // Names are numbered from 1. A count of 2 with prefix "Out " gives "Out 1" and "Out 2"; a
    // count of zero gives an empty list.
    static juce::StringArray names (const juce::String& prefix, int count)
    {
        juce::StringArray result;
        for (int i = 1; i <= count; ++i)
            result.add (prefix + juce::String (i));
        return result;
    }

    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 0.0;
    int bufferSize = 0;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** A device type listing the given devices, as inputs and as outputs. */
class FakeDeviceType final : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (const juce::String& name, std::vector<FakeDeviceSpec> deviceSpecs, bool separateInputsAndOutputs)
        : AudioIODeviceType (name), specs (std::move (deviceSpecs)), separate (separateInputsAndOutputs)
    {
    }

    void scanForDevices() override {}

    // Inputs and outputs list the same names, so the bool is ignored.
    juce::StringArray getDeviceNames (bool) const override
    {
        juce::StringArray names;
        for (const auto& spec : specs)
            names.add (spec.name);
        return names;
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }

    // A device of any other class gets -1, as does a side whose spec name is not listed.
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        if (auto* fake = dynamic_cast<FakeDevice*> (device))
            return getDeviceNames (asInput).indexOf ((asInput ? fake->input : fake->output).name);
        return -1;
    }

    bool hasSeparateInputsAndOutputs() const override { return separate; }

    // When the type does not separate inputs and outputs, the output name picks both sides, so one
    // spec serves as input and output. A side with an unknown or empty name gets the unnamed spec
    // with no channels. Only when both sides are unknown is no device created.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const auto* out = find (outputName);
        const auto* in = find (separate ? inputName : outputName);
        if (out == nullptr && in == nullptr)
            return nullptr;

        static const FakeDeviceSpec none { {}, 0, 0 };
        return new FakeDevice (getTypeName(), out != nullptr ? *out : none, in != nullptr ? *in : none);
    }

private:
    // Empty names never match, so choosing no device for a side yields nullptr even if a spec has
    // an empty name.
    const FakeDeviceSpec* find (const juce::String& name) const
    {
        for (const auto& spec : specs)
            if (spec.name == name && name.isNotEmpty())
                return &spec;
        return nullptr;
    }

    std::vector<FakeDeviceSpec> specs;
    bool separate;
};

/** A device manager holding only fake types, with the first device of the first type open
    for one input and two outputs, as the standalone program asks. */
struct FakeDeviceManager
{
    // The manager takes ownership of each type. It is initialised for one input and two output
    // channels, with no saved state, and opens a default device from the given types.
    explicit FakeDeviceManager (std::vector<std::unique_ptr<FakeDeviceType>> types)
    {
        for (auto& type : types)
            manager.addAudioDeviceType (std::move (type));
        manager.initialise (1, 2, nullptr, true);
    }

    // Closes the open device, which stops its callback, while the fixture is destroyed.
    ~FakeDeviceManager() { manager.closeAudioDevice(); }

    juce::AudioDeviceManager manager;
};
} // namespace test
