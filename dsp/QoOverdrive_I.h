#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "DiodeClipper.h"
#include "OnePoleFilter.h"
#include "ParameterHandoff.h"
#include "RawParameter.h"

/** The overdrive pedal in front of the amplifier: drive gain, 500 Hz high-pass, an
    asymmetric diode-pair clipper with antiderivative anti-aliasing, a clean blend of the
    undriven input, 20 Hz high-pass, a drive-dependent low-pass, a tone low-pass and an
    output gain of drive compensation times level. No oversampling. */
class QoOverdrive_I final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numCompensationKnots = 11;

    QoOverdrive_I();
    ~QoOverdrive_I() override;

    /** Takes the raw-value pointers and listens to drive, tone and level. Safe to call
        again. Message thread. */
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);

    /** Hands a drive, tone or level change (0 … 1) to the audio thread. Any thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Applies the drive, tone and level changes made since the last call. Audio thread, at
        the start of a block, or with audio stopped. */
    void applyParameterChanges() noexcept;

    /** Drive 0 … 1 (clamped): +16 … +40 dB into the clipper, post low-pass 6 … 3 kHz,
        and the level compensation for it. Audio thread, or with audio stopped. */
    void setDrive (double x) noexcept;

    /** Tone 0 … 1 (clamped): the tone low-pass at 1000 … 3500 Hz. Audio thread, or with
        audio stopped. */
    void setTone (double x) noexcept;

    /** Level 0 … 1 (clamped): −6 … 0 dB. Audio thread, or with audio stopped. */
    void setLevel (double x) noexcept;

    /** Designs every filter for sampleRate (Hz) and applies the current knobs.
        Audio stopped. */
    void prepare (double sampleRate);

    /** Drives numSamples samples in place. Audio thread. */
    void process (float* samples, int numSamples) noexcept;

    /** Clipper memory to its rest state, every filter state to 0. */
    void reset() noexcept;

    bool isEnabled() const noexcept { return RawParameter::isOn (isOverdriveOnValue); }

    /** Level compensation in dB for a drive position 0 … 1. */
    float compensationDb (float drive) const noexcept;

    DiodeClipper clipper;
    double drivePosition = 0.5;
    float levelGain = 0.5f;
    float compensationGain = 1.0f;
    const float compensationTable[numCompensationKnots] { -6.5f, -6.9f, -7.9f, -8.2f, -8.8f, -9.4f,
                                                          -9.8f, -10.2f, -10.5f, -10.8f, -11.0f };
    OnePoleFilter tone;

    std::atomic<float>* isOverdriveOnValue = nullptr;
    std::atomic<float>* odDriveValue = nullptr;
    std::atomic<float>* odToneValue = nullptr;
    std::atomic<float>* odLevelValue = nullptr;

private:
    enum Slot
    {
        driveSlot,
        toneSlot,
        levelSlot
    };

    ParameterHandoff changes;
    juce::AudioProcessorValueTreeState* boundParameters = nullptr;
};
