#pragma once

#include <juce_core/juce_core.h>

#include <limits>

/** The program's one way to the files it keeps outside itself (presets, the stage-mode
    file, the settings file, impulse responses, factory content): every read, write and
    setting aside of such a file goes through here, so that every one follows the same
    rules.

    - Links are resolved as the system resolves them: each hop's text against the real
      folder the link sits in, with at most 40 links followed for the whole path (in its
      folders' names and at its end alike), so the file written is always the file a read
      opens, and a place a read cannot open (too many links) is never written.
    - Only regular files are read or replaced. A place that holds a folder, a named pipe or
      a device, directly or through links, or links leading round in a circle, is refused:
      nothing there is opened for writing, renamed or replaced.
    - A write replaces the file in one step: the bytes go to a hidden temporary file in the
      folder the file really lies in (its name is short and fixed in length, whatever the
      file's name) and are renamed over it once complete and on the disk. A failed write
      leaves the old file and no temporary file.
    - "Could not read" is not "damaged": only a regular file that was read whole (or found
      larger than its reader takes) and then refused by its reader may be set aside.

    Any thread but the audio thread. */
class Disk final
{
public:
    /** What reading a file whole gave. */
    struct Read
    {
        enum class Outcome
        {
            read,           ///< bytes holds the whole file
            missing,        ///< nothing at the place (a link leading to nothing included)
            tooLarge,       ///< a regular file larger than the reader takes
            notRegularFile, ///< a folder, a named pipe, a device or a socket: never opened
            failed          ///< it could not be read (no descriptor left, permission, I/O error, a loop)
        };

        Outcome outcome = Outcome::failed;
        juce::MemoryBlock bytes;
        /** errno of the failure; 0 otherwise. */
        int error = 0;
        /** Device and inode of the regular file opened (read or tooLarge). */
        juce::uint64 device = 0, inode = 0;

        bool wasRead() const noexcept { return outcome == Outcome::read; }

        /** True for a regular file that was judged: read whole, or larger than its reader
            takes. Only such a file may be set aside when its reader refuses it. */
        bool wasJudged() const noexcept { return outcome == Outcome::read || outcome == Outcome::tooLarge; }
    };

    /** Reads a regular file of at most maximumBytes whole, following links, without ever
        waiting on a pipe or a device. A file that grows past the limit while it is read
        is tooLarge. */
    static Read readWhole (const juce::File& file, size_t maximumBytes);

    /** Replaces the file (through links, see above) with size bytes in one step. Fails,
        leaving everything as it was, when the place is refused, its folder is missing or
        may not be written, or the disk is full. The new file has the old one's permission
        bits (read, write, execute); its set-user-ID, set-group-ID and sticky bits too when
        it has the old file's owner and group (the owner, or root, replacing the file), and
        never otherwise. The folder is put on the disk after the rename as well: when that
        fails (an I/O error), the new file is in place but may not outlast a power cut, and
        the write answers a failure, so that the caller keeps what it wrote and tries again.
        A folder that may not be read, or a file system that syncs no folders, counts as
        synced. */
    static juce::Result writeAtomically (const juce::File& file, const void* data, size_t size);

    /** Copies a regular file of at most maximumBytes over target as writeAtomically does
        (as many bytes as the file held when it was opened). Fails with nothing written when
        the source is not a readable regular file or is larger. */
    static juce::Result copy (const juce::File& source, const juce::File& target,
                              size_t maximumBytes = std::numeric_limits<size_t>::max());

    /** Renames the regular file a read judged (through links: the file itself, never the
        link) beside itself to the first free one of "<name><suffix>", "<name><suffix>.1",
        "<name><suffix>.2" … "<name><suffix>.99". Nothing is renamed, and an empty file
        answered, when the read did not judge a regular file (see Read::wasJudged), when the
        place no longer holds that same file, when all those names are taken or when the
        rename fails. An existing backup is never replaced. */
    static juce::File setAside (const juce::File& file, const Read& read, const juce::String& suffix);

    /** The file a write of file replaces or makes: the place a read opens, following every
        link as the system does. Empty when that is not a regular file or a free name in an
        existing folder (a folder, a pipe, a device, a loop, a missing folder). */
    static juce::File writeTarget (const juce::File& file);

    /** True when file's path names something below folder's: folder's path, "/", then one
        name or more, none of them "." or "..". The paths' bytes are compared as they are,
        whatever they hold, so a name that is not UTF-8 cannot lead the comparison astray.
        Opens nothing and follows no link. */
    static bool isInside (const juce::File& file, const juce::File& folder);

    /** True when file's path is well-formed UTF-8 (see StrictUtf8), so that the framework's
        path functions (a file's folder, a file in a folder, comparisons), which take a
        path for Unicode text, find what the disk holds. A path from a home folder named in
        another encoding (a Latin-1 "José") is not: the framework's folder of such a path
        can be the path itself. */
    static bool isHeldExactly (const juce::File& file);

    /** True when file is a regular file, following links. Opens nothing. */
    static bool isRegularFile (const juce::File& file);

    /** How many backups of one file setAside makes at most. */
    static constexpr int maximumBackups = 100;

    /** The prefix and the length in bytes of every temporary file's name. */
    static const char* const temporaryPrefix;
    static constexpr size_t temporaryNameBytes = 19;
};
