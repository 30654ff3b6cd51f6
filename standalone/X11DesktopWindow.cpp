// The framework's X11 declarations (its loaded Xlib functions and the display it uses)
// are visible only with this switch, set before its header is first read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "X11DesktopWindow.h"

namespace
{
/** The display and the native window of peer, when the peer has one on an X11 display. */
struct NativeWindow
{
    ::Display* display = nullptr;
    ::Window window = 0;

    explicit operator bool() const noexcept { return display != nullptr && window != 0; }
};

NativeWindow nativeWindowOf (juce::ComponentPeer& peer)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr)
        return {};

    return { system->getDisplay(), (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle()) };
}

/** Holds the X lock for requests to the server, and keeps the framework hearing of the
    server's events. A request that waits for the server's answer reads every event that
    came before it off the connection into Xlib's queue, where the framework's event loop,
    which looks only at the connection, does not see them until another event arrives: a
    window would not hear of a move or resize that the window manager made (a maximised
    window keeping its old size, for one). When events wait in the queue, a window of the
    program (native's, else any) is sent a message that nothing answers, whose arrival has
    the framework read the queue. */
class ServerQuery final
{
public:
    explicit ServerQuery (const NativeWindow& nativeWindow) : native (nativeWindow) {}

    ~ServerQuery()
    {
        auto& x = *juce::X11Symbols::getInstance();
        // Counted after reading: the events that an answer brought along can still wait in
        // XCB's queue beneath Xlib's, where Xlib counts them only once it reads them.
        if (native.display == nullptr || x.xEventsQueued (native.display, QueuedAfterReading) <= 0)
            return;

        auto window = native.window;
        if (window == 0 && juce::ComponentPeer::getNumPeers() > 0)
            window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (juce::ComponentPeer::getPeer (0)->getNativeHandle());

        if (window == 0)
            return;

        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = juce::XWindowSystemUtilities::Atoms::getCreating (native.display, "VESKA_EVENTS_WAITING");
        event.xclient.format = 32;
        x.xSendEvent (native.display, window, False, NoEventMask, &event);
        x.xFlush (native.display);
    }

private:
    const NativeWindow native;
    juce::XWindowSystemUtilities::ScopedXLock lock;

    JUCE_DECLARE_NON_COPYABLE (ServerQuery)
};

const juce::Displays& displays()
{
    return juce::Desktop::getInstance().getDisplays();
}

/** True when the window manager lists the atom named among its _NET_SUPPORTED. Call with
    the X lock held. */
bool windowManagerSupports (::Display* display, const char* name)
{
    const auto supported = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_SUPPORTED");
    const auto atom = juce::XWindowSystemUtilities::Atoms::getIfExists (display, name);

    if (supported == None || atom == None)
        return false;

    const auto root = juce::X11Symbols::getInstance()->xDefaultRootWindow (display);
    const juce::XWindowSystemUtilities::GetXProperty list (display, root, supported, 0, 4096, false, XA_ATOM);
    if (! list.success || list.actualFormat != 32 || list.data == nullptr)
        return false;

    const auto* atoms = reinterpret_cast<const unsigned long*> (list.data);
    return std::find (atoms, atoms + list.numItems, (unsigned long) atom) != atoms + list.numItems;
}

/** The window's inside on the screen in physical pixels. Call with the X lock held. */
std::optional<juce::Rectangle<int>> physicalInsideBounds (const NativeWindow& native)
{
    auto& x = *juce::X11Symbols::getInstance();
    ::Window root = 0, child = 0;
    int localX = 0, localY = 0, rootX = 0, rootY = 0;
    unsigned int width = 0, height = 0, borderWidth = 0, depth = 0;

    if (! x.xGetGeometry (native.display, native.window, &root, &localX, &localY, &width, &height, &borderWidth, &depth)
        || ! x.xTranslateCoordinates (native.display, native.window, root, 0, 0, &rootX, &rootY, &child))
        return std::nullopt;

    return juce::Rectangle<int> (rootX, rootY, (int) width, (int) height);
}

/** The window manager's frame window around the window: its outermost ancestor below the
    root (a window manager may wrap the window in more than one); 0 while the window is a
    direct child of the root, or when the server cannot say. Call with the X lock held. */
