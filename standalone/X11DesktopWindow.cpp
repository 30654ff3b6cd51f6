// The framework's X11 declarations (its loaded Xlib functions and the display it uses)
// are visible only with this switch, set before its header is first read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "X11DesktopWindow.h"

namespace juce
{
namespace
{
/** The display and the native window of peer, when the peer has one on an X11 display. */
struct NativeWindow
{
    ::Display* display = nullptr;
    ::Window window = 0;

    explicit operator bool() const noexcept { return display != nullptr && window != 0; }
};

NativeWindow nativeWindowOf (ComponentPeer& peer)
{
    auto* system = XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr)
        return {};

    return { system->getDisplay(), (::Window) reinterpret_cast<pointer_sized_uint> (peer.getNativeHandle()) };
}

const Displays& displays()
{
    return Desktop::getInstance().getDisplays();
}

/** True when the window manager lists the atom named among its _NET_SUPPORTED. Call with
    the X lock held. */
bool windowManagerSupports (::Display* display, const char* name)
{
    const auto supported = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_SUPPORTED");
    const auto atom = XWindowSystemUtilities::Atoms::getIfExists (display, name);

    if (supported == None || atom == None)
        return false;

    const auto root = X11Symbols::getInstance()->xDefaultRootWindow (display);
    const XWindowSystemUtilities::GetXProperty list (display, root, supported, 0, 4096, false, XA_ATOM);
    if (! list.success || list.actualFormat != 32 || list.data == nullptr)
        return false;

    const auto* atoms = reinterpret_cast<const unsigned long*> (list.data);
    return std::find (atoms, atoms + list.numItems, (unsigned long) atom) != atoms + list.numItems;
}

/** The window's inside on the screen in physical pixels. Call with the X lock held. */
std::optional<Rectangle<int>> physicalInsideBounds (const NativeWindow& native)
{
    auto& x = *X11Symbols::getInstance();
    ::Window root = 0, child = 0;
    int localX = 0, localY = 0, rootX = 0, rootY = 0;
    unsigned int width = 0, height = 0, borderWidth = 0, depth = 0;

    if (! x.xGetGeometry (native.display, native.window, &root, &localX, &localY, &width, &height, &borderWidth, &depth)
        || ! x.xTranslateCoordinates (native.display, native.window, root, 0, 0, &rootX, &rootY, &child))
        return std::nullopt;

    return Rectangle<int> (rootX, rootY, (int) width, (int) height);
}

/** The window manager's frame window around the window: its outermost ancestor below the
    root (a window manager may wrap the window in more than one); 0 while the window is a
    direct child of the root, or when the server cannot say. Call with the X lock held. */
::Window frameWindowOf (const NativeWindow& native)
{
    auto& x = *X11Symbols::getInstance();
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

std::optional<Rectangle<int>> X11DesktopWindow::getWorkArea()
{
    auto* system = XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return std::nullopt;

    auto* display = system->getDisplay();
    XWindowSystemUtilities::ScopedXLock lock;
    const auto workArea = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WORKAREA");
    if (workArea == None)
        return std::nullopt;

    const auto root = X11Symbols::getInstance()->xDefaultRootWindow (display);

    // One rectangle (x, y, width, height) for each desktop.
    long desktop = 0;
    if (const auto current = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_CURRENT_DESKTOP"); current != None)
    {
        const XWindowSystemUtilities::GetXProperty property (display, root, current, 0, 1, false, XA_CARDINAL);
        if (property.success && property.actualFormat == 32 && property.numItems == 1)
            std::memcpy (&desktop, property.data, sizeof (desktop));
    }

    const XWindowSystemUtilities::GetXProperty property (display, root, workArea, 0, 4096, false, XA_CARDINAL);
    if (! property.success || property.actualFormat != 32 || property.numItems < 4)
        return std::nullopt;

    const auto desktops = (long) (property.numItems / 4);
    const auto index = (size_t) (desktop >= 0 && desktop < desktops ? desktop : 0);
    long values[4];
    std::memcpy (values, property.data + index * sizeof (values), sizeof (values));

    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;

    return displays().physicalToLogical (Rectangle<int> ((int) values[0], (int) values[1], (int) values[2], (int) values[3]));
}

void X11DesktopWindow::setTitle (ComponentPeer& peer, const String& title)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return;

    auto& x = *X11Symbols::getInstance();
    XWindowSystemUtilities::ScopedXLock lock;
    const auto name = XWindowSystemUtilities::Atoms::getCreating (native.display, "_NET_WM_NAME");
    const auto utf8 = XWindowSystemUtilities::Atoms::getCreating (native.display, "UTF8_STRING");
    const auto text = title.toRawUTF8();

    x.xChangeProperty (native.display, native.window, name, utf8, 8, PropModeReplace,
                       reinterpret_cast<const unsigned char*> (text), (int) std::strlen (text));
    x.xFlush (native.display);
}

String X11DesktopWindow::getTitle (ComponentPeer& peer)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return {};

    XWindowSystemUtilities::ScopedXLock lock;
    const auto name = XWindowSystemUtilities::Atoms::getCreating (native.display, "_NET_WM_NAME");
    const auto utf8 = XWindowSystemUtilities::Atoms::getCreating (native.display, "UTF8_STRING");
    const XWindowSystemUtilities::GetXProperty property (native.display, native.window, name, 0, 1024, false, utf8);

    if (! property.success || property.actualType != utf8 || property.actualFormat != 8 || property.data == nullptr)
        return {};

    return String::fromUTF8 (reinterpret_cast<const char*> (property.data), (int) property.numItems);
}

std::optional<BorderSize<int>> X11DesktopWindow::getFrameExtents (ComponentPeer& peer)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return std::nullopt;

