// The framework's X11 declarations are visible only with this switch, set before its header
// is first read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/X11FrameWindow.h"

namespace test
{
namespace
{
/** The display, the peer's native window and the window manager's frame window around it
    (the window's outermost ancestor below the root), or a frame of 0 without one. */
struct FramedWindow
{
    ::Display* display = nullptr;
    ::Window window = 0;
    ::Window frame = 0;
};

FramedWindow framedWindowOf (juce::ComponentPeer& peer)
{
    using namespace juce;

    auto* system = XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr)
        return {};

    FramedWindow result { system->getDisplay(), (::Window) reinterpret_cast<pointer_sized_uint> (peer.getNativeHandle()) };
    auto& x = *X11Symbols::getInstance();

    for (auto current = result.window;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;
        if (! x.xQueryTree (result.display, current, &root, &parent, &children, &numChildren))
            return {};
        if (children != nullptr)
            x.xFree (children);
        if (parent == 0 || parent == root)
            break;
        result.frame = current = parent;
    }

    return result;
}
} // namespace

std::optional<juce::Rectangle<int>> frameWindowBounds (juce::ComponentPeer& peer)
{
    using namespace juce;

    XWindowSystemUtilities::ScopedXLock lock;
    const auto framed = framedWindowOf (peer);
    if (framed.frame == 0)
        return std::nullopt;

    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, borderWidth = 0, depth = 0;
    if (! X11Symbols::getInstance()->xGetGeometry (framed.display, framed.frame, &root, &x, &y, &width, &height, &borderWidth, &depth))
        return std::nullopt;

    return Desktop::getInstance().getDisplays().physicalToLogical (
        Rectangle<int> (x, y, (int) (width + 2 * borderWidth), (int) (height + 2 * borderWidth)));
}

void releaseInputFocus()
{
    using namespace juce;

    auto* system = XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr)
        return;

    XWindowSystemUtilities::ScopedXLock lock;
    auto& symbols = *X11Symbols::getInstance();
    symbols.xSetInputFocus (system->getDisplay(), PointerRoot, RevertToPointerRoot, CurrentTime);
    symbols.xSync (system->getDisplay(), False);
}

namespace
{
/** The shown (mapped and viewable) window that the process processId made, as its
    _NET_WM_PID says, searched through the whole tree: a window manager puts a program's
    window inside frame windows of its own, one or more levels deep. 0 for none. Call with
    the X lock held. */
::Window shownWindowOfProcess (::Display* display, int processId)
{
    using namespace juce;
    auto& x = *X11Symbols::getInstance();
    const auto pidAtom = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WM_PID");
    if (pidAtom == None)
        return 0;

    const auto isShownWindowOfProcess = [&] (::Window window)
    {
        const XWindowSystemUtilities::GetXProperty pid (display, window, pidAtom, 0, 1, false, XA_CARDINAL);
        if (! pid.success || pid.actualFormat != 32 || pid.numItems != 1 || pid.data == nullptr
            || (int) *reinterpret_cast<const unsigned long*> (pid.data) != processId)
            return false;

        XWindowAttributes attributes {};
        return x.xGetWindowAttributes (display, window, &attributes) && attributes.map_state == IsViewable;
    };

    std::vector<::Window> pending { x.xDefaultRootWindow (display) };
    while (! pending.empty())
    {
        const auto window = pending.back();
        pending.pop_back();
        if (isShownWindowOfProcess (window))
            return window;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;
        if (x.xQueryTree (display, window, &root, &parent, &children, &numChildren) && children != nullptr)
        {
            pending.insert (pending.end(), children, children + numChildren);
            x.xFree (children);
        }
    }

    return 0;
}

::Display* testDisplay()
{
    auto* system = juce::XWindowSystem::getInstance();
    return system != nullptr ? system->getDisplay() : nullptr;
}
} // namespace

bool showsWindowOfProcess (int processId)
{
    return shownWindowBoundsOfProcess (processId).has_value();
}

std::optional<juce::Rectangle<int>> shownWindowBoundsOfProcess (int processId)
{
    using namespace juce;
    auto* display = testDisplay();
    if (display == nullptr)
        return std::nullopt;

    XWindowSystemUtilities::ScopedXLock lock;
    auto& x = *X11Symbols::getInstance();
    const auto window = shownWindowOfProcess (display, processId);
    if (window == 0)
        return std::nullopt;

    ::Window root = 0, child = 0;
    int localX = 0, localY = 0, screenX = 0, screenY = 0;
    unsigned int width = 0, height = 0, borderWidth = 0, depth = 0;
    if (! x.xGetGeometry (display, window, &root, &localX, &localY, &width, &height, &borderWidth, &depth)
        || ! x.xTranslateCoordinates (display, window, root, 0, 0, &screenX, &screenY, &child))
        return std::nullopt;

    return Desktop::getInstance().getDisplays().physicalToLogical (Rectangle<int> (screenX, screenY, (int) width, (int) height));
}

bool askWindowOfProcessToClose (int processId)
{
    using namespace juce;
    auto* display = testDisplay();
    if (display == nullptr)
        return false;

    XWindowSystemUtilities::ScopedXLock lock;
    auto& x = *X11Symbols::getInstance();
    const auto window = shownWindowOfProcess (display, processId);
    if (window == 0)
        return false;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XWindowSystemUtilities::Atoms::getCreating (display, "WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XWindowSystemUtilities::Atoms::getCreating (display, "WM_DELETE_WINDOW");
    event.xclient.data.l[1] = CurrentTime;

    x.xSendEvent (display, window, False, NoEventMask, &event);
    x.xFlush (display);
    return true;
}
} // namespace test