::Window frameWindowOf (const NativeWindow& native)
{
    auto& x = *juce::X11Symbols::getInstance();
    ::Window frameWindow = 0;

    for (auto current = native.window;;)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int numChildren = 0;

        if (! x.xQueryTree (native.display, current, &root, &parent, &children, &numChildren))
            return 0;

        if (children != nullptr)
            x.xFree (children);

        if (parent == 0 || parent == root)
            return frameWindow;

        frameWindow = parent;
        current = parent;
    }
}
} // namespace

std::optional<juce::Rectangle<int>> X11DesktopWindow::getWorkArea()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return std::nullopt;

    auto* display = system->getDisplay();
    const ServerQuery query ({ display, 0 });
    const auto workArea = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WORKAREA");
    if (workArea == None)
        return std::nullopt;

    const auto root = juce::X11Symbols::getInstance()->xDefaultRootWindow (display);

    // One rectangle (x, y, width, height) for each desktop.
    long desktop = 0;
    if (const auto current = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_CURRENT_DESKTOP"); current != None)
    {
        const juce::XWindowSystemUtilities::GetXProperty property (display, root, current, 0, 1, false, XA_CARDINAL);
        if (property.success && property.actualFormat == 32 && property.numItems == 1)
            std::memcpy (&desktop, property.data, sizeof (desktop));
    }

    const juce::XWindowSystemUtilities::GetXProperty property (display, root, workArea, 0, 4096, false, XA_CARDINAL);
    if (! property.success || property.actualFormat != 32 || property.numItems < 4)
        return std::nullopt;

    const auto desktops = (long) (property.numItems / 4);
    const auto index = (size_t) (desktop >= 0 && desktop < desktops ? desktop : 0);
    long values[4];
    std::memcpy (values, property.data + index * sizeof (values), sizeof (values));

    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;

    return displays().physicalToLogical (juce::Rectangle<int> ((int) values[0], (int) values[1], (int) values[2], (int) values[3]));
}

juce::Rectangle<int> X11DesktopWindow::getUsableArea (const juce::Displays::Display& display)
{
    if (const auto workArea = getWorkArea())
        if (const auto usable = display.userArea.getIntersection (*workArea); ! usable.isEmpty())
            return usable;

    return display.userArea;
}

void X11DesktopWindow::setTitle (juce::ComponentPeer& peer, const juce::String& title)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    const ServerQuery query (native);
    const auto name = juce::XWindowSystemUtilities::Atoms::getCreating (native.display, "_NET_WM_NAME");
    const auto utf8 = juce::XWindowSystemUtilities::Atoms::getCreating (native.display, "UTF8_STRING");
    const auto text = title.toRawUTF8();

    x.xChangeProperty (native.display, native.window, name, utf8, 8, PropModeReplace,
                       reinterpret_cast<const unsigned char*> (text), (int) std::strlen (text));
    x.xFlush (native.display);
}

juce::String X11DesktopWindow::getTitle (juce::ComponentPeer& peer)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return {};

    const ServerQuery query (native);
    const auto name = juce::XWindowSystemUtilities::Atoms::getCreating (native.display, "_NET_WM_NAME");
    const auto utf8 = juce::XWindowSystemUtilities::Atoms::getCreating (native.display, "UTF8_STRING");
    const juce::XWindowSystemUtilities::GetXProperty property (native.display, native.window, name, 0, 1024, false, utf8);

    if (! property.success || property.actualType != utf8 || property.actualFormat != 8 || property.data == nullptr)
        return {};

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (property.data), (int) property.numItems);
}

std::optional<juce::BorderSize<int>> X11DesktopWindow::getFrameExtents (juce::ComponentPeer& peer)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return std::nullopt;

    const ServerQuery query (native);
    const auto extents = juce::XWindowSystemUtilities::Atoms::getIfExists (native.display, "_NET_FRAME_EXTENTS");
    if (extents == None)
        return std::nullopt;

    const juce::XWindowSystemUtilities::GetXProperty property (native.display, native.window, extents, 0, 4, false, XA_CARDINAL);
    if (! property.success || property.actualFormat != 32 || property.numItems != 4)
        return std::nullopt;

    // 32-bit items arrive as longs: left, right, top, bottom.
    long sizes[4];
    std::memcpy (sizes, property.data, sizeof (sizes));
    const auto scale = peer.getPlatformScaleFactor();

    return juce::BorderSize<int> ((int) sizes[2], (int) sizes[0], (int) sizes[3], (int) sizes[1])
        .multipliedBy (1.0 / scale);
}

