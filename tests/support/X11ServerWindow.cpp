// The framework's X11 declarations are visible only with this switch, set before its header
// is first read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/X11ServerWindow.h"

#include <unistd.h>

namespace test
{
namespace
{
::Display* testDisplay()
{
    auto* system = juce::XWindowSystem::getInstance();
    // Null without a framework window system lets every caller here give up quietly.
    return system != nullptr ? system->getDisplay() : nullptr;
}

/** The shown window named title of a process other than this one, searched through the
    whole tree (a window manager puts a program's window inside frame windows of its own);
    0 for none. Call with the X lock held. */
::Window findShownWindow (::Display* display, const juce::String& title)
{
    using namespace juce;
    auto& x = *X11Symbols::getInstance();
    // getIfExists yields None for an atom the server has never had; no window can then carry the
    // name property, so the search ends at once, while a missing pid atom only skips the pid
    // check.
    const auto nameAtom = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WM_NAME");
    const auto utf8 = XWindowSystemUtilities::Atoms::getIfExists (display, "UTF8_STRING");
    const auto pidAtom = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WM_PID");
    if (nameAtom == None || utf8 == None)
        return 0;

    const auto matches = [&] (::Window window)
    {
        // At most 1024 of X's 32-bit units are read; the length comes from numItems, since the
        // data need not end in a terminator.
        const XWindowSystemUtilities::GetXProperty name (display, window, nameAtom, 0, 1024, false, utf8);
        if (! name.success || name.actualFormat != 8 || name.data == nullptr
            || String::fromUTF8 (reinterpret_cast<const char*> (name.data), (int) name.numItems) != title)
            return false;

        // A window whose _NET_WM_PID is this process is skipped, so the test's own window of the
        // same title never matches; a window without the property still counts.
        if (pidAtom != None)
        {
            const XWindowSystemUtilities::GetXProperty pid (display, window, pidAtom, 0, 1, false, XA_CARDINAL);
            if (pid.success && pid.actualFormat == 32 && pid.numItems == 1
                && (pid_t) *reinterpret_cast<const unsigned long*> (pid.data) == getpid())
                return false;
        }

        XWindowAttributes attributes {};
        return x.xGetWindowAttributes (display, window, &attributes) && attributes.map_state == IsViewable;
    };

    // A depth-first search on an explicit stack; X lists children bottom to top, so the topmost
    // child is popped first.
    std::vector<::Window> pending { x.xDefaultRootWindow (display) };
    while (! pending.empty())
    {
        const auto window = pending.back();
        pending.pop_back();
        if (matches (window))
            return window;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;
        // A failed query or a childless window adds nothing; xFree releases the array Xlib
        // allocated.
        if (x.xQueryTree (display, window, &root, &parent, &children, &numChildren) && children != nullptr)
        {
            pending.insert (pending.end(), children, children + numChildren);
            x.xFree (children);
        }
    }

    return 0;
}
} // namespace

namespace
{
void setWorkArea (const std::vector<long>& values)
{
    using namespace juce;
    auto* display = testDisplay();
    if (display == nullptr)
        return;

    XWindowSystemUtilities::ScopedXLock lock;
    auto& x = *X11Symbols::getInstance();
    const auto root = x.xDefaultRootWindow (display);
    const auto workArea = XWindowSystemUtilities::Atoms::getCreating (display, "_NET_WORKAREA");

    // An empty vector removes the property; otherwise the longs go out as format 32, which Xlib
    // expects as longs, and the sync makes the change land before returning.
    if (values.empty())
        x.xDeleteProperty (display, root, workArea);
    else
        x.xChangeProperty (display, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                           reinterpret_cast<const unsigned char*> (values.data()), (int) values.size());
    x.xSync (display, False);
}
} // namespace

ScopedWorkArea::ScopedWorkArea (juce::Rectangle<int> physicalArea)
{
    using namespace juce;
    if (auto* display = testDisplay())
    {
        XWindowSystemUtilities::ScopedXLock lock;
        const auto root = X11Symbols::getInstance()->xDefaultRootWindow (display);
        const auto workArea = XWindowSystemUtilities::Atoms::getCreating (display, "_NET_WORKAREA");
        // An absent property leaves previous empty, so the destructor deletes the work area
        // instead of restoring one.
        const XWindowSystemUtilities::GetXProperty property (display, root, workArea, 0, 4096, false, XA_CARDINAL);
        if (property.success && property.actualFormat == 32 && property.data != nullptr)
            previous.assign (reinterpret_cast<const long*> (property.data), reinterpret_cast<const long*> (property.data) + property.numItems);
    }

    // One rectangle serves every desktop.
    setWorkArea ({ physicalArea.getX(), physicalArea.getY(), physicalArea.getWidth(), physicalArea.getHeight() });
}

ScopedWorkArea::~ScopedWorkArea()
{
    setWorkArea (previous);
}

std::optional<juce::Rectangle<int>> shownWindowOfAnotherProcess (const juce::String& title)
{
    using namespace juce;
    auto* display = testDisplay();
    if (display == nullptr)
        return std::nullopt;

    XWindowSystemUtilities::ScopedXLock lock;
    auto& x = *X11Symbols::getInstance();
    const auto window = findShownWindow (display, title);
    if (window == 0)
        return std::nullopt;

    ::Window root = 0, child = 0;
    int localX = 0, localY = 0, screenX = 0, screenY = 0;
    unsigned int width = 0, height = 0, borderWidth = 0, depth = 0;
    // localX and localY are relative to the parent, a window manager's frame, so the screen
    // position comes from translating the window's origin to the root; that origin lies inside the
    // border.
    if (! x.xGetGeometry (display, window, &root, &localX, &localY, &width, &height, &borderWidth, &depth)
        || ! x.xTranslateCoordinates (display, window, root, 0, 0, &screenX, &screenY, &child))
        return std::nullopt;

    // On a single display at scale 2, for example, (1000, 400, 800, 600) becomes (500, 200, 400,
    // 300).
    return Desktop::getInstance().getDisplays().physicalToLogical (Rectangle<int> (screenX, screenY, (int) width, (int) height));
}

bool askWindowOfAnotherProcessToClose (const juce::String& title)
{
    using namespace juce;
    auto* display = testDisplay();
    if (display == nullptr)
        return false;

    XWindowSystemUtilities::ScopedXLock lock;
    auto& x = *X11Symbols::getInstance();
    const auto window = findShownWindow (display, title);
    if (window == 0)
        return false;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // A WM_PROTOCOLS message with WM_DELETE_WINDOW as its first datum is how ICCCM asks a window
    // to close; with NoEventMask it goes to the client that created the window.
    event.xclient.message_type = XWindowSystemUtilities::Atoms::getCreating (display, "WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XWindowSystemUtilities::Atoms::getCreating (display, "WM_DELETE_WINDOW");
    event.xclient.data.l[1] = CurrentTime;

    x.xSendEvent (display, window, False, NoEventMask, &event);
    // Flush, not sync: the call returns once the request is sent, not once the other program has
    // acted on it.
    x.xFlush (display);
    return true;
}
} // namespace test
