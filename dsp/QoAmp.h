#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "AmpChannel.h"
#include "ParameterHandoff.h"
#include "RawParameter.h"

/** The two-channel amplifier between the overdrive and the cabinet. Each
    channel is an LSTM amplifier model with its own knob set and fixed offsets;
    around the playing channel sit a first-order bass shelf and a peaking
    middle before the model, a first-order treble shelf after it, and a smoothed
    volume. The tone filters' state is shared by both channels, so switching
    channels is seamless and resets nothing. */
class QoAmp final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Shelf coefficients (bilinear, no pre-warping): y = b0·x + b1·x1 − a1·y1. */
    struct ShelfCoefficients
    {
        float b0 = 0.0f, b1 = 0.0f, n = 0.0f, a1 = 0.0f;
    };

    /** Peaking-filter coefficients normalised by a0. */
    struct PeakCoefficients
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    /** Loads both channels' models from the embedded resources. Message thread. */
    QoAmp();
    ~QoAmp() override;

    /** Sample-rate set-up of the tone stack, both channels and both volume
        ramps, then every parameter applied again. Allocates; audio stopped. */
    void prepare (double sampleRate);

    /** Reads every bound raw value and applies it. Audio stopped. */
    void applyAllParameters();

    /** Hands a change of an amplifier id to the audio thread; other ids are ignored.
        Called on the thread that set the parameter. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Recomputes the coefficients and targets of the ids changed since the last call.
        Audio thread, at the start of a block, or with audio stopped. */
    void applyParameterChanges() noexcept;

    // The three below: audio thread, or with audio stopped.

    /** Treble shelf of a channel (1 or 2) from its knob value in dB. */
    void setTreble (float decibels, int channel) noexcept;
    /** Middle peak of a channel (1 or 2) from its knob value in dB. */
    void setMiddle (float decibels, int channel) noexcept;
    /** Bass shelf of a channel (1 or 2) from its knob value in dB. */
    void setBass (float decibels, int channel) noexcept;

    /** Clears the tone stack and ends the volume ramps; with resetModel the
        channels' LSTM state too (a full DSP reset), otherwise it is kept. */
    void reset (bool resetModel) noexcept;

    /** Processes the mono chain signal in place; returns at once while the
        amplifier is off. Audio thread. */
    void process (float* samples, int numSamples) noexcept;

    /** Replaces a channel's (1 or 2) model with a JSON model text. Message
        thread while audio is stopped; throws on malformed text. */
    void loadModel (int channel, const char* text, size_t length);

    /** Runs both channels' models on `kernel` if this CPU has it; returns whether they do.
        For tests and benchmarks; audio stopped. */
    bool useKernel (LstmLayer::Kernel kernel) noexcept { return channel1.useKernel (kernel) && channel2.useKernel (kernel); }

    const ShelfCoefficients& getBassCoefficients (int channel) const noexcept { return bass[index (channel)]; }
    const PeakCoefficients& getMiddleCoefficients (int channel) const noexcept { return middle[index (channel)]; }
    const ShelfCoefficients& getTrebleCoefficients (int channel) const noexcept { return treble[index (channel)]; }
    float getCurrentVolume (int channel) const noexcept { return volume[index (channel)].getCurrentValue(); }
    float getTargetVolume (int channel) const noexcept { return volume[index (channel)].getTargetValue(); }
    bool isChannel2Selected() const noexcept { return useChannel2; }

    // Raw parameter values, stored by attachAmpParameters.
    std::atomic<float>* isAmpOnValue = nullptr;
    std::atomic<float>* ch1orCh2Value = nullptr;
    std::atomic<float>* gain1Value = nullptr;
    std::atomic<float>* volume1Value = nullptr;
    std::atomic<float>* treble1Value = nullptr;
    std::atomic<float>* middle1Value = nullptr;
    std::atomic<float>* bass1Value = nullptr;
    std::atomic<float>* gain2Value = nullptr;
    std::atomic<float>* volume2Value = nullptr;
    std::atomic<float>* treble2Value = nullptr;
    std::atomic<float>* middle2Value = nullptr;
    std::atomic<float>* bass2Value = nullptr;

    /** The parameter tree the amplifier listens to (it must outlive the amplifier). */
    juce::AudioProcessorValueTreeState* listenedParameters = nullptr;

private:
    static int index (int channel) noexcept { return channel == 2 ? 1 : 0; }
    /** Applies the value of the id at position slot of the listened ids. */
    void apply (int slot, float value) noexcept;
    void setVolume (float decibels, int channel) noexcept;
    void restartVolumeRamps() noexcept;

    ParameterHandoff changes;
    AmpChannel channel1, channel2;
    double sampleRate = 48000.0;
    bool useChannel2 = false;
    juce::SmoothedValue<float> volume[2];

    float bassFactor;    // 2π · 150 / fs
    float middleAngle;   // 2π / fs
    float middleW0;      // 500 · 2π / fs
    float middleCosTerm; // −2 cos w0
    float trebleFactor;  // 2π · 1000 / fs

    ShelfCoefficients bass[2];
    PeakCoefficients middle[2];
    ShelfCoefficients treble[2];

    float bassX1 = 0.0f, bassY1 = 0.0f;
    float middleX1 = 0.0f, middleX2 = 0.0f, middleY1 = 0.0f, middleY2 = 0.0f;
    float trebleX1 = 0.0f, trebleY1 = 0.0f;
};

/** Binds the amplifier to its twelve raw values and registers it for the
    eleven ids it recomputes on (all but isAmpOn). Message thread. */
void attachAmpParameters (QoAmp& amp, juce::AudioProcessorValueTreeState& parameters);
