#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/** A host's window that embeds an editor's window, as Ardour's plug-in window does (its
    GTK socket is a plain X window): a top-level X window, and the X input events an
    embedded peer's window gets there. It talks to the X server through a connection of its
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

private:
    void* display = nullptr;
    unsigned long window = 0;

    JUCE_DECLARE_NON_COPYABLE (X11HostWindow)
};
} // namespace test
