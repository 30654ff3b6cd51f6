#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/** A host's window that embeds an editor's window, as Ardour's plug-in window does (its
    GTK socket is a plain X window): a top-level X window, the X input events an embedded
    peer's window gets there, and the keys that reach the host's window itself. It talks to the X server through a connection of its
    own: a request that waits for the server's answer on the framework's connection would
    take the framework's events off it, where the framework no longer sees them arrive.
    Each call returns once the server has handled it. Message thread. */
class X11HostWindow final
{
public:
    /** Maps a top-level window of the given size, and moves the pointer clear of it: a
        window manager whose focus follows the pointer then leaves the focus where the test
        puts it. */
    X11HostWindow (int width, int height);
    ~X11HostWindow();

    /** What a host hands the plug-in's view to attach to; Component::addToDesktop takes it. */
    void* handle() const noexcept;

    /** True once the peer's window can be seen. */
    bool isViewable (juce::ComponentPeer& peer) const;

    /** The host's window takes the X input focus, as when the window manager focuses the
        host's frame for a click into it. */
    void takeFocus() const;

    /** The peer's window takes the X input focus. */
    void giveFocusTo (juce::ComponentPeer& peer) const;

    /** A click of the first button at a point of the peer's window: press and release at
        once. */
    void click (juce::ComponentPeer& peer, juce::Point<int> position) const;

    /** Key presses and releases of the letters and digits of text, sent to the peer's
        window as the X server sends what the keyboard types into the focused window. */
    void type (juce::ComponentPeer& peer, const juce::String& text) const;

    /** The message an XEmbed embedder sends the peer's window when its socket gets the
        focus (XEMBED_FOCUS_IN). */
    void sendFocusIn (juce::ComponentPeer& peer) const;

    /** The message an XEmbed embedder sends the peer's window when its socket loses the
        focus (XEMBED_FOCUS_OUT), as GTK's does when the host's window closes. */
    void sendFocusOut (juce::ComponentPeer& peer) const;

    /** Closes the host's window as a host closes its plug-in window: the window is hidden
        (unmapped) and the window manager lets go of it, with the peer's window still in
        it. */
    void close() const;

    /** The number of a window that this connection made and destroyed: a window that no
        longer exists. */
    unsigned long vanishedWindow() const;

    /** The same on any connection to the X server (an Xlib Display): the framework's, for
        one. Returns once the server has destroyed the window. */
    static unsigned long vanishedWindowOn (void* connection);

    /** Waits until the framework has handled every X event that the requests made so far
        on any connection (each call here returns once the server has handled it) caused on
        its own connection, and the messages that handling posted. False when that does not happen within the time given. */
    static bool waitUntilTheFrameworkCaughtUp (int timeoutMilliseconds = 5000);

    /** True when the peer's window has the X input focus. */
    bool hasGivenFocusTo (juce::ComponentPeer& peer) const;

    /** True when the host's window itself has the X input focus. */
    bool hasFocus() const;

    /** Where the X input focus is, in words: the peer's window, the host's window, none,
        the window under the pointer, or another window's id. */
    juce::String describeFocus (juce::ComponentPeer& peer) const;

    /** Moves the pointer to a point of the peer's window. */
    void movePointerTo (juce::ComponentPeer& peer, juce::Point<int> position) const;

    /** Presses and releases keys on the keyboard itself (the XTEST extension): the X server
        sends them where it sends what the user types, to the focused window or the window
        under the pointer inside it that takes keys, or up to its ancestors if that one takes
        none. Each key is a key symbol's name ("a", "1", "space", "Return", "Escape");
        withControl holds the Control key down around them. Returns false when the keyboard
        cannot be driven here. */
    bool pressKeys (const juce::StringArray& keys, bool withControl = false) const;

    /** How many key presses have reached the host's window itself so far. */
    int keyPressesReceived();

private:
    /** The window with the X input focus, or None or PointerRoot. */
    unsigned long focusedWindow() const;

    void* display = nullptr;
    unsigned long window = 0;
    int keyPresses = 0;

    JUCE_DECLARE_NON_COPYABLE (X11HostWindow)
};
} // namespace test
