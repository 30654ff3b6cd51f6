/*
 * Takes the folder lock by trying a non-blocking flock every 2 ms until a deadline, and counts in
 * waitCount the locks that had to wait. On failure the descriptor stays open, and the destructor
 * closes it either way.
 */
#include "FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
constexpr int pollIntervalMs = 2;
}

std::atomic<int> FolderLock::waitCount { 0 };

FolderLock::FolderLock (const juce::File& folder, int timeoutMs)
{
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return;

    descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;

    // Polled rather than blocking, so that the wait has an end.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    // A negative timeout counts as 0, which gives one try. A lock whose first try fails at or past
    // the deadline returns without being counted as a wait.
    for (bool first = true;; first = false)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }

        // Any error other than "already locked" or an interrupted call ends the attempt at once,
        // without the lock.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return;
        if (first)
            ++waitCount;

        juce::Thread::sleep (pollIntervalMs);
    }
}

FolderLock::~FolderLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // releases the lock
}
