#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>
#include <iterator>

/** Turns the signals by which the system asks a program to end (SIGTERM at a shutdown or
    from kill, SIGINT from Ctrl+C, SIGHUP from a closing terminal) into a call on the message
    thread, so that the program can quit the way it does when its window is closed, saving
    what it saves then. The signal handler only writes a byte to a pipe that the message
    loop watches; everything else runs on the message thread. A signal that arrives before
    the message loop runs is answered once it runs.

    That quit needs the message thread, which can be stuck where nothing reaches it (a
    driver that never returns, an X server that stopped answering). So a quit asked for by
    a signal always ends: the process ends at once, killed by the signal that asked, when
    it still runs gracePeriodMs after the first signal, or when a second SIGTERM or SIGINT
    comes (a user pressing Ctrl+C again). A second SIGHUP only asks again: a closing
    terminal can send it twice. Either end says why on standard error.

    While a watcher lives, its handlers replace the ones those signals had before (among
    them the framework's SIGINT handler, which ends the message loop without the program
    saving anything); they come back when it is destroyed. The grace period does not stop
    then: once a signal has come, the forced end stays armed until the process exits, since
    the framework's own shutdown after the application object still talks to the X server
    (and waits for ever on one that stopped answering). A watcher destroyed before any signal
    came ends its timer. One watcher at a time. Create and destroy it on the message thread,
    while the framework's message loop exists. */
class QuitSignalWatcher final
{
public:
    /** Starts watching; onSignal is called on the message thread with the signal's number. */
    explicit QuitSignalWatcher (std::function<void (int signalNumber)> onSignal);
    ~QuitSignalWatcher();

    /** False when the pipe could not be made: the signals then keep their previous handlers. */
    bool isWatching() const noexcept { return readEnd >= 0; }

    /** The signals watched. */
    static constexpr int signals[] { SIGTERM, SIGINT, SIGHUP };

    /** How long the quit that the first signal asked for may take, in milliseconds, before
        the process is ended without it: many times a normal quit (0.2 to 0.4 s measured in
        the test build with the sanitizers, less in the optimised one), and short enough that
        whoever sent the signal does not give up waiting. */
    static constexpr int gracePeriodMs = 5000;

private:
    void handleReadable();
    /** The timer's thread, detached: it owns signalPipeEnd and closes it when it ends. */
    static void endWhenTheGracePeriodRunsOut (int signalPipeEnd);

    std::function<void (int)> callback;
    int readEnd = -1;
    int writeEnd = -1;
    int graceWriteEnd = -1;
    struct sigaction previous[std::size (signals)] {};

    JUCE_DECLARE_NON_COPYABLE (QuitSignalWatcher)
};
