#include "QuitSignalWatcher.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace
{
// The write ends of the live watcher's pipes, for the signal handler; -1 while none lives.
std::atomic<int> signalPipe { -1 };
std::atomic<int> gracePipe { -1 };
// Signals handled since the live watcher started.
std::atomic<int> signalsHandled { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "read from a signal handler");

/** Says why the process ends, unless standard error is a pipe or terminal that would make
    the end wait (nobody reads it). No stdio: its lock may be held by the thread that hangs.
    Async-signal-safe. */
void tellStandardError (const char* text, size_t length) noexcept
{
    pollfd writable { STDERR_FILENO, POLLOUT, 0 };
    if (::poll (&writable, 1, 0) == 1 && (writable.revents & POLLOUT) != 0)
    {
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, text, length);
    }
}

/** Ends the process as signalNumber ends a program that does not handle it, so that whoever
    waits for it sees that it was killed by that signal. Async-signal-safe. */
[[noreturn]] void endAsKilledBy (int signalNumber) noexcept
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset (&action.sa_mask);
    sigaction (signalNumber, &action, nullptr);

    // Within its own handler the signal is blocked: it must reach this thread now.
    sigset_t justThisSignal;
    sigemptyset (&justThisSignal);
    sigaddset (&justThisSignal, signalNumber);
    pthread_sigmask (SIG_UNBLOCK, &justThisSignal, nullptr);
    raise (signalNumber);

    _exit (128 + signalNumber);
}

extern "C" void answerQuitSignal (int signalNumber)
{
    // Only async-signal-safe calls here. A full pipe already holds a request to quit.
    const auto savedErrno = errno;
    const auto handledBefore = signalsHandled.fetch_add (1, std::memory_order_relaxed);

    if (handledBefore > 0 && signalNumber != SIGHUP)
    {
        static constexpr char reason[] = "A second signal to end the program came before its quit finished: ending it at once.\n";
        tellStandardError (reason, sizeof (reason) - 1);
        endAsKilledBy (signalNumber);
    }

    const auto byte = (unsigned char) signalNumber;

    if (const auto fd = signalPipe.load (std::memory_order_relaxed); fd >= 0)
    {
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }

    // Only the first signal starts the grace period.
    if (const auto fd = gracePipe.load (std::memory_order_relaxed); fd >= 0 && handledBefore == 0)
    {
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }

    errno = savedErrno;
}

bool makePipe (int& readEnd, int& writeEnd)
{
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;

    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
}
} // namespace

QuitSignalWatcher::QuitSignalWatcher (std::function<void (int)> onSignal)
    : callback (std::move (onSignal))
{
    if (! makePipe (readEnd, writeEnd))
        return;

    // Without its timer the watcher still answers signals; only the forced end is missing.
    // The timer is never joined: once a signal came, it must outlive the watcher.
    if (int graceReadEnd = -1; makePipe (graceReadEnd, graceWriteEnd))
    {
        try
        {
            std::thread (endWhenTheGracePeriodRunsOut, graceReadEnd).detach();
        }
        catch (const std::system_error&)
        {
            ::close (graceReadEnd);
            ::close (graceWriteEnd);
            graceWriteEnd = -1;
        }
    }

    signalsHandled.store (0);
    signalPipe.store (writeEnd);
    gracePipe.store (graceWriteEnd);

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { handleReadable(); });

    struct sigaction action {};
    action.sa_handler = answerQuitSignal;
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
    gracePipe.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);

    // The timer ends when its pipe's write end closes, unless a signal came: then it keeps
    // counting, since the rest of the shutdown can still hang.
    if (graceWriteEnd >= 0)
        ::close (graceWriteEnd);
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

void QuitSignalWatcher::endWhenTheGracePeriodRunsOut (int signalPipeEnd)
{
    // Its own thread: it waits for the first signal, then for the grace period, whatever the
    // message thread is stuck in, and whether or not the watcher still lives.
    using Clock = std::chrono::steady_clock;
    int firstSignal = 0;
    Clock::time_point deadline;
    auto pipeOpen = true;

    for (;;)
    {
        auto timeoutMs = -1;
        if (firstSignal != 0)
            timeoutMs = (int) std::max<Clock::rep> (0, std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count() + 1);

        // A pipe whose writer is gone is only waited on no longer: the deadline stays.
        pollfd readable { pipeOpen ? signalPipeEnd : -1, POLLIN, 0 };
        const auto ready = ::poll (&readable, 1, timeoutMs);

        if (firstSignal != 0 && Clock::now() >= deadline)
        {
            char reason[128];
            const auto length = std::snprintf (reason, sizeof (reason), "The quit that a signal asked for did not finish within %d seconds: "
                                                                      "ending the program at once.\n", gracePeriodMs / 1000);
            tellStandardError (reason, (size_t) juce::jlimit (0, (int) sizeof (reason) - 1, length));
            endAsKilledBy (firstSignal);
        }

        if (ready < 0 && errno != EINTR)
            break;

        if (ready <= 0)
            continue;

        unsigned char byte = 0;
        const auto count = ::read (signalPipeEnd, &byte, 1);

        if (count > 0 && firstSignal == 0)
        {
            firstSignal = byte;
            deadline = Clock::now() + std::chrono::milliseconds (gracePeriodMs);
        }
        else if (count == 0)
        {
            // The watcher is gone. Without a signal so far there is nothing to end.
            if (firstSignal == 0)
                break;

            pipeOpen = false;
        }
    }

    ::close (signalPipeEnd);
}
