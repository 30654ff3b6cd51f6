#pragma once

#include <juce_core/juce_core.h>

/** An input stream over a file that is opened only when it is a regular file (a link to
    one is followed), and never in a way that can block: a named pipe, a device or a socket
    put where a preset, a stage-mode file or an impulse response belongs is refused at once
    instead of waiting for a writer that never comes.

    The check is made on the opened descriptor, so a file swapped for a pipe after the
    check cannot be read. Disk reads whole files through it; the cabinet reads impulse
    responses from it directly. Any thread but the audio thread. */
class RegularFileInputStream final : public juce::InputStream
{
public:
    explicit RegularFileInputStream (const juce::File& file);
    ~RegularFileInputStream() override;

    /** False when the file is missing, unreadable or not a regular file. */
    bool openedOk() const noexcept { return descriptor >= 0; }

    /** Why the file was not opened: errno of the open (ENOENT for nothing there), or 0
        when it was opened or is not a regular file. */
    int getOpenError() const noexcept { return openError; }

    /** True when something stands at the place that is not a regular file. */
    bool isNotRegularFile() const noexcept { return notRegularFile; }

    /** True once a read failed (an I/O error): what was read so far is not the file. */
    bool hadReadError() const noexcept { return readError; }

    /** Device and inode of the opened file. */
    juce::uint64 getDevice() const noexcept { return device; }
    juce::uint64 getInode() const noexcept { return inode; }

    /** The descriptor, for Disk's copy; -1 when not opened. */
    int getDescriptor() const noexcept { return descriptor; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    int descriptor = -1;
    int openError = 0;
    bool notRegularFile = false;
    bool readError = false;
    juce::uint64 device = 0, inode = 0;
    juce::int64 length = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFileInputStream)
};