std::optional<juce::BorderSize<int>> X11DesktopWindow::getFrameAround (juce::ComponentPeer& peer)
{
    // What the window itself carries for a window manager that announces nothing was put
    // there by the window (announceFrame), for the framework's moves, not as the frame.
    if (windowManagerAnnouncesFrames (peer))
        if (const auto announced = getFrameExtents (peer))
            return announced;

    return getFrameWindowExtents (peer);
}

std::optional<juce::BorderSize<int>> X11DesktopWindow::getFrameWindowExtents (juce::ComponentPeer& peer)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return std::nullopt;

    auto& x = *juce::X11Symbols::getInstance();
    const ServerQuery query (native);

    // Only a window that is shown stands in its finished frame: a window manager builds the
    // frame around the window before it shows both.
    XWindowAttributes attributes {};
    if (! x.xGetWindowAttributes (native.display, native.window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;

    const auto frameWindow = frameWindowOf (native);
    if (frameWindow == 0)
        return std::nullopt;

    ::Window root = 0;
    int frameX = 0, frameY = 0;
    unsigned int width = 0, height = 0, borderWidth = 0, depth = 0;

    if (! x.xGetGeometry (native.display, frameWindow, &root, &frameX, &frameY, &width, &height, &borderWidth, &depth))
        return std::nullopt;

    const auto inside = physicalInsideBounds (native);
    if (! inside.has_value())
        return std::nullopt;

    const juce::Rectangle<int> outer (frameX, frameY, (int) (width + 2 * borderWidth), (int) (height + 2 * borderWidth));
    const auto scale = peer.getPlatformScaleFactor();

    return juce::BorderSize<int> (juce::jmax (0, inside->getY() - outer.getY()), juce::jmax (0, inside->getX() - outer.getX()),
                            juce::jmax (0, outer.getBottom() - inside->getBottom()), juce::jmax (0, outer.getRight() - inside->getRight()))
        .multipliedBy (1.0 / scale);
}

bool X11DesktopWindow::windowManagerAnnouncesFrames (juce::ComponentPeer& peer)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return false;

    const ServerQuery query (native);
    return windowManagerSupports (native.display, "_NET_FRAME_EXTENTS");
}

void X11DesktopWindow::announceFrame (juce::ComponentPeer& peer, juce::BorderSize<int> frame)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    const ServerQuery query (native);
    const auto extents = juce::XWindowSystemUtilities::Atoms::getCreating (native.display, "_NET_FRAME_EXTENTS");
    const auto physical = frame.multipliedBy (peer.getPlatformScaleFactor());
    const long sizes[4] { physical.getLeft(), physical.getRight(), physical.getTop(), physical.getBottom() };

    x.xChangeProperty (native.display, native.window, extents, XA_CARDINAL, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char*> (sizes), 4);

    if (const auto inside = physicalInsideBounds (native))
    {
        XEvent event {};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.send_event = True;
        event.xconfigure.display = native.display;
        event.xconfigure.event = native.window;
        event.xconfigure.window = native.window;
        event.xconfigure.x = inside->getX();
        event.xconfigure.y = inside->getY();
        event.xconfigure.width = inside->getWidth();
        event.xconfigure.height = inside->getHeight();
        event.xconfigure.above = None;

        x.xSendEvent (native.display, native.window, False, StructureNotifyMask, &event);
    }

    x.xFlush (native.display);
}

std::optional<juce::Rectangle<int>> X11DesktopWindow::getInsideBounds (juce::ComponentPeer& peer)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return std::nullopt;

    const ServerQuery query (native);
    if (const auto inside = physicalInsideBounds (native))
        return displays().physicalToLogical (*inside);

    return std::nullopt;
}

bool X11DesktopWindow::isFramedByWindowManager (juce::ComponentPeer& peer)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return false;

    const ServerQuery query (native);
    return frameWindowOf (native) != 0;
}

