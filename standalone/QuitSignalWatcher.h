#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>
#include <iterator>

namespace juce
{
/** Turns the signals by which the system asks a program to end (SIGTERM at a shutdown or
    from kill, SIGINT from Ctrl+C, SIGHUP from a closing terminal) into a call on the message
    thread, so that the program can quit the way it does when its window is closed, saving
    what it saves then. The signal handler only writes a byte to a pipe that the message
    loop watches; everything else runs on the message thread. Each signal that arrives asks
    again (a closing terminal can send SIGHUP twice); a signal that arrives before the
    message loop runs is answered once it runs.

    While a watcher lives, its handlers replace the ones those signals had before (among
    them the framework's SIGINT handler, which ends the message loop without the program
    saving anything); they come back when it is destroyed. One watcher at a time. Create
    and destroy it on the message thread, while the framework's message loop exists. */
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

private:
    void handleReadable();

    std::function<void (int)> callback;
    int readEnd = -1;
    int writeEnd = -1;
    struct sigaction previous[std::size (signals)] {};

    JUCE_DECLARE_NON_COPYABLE (QuitSignalWatcher)
};
} // namespace juce
