#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include "RawParameter.h"
#include "RealFft.h"

#include <atomic>
#include <vector>

/** The pitch detector of the tuner page. While the page is shown it low-passes a copy of the
    left input, decimates it into frames and finds the period with a normalised square
    difference function computed through an FFT autocorrelation; it can mute the block. */
class QoTuner final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    QoTuner();
    ~QoTuner() override;

    /** Takes raw-value pointers and registers for its ids. Message thread. */
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);

    /** Rebuilds the filters and buffers for a rate (Hz) and block size, then takes the mute and
        page state from the parameters. Audio stopped. */
    void prepare (double sampleRate, int blockSize);

    /** Analyses channel 0 and silences every channel while muted; does nothing unless the
        tuner page is shown. Audio thread. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Called by the parameter tree on the setting thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The result for "no pitch". */
    static constexpr double noPitch = 1.0;

    double analysisRate = 48000.0;
    std::atomic<bool> isMuted { true };
    std::atomic<bool> isActive { false };

    std::atomic<float>* isTunerMutedValue = nullptr;
    std::atomic<float>* tunerPitchValue = nullptr;
    std::atomic<float>* fxVisibleValue = nullptr;

    /** Last result in Hz, `noPitch` when none; written by the audio thread, read by the
        tuner panel on the message thread. 0 until the first frame. */
    std::atomic<double> detectedPitch { 0.0 };

    double sampleRate = 48000.0;
    int decimation = 6;
    int frameSize = 1024;
    int lagCount = 0;
    float peakThreshold = 0.8f;
    int fftOrder = 11;
    int fftSize = 2048;

private:
    void clearAnalysis() noexcept;
    void filterBlock (float* samples, int numSamples) noexcept;
    void analyseFrame() noexcept;
    void detectPitch() noexcept;

    juce::AudioBuffer<float> inputCopy;
    std::vector<juce::dsp::IIR::Filter<float>> antiAliasFilters;
    juce::AudioBuffer<float> accumulator;
    juce::AudioBuffer<float> frame;
    int fillPosition = 0;
    /** The zero-padded frame, its spectrum and its autocorrelation. The transforms are our
        own: the framework's allocates on every call when it runs on FFTW. */
    std::vector<float> fftBuffer, spectrumRe, spectrumIm, correlation;
    RealFft fftSmall { 1 << 11 };
    RealFft fftLarge { 1 << 12 };
    std::vector<float> nsdf;

    std::atomic<bool> clearPending { false };
    juce::AudioProcessorValueTreeState* boundParameters = nullptr;
};
