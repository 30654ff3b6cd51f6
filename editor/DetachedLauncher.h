#pragma once

#include <juce_core/juce_core.h>

/** Starts programs that go on by themselves, such as the web browser showing the user
    guide. The framework's own launcher leaves each of them a child of this process that
    nobody waits for, so every finished one stays behind as a defunct process until the
    program ends. Here the program runs as a grandchild in a session of its own: the child
    in between ends at once and is waited for, so nothing is left to reap, and the started
    program belongs to the system's init. */
class DetachedLauncher final
{
public:
    /** Opens url in the desktop's default browser or viewer (xdg-open, else the first of the
        usual browsers that starts): openWithFirstViewer with those. False when no process
        could be started; whether a browser then shows the page is not known here. Message
        thread. */
    static bool openInBrowser (const juce::URL& url);

    /** Opens url with the first of viewers (program names, looked up on the PATH, or paths)
        that the shell can start; the next is tried only when one is not there or cannot be
        executed, or when xdg-open (by that name, in any folder) ran but says it showed
        nothing: status 3 (no tool for the address) or 4 (the tool failed). Any other viewer
        that ran is never followed by another, whatever it returned or when a signal ended
        it: it showed the page, and the next would show it a second time. The script ends
        with the status of the last viewer that ran, 127 when none did. Returns as
        runShellScript does. */
    static bool openWithFirstViewer (const juce::StringArray& viewers, const juce::URL& url);

    /** Runs script with /bin/sh -c, detached as described above; arguments reach the script
        verbatim as $1, $2, ..., whatever characters they hold (no quoting is involved). The
        program inherits no open file of this process beyond standard input, output and
        error, so it holds none of its sockets or devices. Returns once the child in between
        has ended: true when the program was handed to the shell, false when no process
        could be made. Any thread; blocks only for the two forks. */
    static bool runShellScript (const juce::String& script, const juce::StringArray& arguments = {});

    /** Closes the descriptors lowest ... limit - 1, one by one: what the started program's
        process does where the kernel cannot close them all at once. Plain system calls
        only, so a child forked from a process with other threads may call it. */
    static void closeEachDescriptor (int lowest, int limit) noexcept;
};
