#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The standalone program's settings: the values the framework's plug-in holder and main
    window keep (PropertySet), read from and written to the settings file by
    SettingsFileCheck. It stands where the framework's PropertiesFile would: that class
    hands the file, and a second file for all users, to the framework's recursive parser
    before any check can refuse it, and reads a file it cannot move aside; here the file is
    read once, by the one reader, and what is written is read back before it is.

    A file that is refused is moved aside (SettingsFileCheck::setAside) and the program
    starts from empty settings. When it cannot be moved (a read-only folder), could not be
    read (no descriptor left, an I/O error) or is not a regular file (a folder, a pipe), it
    is left as it is: the settings live in memory only for this run, are never written
    over the file, and the program says so on stderr. So it is when the file's path is not
    UTF-8 (a home folder named in another encoding, see Disk::isHeldExactly): nothing is
    read or written then. Message thread. */
class SettingsFile final : public juce::PropertySet, private juce::Timer
{
public:
    /** Reads the file that options name (options.getDefaultFile()); millisecondsBeforeSaving
        and doNotSave act as they do for PropertiesFile. */
    explicit SettingsFile (const juce::PropertiesFile::Options& options);

    /** Writes what changed since the last write. */
    ~SettingsFile() override;

    /** The settings file. */
    const juce::File& getFile() const noexcept { return file; }

    /** Writes the file when something changed since it was read or last written; true when
        nothing needed writing or the write succeeded. */
    bool saveIfNeeded();

    /** Writes the file (through a temporary sibling renamed over it) when its text reads
        back (SettingsFileCheck::readText accepts it). False, with the file as it was, when
        it cannot be written (said on stderr), when the settings live in memory only, or
        under doNotSave; a failed write is tried again at the next change or save. */
    bool save();

    /** True when a file at the settings' place was not read and not moved aside: nothing
        is written this run. */
    bool isInMemoryOnly() const noexcept { return inMemoryOnly; }

private:
    void propertyChanged() override;
    void timerCallback() override;

    juce::File file;
    juce::PropertiesFile::Options options;
    bool needsWriting = false;
    bool inMemoryOnly = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
