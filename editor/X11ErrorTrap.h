#pragma once

struct _XDisplay;

/** Catches the X errors of the requests made on one connection to the X server while it
    lives, so that they never reach the process's X error handler: in a plug-in that handler
    is the host's, and GTK's ends the program. A window that another program owns can be
    gone by the time the server reads a request about it, whatever was checked before.

    Errors of requests made before the trap, and of other connections (the host's own), go
    to the handler that was set before, as if the trap were not there. That handler is put
    back when the trap ends, once the server has answered every request made meanwhile; a
    handler that another library set while the trap lived stays instead, and what it hands
    on to the trap's handler, then or later, goes on to the handler from before. Traps
    nest. Message thread, with the framework's display lock held
    (XWindowSystemUtilities::ScopedXLock) where the connection is the framework's. */
class X11ErrorTrap final
{
public:
    /** How the trap makes sure that the server has answered its requests when it ends. */
    enum class Ending
    {
        /** Waits for the server to answer every request (XSync). */
        waitForTheServer,
        /** The last request made in the trap waited for the server's answer already: the
            errors of every request before it have arrived with that answer. */
        lastRequestAnswered,
    };

    explicit X11ErrorTrap (_XDisplay* display, Ending ending = Ending::waitForTheServer);
    ~X11ErrorTrap();

    /** True when a request made on the connection since the trap was set has failed, other
        than one made while an inner trap lived (that trap took its error). Waits for the
        server's answers. */
    bool caughtError();

    /** Has the framework's own queries about windows (their tree, attributes, geometry,
        position and properties) run inside a trap each: the framework asks about the
        window with the X input focus and its ancestors whenever its window gains or loses
        the focus, and about its window's ancestors, all of which a host may destroy at any
        time. A failed query answers as the framework expects of a window that is gone
        (nothing found). Puts trapped versions of these functions in the framework's table of
        the Xlib functions it loaded (X11Symbols), which all its requests go through; they
        cost no extra request, as each waits for the server's answer anyway. Does nothing
        once done, or without X. */
    static void guardFrameworkQueries();

private:
    /** Puts the trap's handler in place of the process's handler, or the process's handler
        back. */
    static void useTrapHandler (bool shouldUse);

    /** The innermost trap that lives; null when none does. */
    static X11ErrorTrap* innermost;

    _XDisplay* const display;
    const Ending ending;
    const unsigned long firstRequest;
    X11ErrorTrap* const outer;
    bool caught = false;

    X11ErrorTrap (const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator= (const X11ErrorTrap&) = delete;
};
