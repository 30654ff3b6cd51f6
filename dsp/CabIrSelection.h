#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "PartitionedConvolution.h"
#include "RawParameter.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/** The cabinet: which impulse response is chosen, and the mono convolution with it.

    The thread that chooses a file (setIrFile: the message thread, or a host's thread
    restoring state) decodes it, brings it to the processing rate and level, and builds a
    complete convolution engine for it. The audio thread takes that engine over at its next
    block with the cabinet on and cross-fades to it in 50 ms; the engine it leaves goes back
    to the choosing side, which deletes it. At most one engine waits: a newer choice replaces
    it. The audio thread never reads a file, waits for a lock, allocates or frees.

    Any other thread may choose and read at the same time (a host restoring its state while
    the user picks a file and the panel draws the name): the paths are read only as copies
    taken under their lock.

    A file that cannot be used as an impulse response (missing, a folder, empty, not
    audio, audio in a form the cabinet does not read, samples that are not finite numbers,
    or nothing but zeros) is treated as missing: the default file is chosen instead, and
    when that is unusable too the default response compiled into the program plays, so the
    cabinet always filters.

    A file that could not be read at all (no descriptor left, no permission, an I/O error,
    links in a circle) may be perfectly good: it stays the choice, named by getCurrentIr
    and so by every state and preset saved, while the default plays in its place
    (isCurrentIrUnread); choosing it again tries it again. */
class CabIrSelection final
{
public:
    CabIrSelection();
    ~CabIrSelection();

    /** Keeps the raw value of the isCabOn parameter. Message thread. */
    void bindOnSwitch (std::atomic<float>* isCabOn) noexcept { isCabOnValue = isCabOn; }

    /** Sets the default impulse response (a full path) and makes it the current one, with
        nothing pending: the next prepare loads it. Message thread, at construction. */
    void setDefaultIr (const juce::String& fullPath);

    /** Chooses the impulse response by full path. The same text as the current one changes
        nothing, unless it could not be read (it is then read again); otherwise an unusable
        file selects the default, and one that cannot be read is kept as the choice while the
        default plays. Decodes the file and, once
        prepared, builds the engine for it (a few milliseconds for the longest response),
        arms the hand-off to the audio thread and calls the change callback. Any thread but
        the audio thread (the message thread, a host's thread restoring its state), several
        at once: the path and the engine of the choice that finishes last stay. */
    void setIrFile (const juce::String& fullPath);

    /** The full path setIrFile would make current for this path: the path itself when it
        names a usable impulse response or one that could not be read, else the default.
        Reads the file. */
    juce::String resolveIrPath (const juce::String& fullPath) const;

    /** Full path of the impulse response in use (after the fallback), or of the chosen one
        that could not be read. Any thread but the audio thread; never waits for a choice
        being built. */
    juce::String getCurrentIr() const;

    /** True while the current choice could not be read and the default plays in its place.
        Any thread but the audio thread. */
    bool isCurrentIrUnread() const;

    /** Full path of the default impulse response. Any thread but the audio thread. */
    juce::String getDefaultIr() const;

    /** Sets what is called after each change of the current response, on the thread that
        changed it, with no lock of the cabinet held (it may read the cabinet or choose
        again). The cabinet panel installs its own while it is open; nullptr removes it. A
        call already under way on another thread may still run the previous one once. Any
        thread but the audio thread. */
    void setOnChange (std::function<void()> callback);

    /** True when the file exists, is not a folder, is a WAV file in a form the cabinet
        reads (IrWavReader: 1 or 2 channels, 8/16/24/32-bit integer or 32-bit float samples,
        8 … 768 kHz, a data chunk inside the file) and its first channel holds finite
        samples, not all zero. Reads the file. */
    static bool isUsableIrFile (const juce::File& file);

    /** Builds the engine for the rate and the longest block, with the current impulse
        response, and sets cabGain (2.0 at 96 kHz and above, else 2.8). Drops whatever was
        pending. Message thread, audio stopped. */
    void prepare (double sampleRate, int blockSize);

    /** Takes a pending engine over, then convolves the samples in place. Does nothing until
        prepared. Audio thread. */
    void process (float* samples, int numSamples) noexcept;

    /** Takes the pending engine over, unless the previous change is still cross-fading (it
        then stays pending for a later block). Audio thread. */
    void loadPendingIr() noexcept;

    /** Clears the convolution's history and ends a cross-fade. Audio thread, or with audio
        stopped. */
    void reset() noexcept;

    bool isEnabled() const noexcept { return RawParameter::isOn (isCabOnValue); }

    /** True when the response in use is the compiled-in default because no file is
        usable. For tests and diagnostics. */
    bool isUsingEmbeddedDefault() const;

    /** Samples of the response convolved without latency, on partitions of the block. */
    const int headSize = PartitionedConvolution::headLength;
    /** Set when a new engine waits to be taken over by the audio thread. */
    std::atomic<bool> irPending { false };
    /** Fixed gain after the convolution: 2.8, or 2.0 at 96 kHz and above. */
    float cabGain = 2.8f;
    std::atomic<float>* isCabOnValue = nullptr;

    /** Length of the cross-fade from one response to the next. */
    static constexpr double crossFadeSeconds = 0.05;

private:
    /** The decoded first channel of the current file, or of the compiled-in default, at
        its own rate. */
    struct IrSource
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
        bool embedded = false;
    };

    /** What reading a file gave: its response, or none, and then whether the file could
        not be read at all (rather than being read and refused). */
    struct Decoded
    {
        std::optional<IrSource> source;
        bool couldNotRead = false;
    };

    static Decoded decode (const juce::String& fullPath);
    static IrSource embeddedDefault();

    std::unique_ptr<PartitionedConvolution> makeEngine() const;
    /** Hands an engine to the audio thread, replacing one that still waits. */
    void publish (std::unique_ptr<PartitionedConvolution> engine);
    /** Deletes the engine the audio thread gave back, if any. */
    void deleteRetired();
    /** Gives the engine of a finished cross-fade back, when the return slot is free. */
    void retireFinishedPrevious() noexcept;
    void processPiece (float* samples, int numSamples) noexcept;

    void notifyChange();
    /** True when path is the current choice, unread or not as given. */
    bool isCurrent (const juce::String& path, bool unread) const;

    // Taken by every thread that chooses or prepares, never by the audio thread.
    mutable std::mutex builderMutex;
    IrSource source;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;

    // Held only while a path is copied, so a reader never waits for a file or an engine.
    // A choice sets currentIr under builderMutex too: the path and the engine handed over
    // change together.
    mutable std::mutex pathMutex;
    juce::String defaultIr, currentIr;
    bool currentIrUnread = false;

    std::mutex callbackMutex;
    std::function<void()> onChange;

    // The audio thread's own, between prepares.
    std::unique_ptr<PartitionedConvolution> current, previous;
    std::vector<float> fadeBuffer;
    int fadeLength = 0, fadeRemaining = 0;

    // One engine on its way in, one on its way out.
    std::atomic<PartitionedConvolution*> pending { nullptr }, retired { nullptr };
};
