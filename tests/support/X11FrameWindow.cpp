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
/** The window that the process processId made, as its _NET_WM_PID says, searched through the
    whole tree: a window manager puts a program's window inside frame windows of its own,
    one or more levels deep. Only a shown (mapped and viewable) one when onlyShown, else one
    the window manager manages. 0 for none. Call with the X lock held. */
::Window windowOfProcess (::Display* display, int processId, bool onlyShown)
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

        // Unless shown, one that the window manager manages (minimised too): it gave the
        // window a WM_STATE; the program's pop-ups are not its to manage.
        XWindowAttributes attributes {};
        if (! x.xGetWindowAttributes (display, window, &attributes))
            return false;
        if (onlyShown)
            return attributes.map_state == IsViewable;

        const auto wmState = XWindowSystemUtilities::Atoms::getIfExists (display, "WM_STATE");
        const XWindowSystemUtilities::GetXProperty state (display, window, wmState, 0, 2, false, wmState);
        return ! attributes.override_redirect && wmState != None && state.success && state.numItems >= 1;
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

::Window shownWindowOfProcess (::Display* display, int processId)
{
    return windowOfProcess (display, processId, true);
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

namespace
{
/** Sends the window manager (at the root window) a client message about window. Call with the
    X lock held. */
void sendAboutWindow (::Display* display, ::Window window, const char* type, std::initializer_list<long> data)
{
    using namespace juce;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XWindowSystemUtilities::Atoms::getCreating (display, type);
    event.xclient.format = 32;
    std::copy (data.begin(), data.end(), event.xclient.data.l);

    auto& x = *X11Symbols::getInstance();
    x.xSendEvent (display, x.xDefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    x.xFlush (display);
}

/** Asks to add or remove states: the action (0 removes, 1 adds), the states, and a source
    indication of a pager or user. Call with the X lock held. */
void sendStateChange (::Display* display, ::Window window, bool add, const char* state, const char* secondState)
{
    using namespace juce;
    const auto atom = [&] (const char* name) { return name != nullptr ? (long) XWindowSystemUtilities::Atoms::getCreating (display, name) : 0L; };
    sendAboutWindow (display, window, "_NET_WM_STATE", { add ? 1L : 0L, atom (state), atom (secondState), 2L });
}

/** What use returns for the display and the window that the process made, shown or not
    (called with the X lock held); false while there is none. */
template <typename Use>
bool withWindowOfProcess (int processId, Use&& use)
{
    using namespace juce;
    auto* display = testDisplay();
    if (display == nullptr)
        return false;

    XWindowSystemUtilities::ScopedXLock lock;
    const auto window = windowOfProcess (display, processId, false);
    if (window == 0)
        return false;

    return use (display, window);
}
} // namespace

bool changeWindowStateOfProcess (int processId, bool add, const char* state, const char* secondState)
{
    return withWindowOfProcess (processId, [&] (::Display* display, ::Window window)
    {
        sendStateChange (display, window, add, state, secondState);
        return true;
    });
}

void changeWindowState (juce::ComponentPeer& peer, bool add, const char* state, const char* secondState)
{
    using namespace juce;
    auto* system = XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr)
        return;

    XWindowSystemUtilities::ScopedXLock lock;
    sendStateChange (system->getDisplay(), (::Window) reinterpret_cast<pointer_sized_uint> (peer.getNativeHandle()),
                     add, state, secondState);
}

bool windowOfProcessHasState (int processId, const char* state)
{
    return withWindowOfProcess (processId, [&] (::Display* display, ::Window window)
    {
        using namespace juce;
        const auto netState = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WM_STATE");
        const auto wanted = XWindowSystemUtilities::Atoms::getIfExists (display, state);
        if (netState == None || wanted == None)
            return false;

        const XWindowSystemUtilities::GetXProperty property (display, window, netState, 0, 64, false, XA_ATOM);
        if (! property.success || property.actualFormat != 32 || property.data == nullptr)
            return false;

        const auto* atoms = reinterpret_cast<const unsigned long*> (property.data);
        return std::find (atoms, atoms + property.numItems, (unsigned long) wanted) != atoms + property.numItems;
    });
}

bool minimiseWindowOfProcess (int processId)
{
    return withWindowOfProcess (processId, [] (::Display* display, ::Window window)
    {
        sendAboutWindow (display, window, "WM_CHANGE_STATE", { (long) IconicState });
        return true;
    });
}
} // namespace test
