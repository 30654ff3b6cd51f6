/*
 * A read-only stream over a POSIX descriptor: the file type is checked with fstat on the
 * descriptor that will be read, the length is fixed at open, and the position is counted from the
 * bytes read. readWhole and copy each open one such stream and add a byte limit.
 */
#include "RegularFileInputStream.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileInputStream::RegularFileInputStream (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return;

    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a writer.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;

    struct stat status {};
    // A file that is not regular is closed at once and the descriptor stays −1, so openedOk is
    // false.
    if (::fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        ::close (fd);
        return;
    }

    descriptor = fd;
    // isExhausted compares against this snapshot, so a file that grows reads as exhausted at its
    // old size even though read can go on.
    length = (juce::int64) status.st_size;
}

RegularFileInputStream::~RegularFileInputStream()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

juce::int64 RegularFileInputStream::getTotalLength()
{
    return length;
}

bool RegularFileInputStream::isExhausted()
{
    return position >= length;
}

int RegularFileInputStream::read (void* destination, int maxBytesToRead)
{
    if (descriptor < 0 || maxBytesToRead <= 0)
        return 0;

    auto* bytes = static_cast<char*> (destination);
    int total = 0;

    // Short reads are continued and interrupted ones retried; end of file or an error ends the
    // loop with the bytes gathered so far.
    while (total < maxBytesToRead)
    {
        const auto got = ::read (descriptor, bytes + total, (size_t) (maxBytesToRead - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += (int) got;
    }

    position += total;
    return total;
}

juce::int64 RegularFileInputStream::getPosition()
{
    return position;
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    if (descriptor < 0 || newPosition < 0 || ::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
        return false;

    position = newPosition;
    return true;
}

std::optional<juce::MemoryBlock> RegularFileInputStream::readWhole (const juce::File& file, size_t maximumBytes)
{
    RegularFileInputStream input (file);
    if (! input.openedOk() || (juce::uint64) input.getTotalLength() > (juce::uint64) maximumBytes)
        return std::nullopt;

    // The file may have grown since it was opened: reading goes on to its real end, and
    // stops one byte past the limit.
    juce::MemoryBlock contents;
    size_t used = 0;
    // One byte more than the size reveals growth. A 100-byte file gives capacity 101 and a read of
    // 100 < 101, so it ends. Had it grown to 150, the first read fills all 101, capacity doubles
    // to 202 (capped at maximumBytes + 1) and the next read brings the last 49.
    auto capacity = (size_t) input.getTotalLength() + 1;

    for (;;)
    {
        contents.setSize (capacity, false);
        // read takes an int, so each request is capped at the largest int.
        const auto wanted = (int) std::min (capacity - used, (size_t) std::numeric_limits<int>::max());
        const auto got = input.read (static_cast<char*> (contents.getData()) + used, wanted);
        used += (size_t) got;

        if (used > maximumBytes)
            return std::nullopt;

        if (got < wanted)
        {
            contents.setSize (used, false);
            return contents;
        }

        capacity = std::min (capacity * 2, maximumBytes + 1);
    }
}

bool RegularFileInputStream::copy (const juce::File& source, const juce::File& target, size_t maximumBytes)
{
    RegularFileInputStream input (source);
    if (! input.openedOk() || (juce::uint64) input.getTotalLength() > (juce::uint64) maximumBytes)
        return false;

    // The temporary file sits beside target; every early return leaves target untouched.
    juce::TemporaryFile temporary (target);
    {
        // Scoped so the output is closed before the rename.
        juce::FileOutputStream output (temporary.getFile());
        if (! output.openedOk())
            return false;

        // As many bytes as the file held when it was opened: one that keeps growing ends.
        const auto length = input.getTotalLength();
        if (output.writeFromInputStream (input, length) != length)
            return false;

        output.flush();
        if (output.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool RegularFileInputStream::isRegularFile (const juce::File& file)
{
    struct stat status {};
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}
