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

bool showsWindowOfProcess (int processId)
{
    using namespace juce;

    auto* system = XWindowSystem::getInstance();
    if (system == nullptr || system->getDisplay() == nullptr)
        return false;

    XWindowSystemUtilities::ScopedXLock lock;
    auto* display = system->getDisplay();
    auto& x = *X11Symbols::getInstance();
    const auto pidAtom = x.xInternAtom (display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return false;

    const auto isShownWindowOfProcess = [&] (::Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        auto matches = x.xGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                             &count, &remaining, &data) == Success
                    && type == XA_CARDINAL && format == 32 && count == 1 && data != nullptr
                    && (int) *reinterpret_cast<unsigned long*> (data) == processId;
        if (data != nullptr)
            x.xFree (data);

        XWindowAttributes attributes {};
        return matches && x.xGetWindowAttributes (display, window, &attributes) && attributes.map_state == IsViewable;
    };

    // A window manager's frame puts the program's window one level deeper than the root's
    // children.
    const auto childrenOf = [&] (::Window window)
    {
        std::vector<::Window> result;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;
        if (x.xQueryTree (display, window, &root, &parent, &children, &numChildren) && children != nullptr)
        {
            result.assign (children, children + numChildren);
            x.xFree (children);
        }
        return result;
    };

    for (const auto topLevel : childrenOf (x.xRootWindow (display, x.xDefaultScreen (display))))
    {
        if (isShownWindowOfProcess (topLevel))
            return true;
        for (const auto child : childrenOf (topLevel))
            if (isShownWindowOfProcess (child))
                return true;
    }
    return false;
}
} // namespace test
