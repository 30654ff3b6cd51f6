#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** What the main window (and the editor, for the work area) asks of an X11 desktop beyond
    what the framework does, mostly on the native window of a top-level component's peer.
    Everything is read from the X server
    when asked, not from the framework's copy, which catches up only as the server's
    events arrive. Without an X11 display (or a native window) nothing is done and nothing
    is known. Message thread. */
class X11DesktopWindow final
{
public:
    /** The work area of the current desktop (_NET_WORKAREA): the screen without the panels
        and task bars that the window manager keeps free, in logical pixels. The framework
        takes the whole display for its usable area on Linux. Empty where no window
        manager announces one. */
    static std::optional<juce::Rectangle<int>> getWorkArea();

    /** The part of display's user area that the work area (getWorkArea) leaves free, in
        logical pixels: the whole user area where the window manager announces no work
        area, or one that misses the display. */
    static juce::Rectangle<int> getUsableArea (const juce::Displays::Display& display);

    /** Sets _NET_WM_NAME, in UTF-8, to title: window lists, task bars and tools such as
        wmctrl read that property, while the framework sets only the older WM_NAME. */
    static void setTitle (juce::ComponentPeer& peer, const juce::String& title);

    /** _NET_WM_NAME as the X server holds it; empty when it is missing or not UTF-8 text. */
    static juce::String getTitle (juce::ComponentPeer& peer);

    /** The frame announced on the window (_NET_FRAME_EXTENTS), in logical pixels: by the
        window manager, or by announceFrame for one that announces none. Empty while none
        is announced. */
    static std::optional<juce::BorderSize<int>> getFrameExtents (juce::ComponentPeer& peer);

    /** The frame around the window as the X server has it: the extents that a window
        manager that announces its frames announced (getFrameExtents), else the room its
        frame window takes around the window (getFrameWindowExtents). Empty while neither
        is known. */
    static std::optional<juce::BorderSize<int>> getFrameAround (juce::ComponentPeer& peer);

    /** The room that the window manager's frame window (the window's ancestor just below the
        root window) takes around the window, its border included, in logical pixels. Empty
        unless a window manager has framed the window and shows it. */
    static std::optional<juce::BorderSize<int>> getFrameWindowExtents (juce::ComponentPeer& peer);

    /** True when the window manager says that it announces the frames it puts around
        windows (_NET_FRAME_EXTENTS among its _NET_SUPPORTED). twm, for one, does not. */
    static bool windowManagerAnnouncesFrames (juce::ComponentPeer& peer);

    /** Announces frame (logical pixels) on the window as its _NET_FRAME_EXTENTS, for a window
        manager that frames windows without announcing it, and has the framework read it at
        once. The framework takes a window's frame from that property only, and takes it off
        every place it asks for the window (so frame is what makes those requests land
        right), and keeps the first frame it reads. It reads it when told of a change of the
        window's geometry, so the window is told of its present geometry, which changes
        nothing. */
    static void announceFrame (juce::ComponentPeer& peer, juce::BorderSize<int> frame);

    /** The window's inside on the screen (its position and size), in logical pixels. */
    static std::optional<juce::Rectangle<int>> getInsideBounds (juce::ComponentPeer& peer);

    /** True when a window manager has taken the window into a frame of its own (the window
        is no longer a direct child of the screen's root window). */
    static bool isFramedByWindowManager (juce::ComponentPeer& peer);

    /** Asks for the window at position (logical pixels) with a plain move request of the
        native window, as the framework moves it; where the window lands is the window
        manager's choice (see announceFrame). */
    static void requestPlainMove (juce::ComponentPeer& peer, juce::Point<int> position);

    /** Asks the window manager to move the framed window so that its frame's outer top-left
        corner lands at framePosition and its inside has insideSize (logical pixels), with
        the window manager's own request (_NET_MOVERESIZE_WINDOW) and the window's own
        gravity (north-west: the position names the frame's corner). A request with static
        gravity, which names the inside's corner, leaves openbox holding the inside's corner
        as the frame's, so that it moves the frame by its title bar and border at the next
        shading. The size is named too: fluxbox, for one, gives the inside its frame's
        height when a request leaves the size out. False when the window manager does not
        take such requests. */
    static bool requestFramePlace (juce::ComponentPeer& peer, juce::Point<int> framePosition, juce::Point<int> insideSize);

    /** How the window manager shows the window. */
    struct ShownState
    {
        bool minimised = false; ///< not viewable: iconified (WM_STATE), hidden, or unmapped
        bool shaded = false;    ///< _NET_WM_STATE_SHADED
        bool maximised = false; ///< _NET_WM_STATE_MAXIMIZED_VERT or _HORZ, or _FULLSCREEN
    };

    /** The window's state as the window manager and the X server have it. */
    static ShownState getShownState (juce::ComponentPeer& peer);
};
