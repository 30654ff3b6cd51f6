#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <optional>

/** An input stream over a file that is opened only when it is a regular file (a link to
    one is followed), and never in a way that can block: a named pipe, a device or a socket
    put where a preset, a stage-mode file or an impulse response belongs is refused at once
    instead of waiting for a writer that never comes.

    The check is made on the opened descriptor, so a file swapped for a pipe after the
    check cannot be read. Any thread but the audio thread. */
class RegularFileInputStream final : public juce::InputStream
{
public:
    explicit RegularFileInputStream (const juce::File& file);
    ~RegularFileInputStream() override;

    /** False when the file is missing, unreadable or not a regular file. */
    bool openedOk() const noexcept { return descriptor >= 0; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

    /** The whole contents of a regular file of at most maximumBytes, or nothing: missing,
        unreadable, not a regular file, or larger (also when it grows past the limit while
        being read). */
    static std::optional<juce::MemoryBlock> readWhole (const juce::File& file, size_t maximumBytes);

    /** Copies a regular file of at most maximumBytes over target: written beside it and
        renamed into place only when complete, so a failed copy leaves target as it was.
        False, with nothing written, when the source is missing, unreadable, not a regular
        file or larger; false too when writing fails. Message thread or any other. */
    static bool copy (const juce::File& source, const juce::File& target,
                      size_t maximumBytes = std::numeric_limits<size_t>::max());

    /** True when file is a regular file, following links. Opens nothing. */
    static bool isRegularFile (const juce::File& file);

private:
    int descriptor = -1;
    juce::int64 length = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFileInputStream)
};
