#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace juce
{
/** What the main window asks of an X11 desktop beyond what the framework does, on the
    native window of a top-level component's peer. Everything is read from the X server
    when asked, not from the framework's copy, which catches up only as the server's
    events arrive. Without an X11 display (or a native window) nothing is done and nothing
    is known. Message thread. */
class X11DesktopWindow final
{
public:
    /** Sets _NET_WM_NAME, in UTF-8, to title: window lists, task bars and tools such as
        wmctrl read that property, while the framework sets only the older WM_NAME. */
    static void setTitle (ComponentPeer& peer, const String& title);

    /** _NET_WM_NAME as the X server holds it; empty when it is missing or not UTF-8 text. */
    static String getTitle (ComponentPeer& peer);

    /** The frame the window manager has announced around the window (_NET_FRAME_EXTENTS),
        in logical pixels; empty while it has announced none. */
    static std::optional<BorderSize<int>> getFrameExtents (ComponentPeer& peer);

    /** The window's inside on the screen (its position and size), in logical pixels. */
    static std::optional<Rectangle<int>> getInsideBounds (ComponentPeer& peer);

    /** True when a window manager has taken the window into a frame of its own (the window
        is no longer a direct child of the screen's root window). */
    static bool isFramedByWindowManager (ComponentPeer& peer);

    /** Asks the window manager to move the framed window so that its inside's top-left
        corner lands at position (logical pixels), with the window manager's own move
        request (_NET_MOVERESIZE_WINDOW), which names the inside's corner plainly. A plain
        move of the native window names its frame's corner instead, and some window managers
        ignore one that names the inside's present corner. False when the window manager does
        not take such requests. */
    static bool requestInsidePosition (ComponentPeer& peer, Point<int> position);
};
} // namespace juce
