/*
 * Opens a path only when both the path (stat) and the opened descriptor (fstat) show a regular
 * file, and keeps the descriptor, device, inode and the size seen at opening. The stream methods
 * read through that descriptor, keep their own position, and treat a descriptor below zero as
 * nothing to read.
 */
#include "RegularFileInputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileInputStream::RegularFileInputStream (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
    {
        openError = ENOENT;
        return;
    }

    // Looked at first, so that a device is never even opened; the descriptor is checked
    // again below, as the place may change in between.
    struct stat status {};
    // A failed stat is not refused here: open then reports the errno, such as ENOENT for a missing
    // file.
    if (::stat (path.toRawUTF8(), &status) == 0 && ! S_ISREG (status.st_mode))
    {
        notRegularFile = true;
        return;
    }

    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a writer.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        openError = errno;
        return;
    }

    if (::fstat (fd, &status) != 0)
    {
        openError = errno;
        ::close (fd);
        return;
    }

    if (! S_ISREG (status.st_mode))
    {
        notRegularFile = true;
        ::close (fd);
        return;
    }

    descriptor = fd;
    device = (juce::uint64) status.st_dev;
    inode = (juce::uint64) status.st_ino;
    // Taken once, so a file that grows or shrinks later keeps this length for getTotalLength and
    // isExhausted.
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

    // Loops so that a short read does not end the request early. A signal (EINTR) retries, while
    // end of file or an error stops with what was read so far.
    while (total < maxBytesToRead)
    {
        const auto got = ::read (descriptor, bytes + total, (size_t) (maxBytesToRead - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            readError = true;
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