void X11DesktopWindow::requestPlainMove (juce::ComponentPeer& peer, juce::Point<int> position)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    const ServerQuery query (native);
    const auto inside = physicalInsideBounds (native);
    if (! inside.has_value())
        return;

    const auto physical = displays().logicalToPhysical (position);
    x.xMoveResizeWindow (native.display, native.window, physical.x, physical.y,
                         (unsigned int) inside->getWidth(), (unsigned int) inside->getHeight());
    x.xFlush (native.display);
}

bool X11DesktopWindow::requestFramePlace (juce::ComponentPeer& peer, juce::Point<int> framePosition, juce::Point<int> insideSize)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return false;

    auto& x = *juce::X11Symbols::getInstance();
    const ServerQuery query (native);

    if (! windowManagerSupports (native.display, "_NET_MOVERESIZE_WINDOW"))
        return false;

    const auto root = x.xDefaultRootWindow (native.display);
    const auto moveResize = juce::XWindowSystemUtilities::Atoms::getIfExists (native.display, "_NET_MOVERESIZE_WINDOW");

    // North-west gravity: the position is the frame's outer corner; x, y, width and height
    // given; asked by an application.
    constexpr long northWestGravity = 1, xGiven = 1L << 8, yGiven = 1L << 9, widthGiven = 1L << 10,
                   heightGiven = 1L << 11, fromApplication = 1L << 12;
    const auto physical = displays().logicalToPhysical (juce::Rectangle<int> (framePosition.x, framePosition.y,
                                                                              insideSize.x, insideSize.y));

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.send_event = True;
    event.xclient.window = native.window;
    event.xclient.message_type = moveResize;
    event.xclient.format = 32;
    event.xclient.data.l[0] = northWestGravity | xGiven | yGiven | widthGiven | heightGiven | fromApplication;
    event.xclient.data.l[1] = physical.getX();
    event.xclient.data.l[2] = physical.getY();
    event.xclient.data.l[3] = physical.getWidth();
    event.xclient.data.l[4] = physical.getHeight();

    x.xSendEvent (native.display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    x.xFlush (native.display);
    return true;
}

X11DesktopWindow::ShownState X11DesktopWindow::getShownState (juce::ComponentPeer& peer)
{
    ShownState shown;
    const auto native = nativeWindowOf (peer);
    if (! native)
        return shown;

    auto& x = *juce::X11Symbols::getInstance();
    const ServerQuery query (native);

    XWindowAttributes attributes {};
    shown.minimised = ! x.xGetWindowAttributes (native.display, native.window, &attributes) || attributes.map_state != IsViewable;

    // WM_STATE: the first item is the state, IconicState for a minimised window.
    if (const auto wmState = juce::XWindowSystemUtilities::Atoms::getIfExists (native.display, "WM_STATE"); wmState != None)
    {
        const juce::XWindowSystemUtilities::GetXProperty property (native.display, native.window, wmState, 0, 2, false, wmState);
        if (property.success && property.actualFormat == 32 && property.numItems >= 1)
        {
            long state = 0;
            std::memcpy (&state, property.data, sizeof (state));
            shown.minimised = shown.minimised || state == IconicState;
        }
    }

    const auto netState = juce::XWindowSystemUtilities::Atoms::getIfExists (native.display, "_NET_WM_STATE");
    if (netState == None)
        return shown;

    const juce::XWindowSystemUtilities::GetXProperty property (native.display, native.window, netState, 0, 64, false, XA_ATOM);
    if (! property.success || property.actualFormat != 32 || property.data == nullptr)
        return shown;

    const auto* atoms = reinterpret_cast<const unsigned long*> (property.data);
    const auto has = [&] (const char* name)
    {
        const auto atom = juce::XWindowSystemUtilities::Atoms::getIfExists (native.display, name);
        return atom != None && std::find (atoms, atoms + property.numItems, (unsigned long) atom) != atoms + property.numItems;
    };

    shown.minimised = shown.minimised || has ("_NET_WM_STATE_HIDDEN");
    shown.shaded = has ("_NET_WM_STATE_SHADED");
    shown.maximised = has ("_NET_WM_STATE_MAXIMIZED_VERT") || has ("_NET_WM_STATE_MAXIMIZED_HORZ")
                   || has ("_NET_WM_STATE_FULLSCREEN");
    return shown;
}
