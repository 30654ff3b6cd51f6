// The framework's X11 declarations (its loaded Xlib functions and the display it uses) are
// visible only with this switch, set before its header is first read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "X11EmbeddedWindow.h"

#include "editor/X11ErrorTrap.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
using juce::X11Symbols;
using juce::XWindowSystemUtilities::Atoms;
using juce::XWindowSystemUtilities::GetXProperty;
using juce::XWindowSystemUtilities::ScopedXLock;

/** The framework's display and the peer's window on it; empty without X. */
struct PeerWindow
{
    ::Display* display = nullptr;
    ::Window window = 0;

    explicit operator bool() const noexcept { return display != nullptr && window != 0; }
};

PeerWindow windowOf (juce::ComponentPeer& peer)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return {};

    X11ErrorTrap::guardFrameworkQueries();
    return { system->getDisplay(), (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle()) };
}

/** The parent of window, or 0 when it has none (the root) or the server does not answer. */
::Window parentOf (::Display* display, ::Window window)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (X11Symbols::getInstance()->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;

    if (children != nullptr)
        X11Symbols::getInstance()->xFree (children);

    return parent == root ? 0 : parent;
}

bool hasProperty (::Display* display, ::Window window, const char* name)
{
    const auto atom = Atoms::getIfExists (display, name);
    if (atom == None)
        return false;

    GetXProperty property (display, window, atom, 0, 1, false, AnyPropertyType);
    return property.success && property.actualType != None;
}

/** The window the window manager manages around window (the nearest ancestor with WM_STATE),
    or the ancestor just below the root where no window manager runs; 0 for a top-level
    window itself. */
::Window topLevelAround (::Display* display, ::Window window)
{
    ::Window topLevel = 0;
    for (auto ancestor = parentOf (display, window); ancestor != 0; ancestor = parentOf (display, ancestor))
    {
        topLevel = ancestor;
        if (hasProperty (display, ancestor, "WM_STATE"))
            break;
    }

    return topLevel;
}

/** True when inner is outer or lies inside it. */
bool isWithin (::Display* display, ::Window inner, ::Window outer)
{
    for (auto window = inner; window != 0; window = parentOf (display, window))
        if (window == outer)
            return true;

    return false;
}

/** The window with the X input focus; 0 for none, or the pointer's window (PointerRoot). */
::Window focusWindow (::Display* display)
{
    ::Window focused = 0;
    int revertTo = 0;
    X11Symbols::getInstance()->xGetInputFocus (display, &focused, &revertTo);
    return focused == PointerRoot ? 0 : focused;
}

bool isViewable (::Display* display, ::Window window)
{
    ::XWindowAttributes attributes {};
    return X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

/** True when window lists the protocol named in its WM_PROTOCOLS. */
bool takesProtocol (::Display* display, ::Window window, const char* name)
{
    const auto protocols = Atoms::getIfExists (display, "WM_PROTOCOLS");
    const auto protocol = Atoms::getIfExists (display, name);
    if (protocols == None || protocol == None)
        return false;

    GetXProperty property (display, window, protocols, 0, 64, false, XA_ATOM);
    if (! property.success || property.actualFormat != 32 || property.data == nullptr)
        return false;

    const auto* atoms = reinterpret_cast<const unsigned long*> (property.data);
    return std::find (atoms, atoms + property.numItems, (unsigned long) protocol) != atoms + property.numItems;
}

constexpr long keyEventMask = KeyPressMask | KeyReleaseMask;

} // namespace

X11EmbeddedWindow::Embedding X11EmbeddedWindow::embeddingOf (juce::ComponentPeer& peer)
{
    const auto own = windowOf (peer);
    if (! own)
        return Embedding::ownWindow;

    ScopedXLock lock;
    const X11ErrorTrap trap (own.display, X11ErrorTrap::Ending::lastRequestAnswered);
    if (parentOf (own.display, own.window) == 0)
        return Embedding::ownWindow;

    // Inside a window that a window manager manages: a host's window.
    for (auto ancestor = parentOf (own.display, own.window); ancestor != 0; ancestor = parentOf (own.display, ancestor))
        if (hasProperty (own.display, ancestor, "WM_STATE"))
            return Embedding::embedded;

    // Otherwise, where no window manager runs, the parent is a host's window; where one
    // runs, it is a window manager's frame (the window is a top-level window being managed,
    // though WM_STATE may not be set yet) or a host's window the window manager has not
    // taken yet.
    if (hasProperty (own.display, own.window, "WM_STATE"))
        return Embedding::ownWindow;

    const auto manager = Atoms::getIfExists (own.display, "WM_S0");
    if (manager == None || X11Symbols::getInstance()->xGetSelectionOwner (own.display, manager) == None)
        return Embedding::embedded;

    return Embedding::notKnownYet;
}