    XWindowSystemUtilities::ScopedXLock lock;
    const auto extents = XWindowSystemUtilities::Atoms::getIfExists (native.display, "_NET_FRAME_EXTENTS");
    if (extents == None)
        return std::nullopt;

    const XWindowSystemUtilities::GetXProperty property (native.display, native.window, extents, 0, 4, false, XA_CARDINAL);
    if (! property.success || property.actualFormat != 32 || property.numItems != 4)
        return std::nullopt;

    // 32-bit items arrive as longs: left, right, top, bottom.
    long sizes[4];
    std::memcpy (sizes, property.data, sizeof (sizes));
    const auto scale = peer.getPlatformScaleFactor();

    return BorderSize<int> ((int) sizes[2], (int) sizes[0], (int) sizes[3], (int) sizes[1])
        .multipliedBy (1.0 / scale);
}

std::optional<BorderSize<int>> X11DesktopWindow::getFrameAround (ComponentPeer& peer)
{
    // What the window itself carries for a window manager that announces nothing was put
    // there by the window (announceFrame), for the framework's moves, not as the frame.
    if (windowManagerAnnouncesFrames (peer))
        if (const auto announced = getFrameExtents (peer))
            return announced;

    return getFrameWindowExtents (peer);
}

std::optional<BorderSize<int>> X11DesktopWindow::getFrameWindowExtents (ComponentPeer& peer)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return std::nullopt;

    auto& x = *X11Symbols::getInstance();
    XWindowSystemUtilities::ScopedXLock lock;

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

    const Rectangle<int> outer (frameX, frameY, (int) (width + 2 * borderWidth), (int) (height + 2 * borderWidth));
    const auto scale = peer.getPlatformScaleFactor();

    return BorderSize<int> (jmax (0, inside->getY() - outer.getY()), jmax (0, inside->getX() - outer.getX()),
                            jmax (0, outer.getBottom() - inside->getBottom()), jmax (0, outer.getRight() - inside->getRight()))
        .multipliedBy (1.0 / scale);
}

bool X11DesktopWindow::windowManagerAnnouncesFrames (ComponentPeer& peer)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return false;

    XWindowSystemUtilities::ScopedXLock lock;
    return windowManagerSupports (native.display, "_NET_FRAME_EXTENTS");
}

void X11DesktopWindow::announceFrame (ComponentPeer& peer, BorderSize<int> frame)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return;

    auto& x = *X11Symbols::getInstance();
    XWindowSystemUtilities::ScopedXLock lock;
    const auto extents = XWindowSystemUtilities::Atoms::getCreating (native.display, "_NET_FRAME_EXTENTS");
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

std::optional<Rectangle<int>> X11DesktopWindow::getInsideBounds (ComponentPeer& peer)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return std::nullopt;

    XWindowSystemUtilities::ScopedXLock lock;
    if (const auto inside = physicalInsideBounds (native))
        return displays().physicalToLogical (*inside);

    return std::nullopt;
}

bool X11DesktopWindow::isFramedByWindowManager (ComponentPeer& peer)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return false;

    XWindowSystemUtilities::ScopedXLock lock;
    return frameWindowOf (native) != 0;
}

void X11DesktopWindow::requestPlainMove (ComponentPeer& peer, Point<int> position)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return;

    auto& x = *X11Symbols::getInstance();
    XWindowSystemUtilities::ScopedXLock lock;
    const auto inside = physicalInsideBounds (native);
    if (! inside.has_value())
        return;

    const auto physical = displays().logicalToPhysical (position);
    x.xMoveResizeWindow (native.display, native.window, physical.x, physical.y,
                         (unsigned int) inside->getWidth(), (unsigned int) inside->getHeight());
    x.xFlush (native.display);
}

bool X11DesktopWindow::requestInsideBounds (ComponentPeer& peer, Rectangle<int> bounds)
{
    const auto native = nativeWindowOf (peer);
    if (! native)
        return false;

    auto& x = *X11Symbols::getInstance();
    XWindowSystemUtilities::ScopedXLock lock;

    if (! windowManagerSupports (native.display, "_NET_MOVERESIZE_WINDOW"))
        return false;

    const auto root = x.xDefaultRootWindow (native.display);
    const auto moveResize = XWindowSystemUtilities::Atoms::getIfExists (native.display, "_NET_MOVERESIZE_WINDOW");

    // Static gravity: the position is the inside's own; x, y, width and height given; asked
    // by an application.
    constexpr long staticGravity = 10, xGiven = 1L << 8, yGiven = 1L << 9, widthGiven = 1L << 10,
                   heightGiven = 1L << 11, fromApplication = 1L << 12;
    const auto physical = displays().logicalToPhysical (bounds);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.send_event = True;
    event.xclient.window = native.window;
    event.xclient.message_type = moveResize;
    event.xclient.format = 32;
    event.xclient.data.l[0] = staticGravity | xGiven | yGiven | widthGiven | heightGiven | fromApplication;
    event.xclient.data.l[1] = physical.getX();
    event.xclient.data.l[2] = physical.getY();
    event.xclient.data.l[3] = physical.getWidth();
    event.xclient.data.l[4] = physical.getHeight();

    x.xSendEvent (native.display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    x.xFlush (native.display);
    return true;
}
} // namespace juce
