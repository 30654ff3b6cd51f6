#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the keyboard code needs to know and do about a peer's X window that lives inside a
    host's window (a plug-in editor in Ardour, through XEmbed), on the framework's own
    connection to the X server (the connection whose events the peer receives: which key
    events reach a window is chosen per connection). Every call does nothing, or answers
    false, for a peer that is not such an embedded window, and on a system without X.
    The host may close or destroy its windows at any time: no error of a request made here,
    nor of the framework's own queries about windows, reaches the host's X error handler
    (see X11ErrorTrap). Message thread. */
class X11EmbeddedWindow final
{
public:
    enum class Embedding
    {
        /** Inside another program's window: a window that a window manager manages
            (WM_STATE) holds it, or, where no window manager runs, its parent is not the
            root. */
        embedded,
        /** A top-level window (or none): its parent is the root or a window manager's frame. */
        ownWindow,
        /** Not embedded, but may yet turn out to be: it lies in another window, and neither
            it nor any window around it has been taken by the running window manager yet. A
            host's window that the window manager has not taken yet (a host maps its window
            after attaching the editor, and the window manager answers late on a busy
            machine) looks then like the frame that a window manager puts around a
            top-level window before it marks the window as its own. */
        notKnownYet
    };

    /** Which of the above the peer's window is, from one walk up its window tree. */
    static Embedding embeddingOf (juce::ComponentPeer& peer);

    /** True when embeddingOf says embedded. */
    static bool isEmbedded (juce::ComponentPeer& peer) { return embeddingOf (peer) == Embedding::embedded; }

    /** True when the peer's window or one of its own children has the X input focus. */
    static bool hasFocus (juce::ComponentPeer& peer);

    /** True when the X input focus is in the host's top-level window (the window the window
        manager manages, which holds the peer's window) but not in the peer's window: the
        host has moved the focus within its own window. */
    static bool hostHasFocus (juce::ComponentPeer& peer);

    /** Whether key presses and releases are delivered to the peer's window. Without them, a
        key typed while the pointer is over the window goes up to the host's windows, as it
        does over any window that takes no keys. */
    static void selectKeyEvents (juce::ComponentPeer& peer, bool shouldBeSelected);

    /** True when key events are delivered to the peer's window. */
    static bool keyEventsSelected (juce::ComponentPeer& peer);

    /** Hands the X input focus to the host's top-level window, as the window manager does
        when it focuses that window: the window is told to take the focus (WM_TAKE_FOCUS)
        where it asks for that, and gets the focus itself. When that window closes, the focus
        goes back to the root (PointerRoot), not to a window that may vanish next. Only when
        the peer's window has the focus and can be seen. */
    static void giveFocusToHost (juce::ComponentPeer& peer);

    /** Has the framework handle the events that its own requests took off the connection
        without handling them. A request that waits for the server's answer (the tooltip's
        query of the pointer, several times a second) moves every event that arrived before
        the answer into Xlib's queue, where the framework's event loop, which waits for the
        connection to become readable, does not see them until the server sends something
        more: keys typed last would wait for the next event. Makes no request. Not from
        within the handling of an X event. */
    static void handleQueuedEvents (juce::ComponentPeer& peer);

private:
    X11EmbeddedWindow() = delete;
};