bool X11EmbeddedWindow::hasFocus (juce::ComponentPeer& peer)
{
    const auto own = windowOf (peer);
    if (! own || ! isEmbedded (peer))
        return false;

    ScopedXLock lock;
    const X11ErrorTrap trap (own.display, X11ErrorTrap::Ending::lastRequestAnswered);
    const auto focused = focusWindow (own.display);
    return focused != 0 && isWithin (own.display, focused, own.window);
}

bool X11EmbeddedWindow::hostHasFocus (juce::ComponentPeer& peer)
{
    const auto own = windowOf (peer);
    if (! own || ! isEmbedded (peer))
        return false;

    ScopedXLock lock;
    const X11ErrorTrap trap (own.display, X11ErrorTrap::Ending::lastRequestAnswered);
    const auto focused = focusWindow (own.display);
    const auto topLevel = topLevelAround (own.display, own.window);
    return focused != 0 && topLevel != 0 && isWithin (own.display, focused, topLevel)
           && ! isWithin (own.display, focused, own.window);
}

void X11EmbeddedWindow::selectKeyEvents (juce::ComponentPeer& peer, bool shouldBeSelected)
{
    const auto own = windowOf (peer);
    if (! own || ! isEmbedded (peer))
        return;

    ScopedXLock lock;
    const X11ErrorTrap trap (own.display);
    ::XWindowAttributes attributes {};
    if (X11Symbols::getInstance()->xGetWindowAttributes (own.display, own.window, &attributes) == 0)
        return;

    const auto mask = shouldBeSelected ? (attributes.your_event_mask | keyEventMask) : (attributes.your_event_mask & ~keyEventMask);
    if (mask != attributes.your_event_mask)
    {
        X11Symbols::getInstance()->xSelectInput (own.display, own.window, mask);
    }
}

bool X11EmbeddedWindow::keyEventsSelected (juce::ComponentPeer& peer)
{
    const auto own = windowOf (peer);
    if (! own)
        return false;

    ScopedXLock lock;
    const X11ErrorTrap trap (own.display, X11ErrorTrap::Ending::lastRequestAnswered);
    ::XWindowAttributes attributes {};
    return X11Symbols::getInstance()->xGetWindowAttributes (own.display, own.window, &attributes) != 0
           && (attributes.your_event_mask & keyEventMask) == keyEventMask;
}

void X11EmbeddedWindow::giveFocusToHost (juce::ComponentPeer& peer)
{
    const auto own = windowOf (peer);
    if (! own || ! hasFocus (peer))
        return;

    ScopedXLock lock;
    const X11ErrorTrap trap (own.display);
    const auto topLevel = topLevelAround (own.display, own.window);
    // The host's window is the peer window's ancestor, and can be seen while the peer's
    // window can; the host may still close or destroy it before the server reads the
    // requests below, and the trap keeps that error from the host.
    if (topLevel == 0 || ! isViewable (own.display, own.window))
        return;

    // When the host closes its window, the focus goes nowhere that can vanish (the window
    // manager's frame around the host's window, where RevertToParent leaves it, goes soon
    // after): the framework asks about the focused window and its ancestors whenever its
    // window gains or loses the focus, which it does while the host closes its window.
    auto& x = *X11Symbols::getInstance();
    x.xSetInputFocus (own.display, topLevel, RevertToPointerRoot, CurrentTime);

    // A toolkit that takes the focus this way (GTK, Qt) moves it on to a window of its own
    // choice, such as GTK's focus window, which gets the keys wherever the pointer is.
    if (takesProtocol (own.display, topLevel, "WM_TAKE_FOCUS"))
    {
        ::XEvent event {};
        auto& message = event.xclient;
        message.type = ClientMessage;
        message.display = own.display;
        message.window = topLevel;
        message.message_type = Atoms::getIfExists (own.display, "WM_PROTOCOLS");
        message.format = 32;
        message.data.l[0] = (long) Atoms::getIfExists (own.display, "WM_TAKE_FOCUS");
        message.data.l[1] = CurrentTime;
        x.xSendEvent (own.display, topLevel, False, NoEventMask, &event);
    }
}

void X11EmbeddedWindow::handleQueuedEvents (juce::ComponentPeer& peer)
{
    const auto own = windowOf (peer);
    if (! own)
        return;

    int connection = -1;
    {
        // Counted after reading: the events that an answer brought along can still wait in
        // XCB's queue beneath Xlib's, where Xlib counts them only once it reads them.
        ScopedXLock lock;
        if (X11Symbols::getInstance()->xEventsQueued (own.display, QueuedAfterReading) <= 0)
            return;
        connection = X11Symbols::getInstance()->xConnectionNumber (own.display);
    }

    // The framework's own handler of its connection, as when the connection becomes
    // readable: it reads and handles every queued event.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
}
