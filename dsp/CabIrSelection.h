#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "RawParameter.h"

#include <atomic>
#include <functional>
#include <memory>

namespace juce::dsp
{
class Convolution;
class ConvolutionMessageQueue;
}

/** The cabinet: which impulse response is chosen, and the mono convolution with it.

    The message thread chooses a file (setIrFile) and decodes its samples; the audio thread
    hands them to the convolution's own background loader at its next block with the
    cabinet on, and the convolution cross-fades to the new response when it is ready. The
    audio thread never reads a file, waits for a lock or allocates.

    A file that cannot be used as an impulse response (missing, a folder, empty, not
    audio, or audio in a form the cabinet does not read) is replaced by the default file, and when that is unusable too by the
    default response compiled into the program, so the cabinet always filters. */
class CabIrSelection final
{
public:
    CabIrSelection();
    ~CabIrSelection();

    /** Keeps the raw value of isCabOn. Message thread. */
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);

    /** Sets the default impulse response (a full path) and makes it the current one, with
        nothing pending: the next prepare loads it. Message thread, at construction. */
    void setDefaultIr (const juce::String& fullPath);

    /** Chooses the impulse response by full path. The same text as the current one changes
        nothing; otherwise an unusable path selects the default. Arms the hand-off to the
        audio thread and calls onChange. Message thread. */
    void setIrFile (const juce::String& fullPath);

    /** The full path setIrFile would make current for this path: the path itself when it
        names a usable audio file, else the default. Reads the file's header. */
    juce::String resolveIrPath (const juce::String& fullPath) const;

    /** True when the file exists, is not a folder and is a WAV file in a form the cabinet
        reads (IrWavReader: 1 or 2 channels, 8/16/24/32-bit integer or 32-bit float samples,
        8 … 768 kHz, a data chunk inside the file, at most 20 s). Reads the file's headers;
        metadata chunks are skipped unread. */
    static bool isUsableIrFile (const juce::File& file);

    /** Prepares the convolution for the rate and the longest block, with the current
        impulse response already installed, and sets cabGain (2.0 at 96 kHz and above,
        else 2.8). Message thread, audio stopped. */
    void prepare (double sampleRate, int blockSize);

    /** Hands a pending impulse response to the loader, then convolves the samples in
        place. Does nothing until prepared. Audio thread. */
    void process (float* samples, int numSamples) noexcept;

    /** Queues the pending impulse response for the convolution's loader. When the message
        thread is just replacing it, it stays pending for the next block. Audio thread. */
    void loadPendingIr() noexcept;

    /** Clears the convolution's history. Audio thread, or with audio stopped. */
    void reset() noexcept;

    bool isEnabled() const noexcept { return RawParameter::isOn (isCabOnValue); }

    /** The response the convolution is loading or has loaded: the current file, or the
        compiled-in default when no file is usable. For tests and diagnostics. */
    bool isUsingEmbeddedDefault() const noexcept { return source.embedded; }

    /** Called on the message thread after each change of currentIr; the cabinet panel
        installs its own while it is open. */
    std::function<void()> onChange = [] {};

    /** Full path of the default impulse response. */
    juce::String defaultIr;
    /** Full path of the impulse response in use (after the fallback). */
    juce::String currentIr;
    /** Head block of the non-uniform partitioning, in samples. */
    const int headSize = 512;
    /** Set when a new impulse response waits to be handed to the convolution. */
    std::atomic<bool> irPending { false };
    /** Fixed gain after the convolution: 2.8, or 2.0 at 96 kHz and above. */
    float cabGain = 2.8f;
    std::atomic<float>* isCabOnValue = nullptr;

private:
    /** What the convolution loads: the decoded first channel of the current file, or of
        the compiled-in default. */
    struct IrSource
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
        bool embedded = false;
    };

    static IrSource sourceFor (const juce::String& chosenPath);
    /** Makes chosen the current source and a copy of its samples the next hand-off. */
    void install (IrSource&& chosen);
    void queueLoad (juce::AudioBuffer<float>&& samples, double samplesRate) noexcept;

    // The loader queue outlives the convolution that pushes to it.
    std::unique_ptr<juce::dsp::ConvolutionMessageQueue> loaderQueue;
    std::unique_ptr<juce::dsp::Convolution> convolution;
    juce::SpinLock sourceLock; // the message thread writes source and handOff, the audio thread only try-locks
    IrSource source;
    // A copy of source's samples that the audio thread moves into the loader's job, so it
    // neither copies nor allocates; empty once handed over.
    juce::AudioBuffer<float> handOff;
    double handOffRate = 0.0;
    int preparedBlockSize = 0;
};
