#include "QuitSignalWatcher.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace juce
{
namespace
{
// The write end of the live watcher's pipe, for the signal handler; -1 while none lives.
std::atomic<int> signalPipe { -1 };
static_assert (std::atomic<int>::is_always_lock_free, "read from a signal handler");

extern "C" void writeSignalToPipe (int signalNumber)
{
    // Only async-signal-safe calls here. A full pipe already holds a request to quit.
    const auto savedErrno = errno;
    const auto fd = signalPipe.load (std::memory_order_relaxed);

    if (fd >= 0)
    {
        const auto byte = (unsigned char) signalNumber;
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }

    errno = savedErrno;
}
} // namespace

QuitSignalWatcher::QuitSignalWatcher (std::function<void (int)> onSignal)
    : callback (std::move (onSignal))
{
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];
    signalPipe.store (writeEnd);

    LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { handleReadable(); });

    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (size_t i = 0; i < std::size (signals); ++i)
        sigaction (signals[i], &action, &previous[i]);
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    if (! isWatching())
        return;

    // The handlers go first, so that none of them writes to a pipe being closed.
    for (size_t i = 0; i < std::size (signals); ++i)
        sigaction (signals[i], &previous[i], nullptr);

    signalPipe.store (-1);
    LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

void QuitSignalWatcher::handleReadable()
{
    // Several signals may have arrived since the last look: one call answers them all.
    int lastSignal = 0;
    unsigned char bytes[16];

    for (;;)
    {
        const auto count = ::read (readEnd, bytes, sizeof (bytes));
        if (count > 0)
            lastSignal = bytes[count - 1];
        else if (count < 0 && errno == EINTR)
            continue;
        else
            break;
    }

    if (lastSignal != 0 && callback != nullptr)
        callback (lastSignal);
}
} // namespace juce
