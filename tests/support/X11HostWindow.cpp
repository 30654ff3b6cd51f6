// The framework's X11 declarations are visible only with this switch, set before its header
// is first read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/X11HostWindow.h"

namespace test
{
namespace
{
// X's event type of a key press; the framework's header takes the name KeyPress for its class.
constexpr int keyPressEventType = 2;

::Window windowOf (juce::ComponentPeer& peer)
{
    return (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
}

/** A key or button event of the given type for window; the two kinds share these fields. */
::XEvent inputEvent (::Display* display, int type, ::Window window)
{
    ::XEvent event {};
    auto& key = event.xkey;
    key.type = type;
    key.display = display;
    key.window = window;
    key.root = juce::X11Symbols::getInstance()->xDefaultRootWindow (display);
    key.time = CurrentTime;
    key.same_screen = True;
    return event;
}

void send (::Display* display, ::XEvent& event, long mask)
{
    juce::X11Symbols::getInstance()->xSendEvent (display, event.xany.window, False, mask, &event);
    juce::X11Symbols::getInstance()->xSync (display, False);
}
} // namespace

X11HostWindow::X11HostWindow (int width, int height)
{
    auto& x = *juce::X11Symbols::getInstance();
    auto* connection = x.xOpenDisplay (nullptr);
    jassert (connection != nullptr);
    display = connection;

    const auto root = x.xDefaultRootWindow (connection);
    x.xWarpPointer (connection, None, root, 0, 0, 0, 0, x.xDisplayWidth (connection, 0) - 1, x.xDisplayHeight (connection, 0) - 1);

    ::XSetWindowAttributes attributes {};
    window = x.xCreateWindow (connection, root, 20, 20, (unsigned int) width, (unsigned int) height, 0, CopyFromParent,
                              InputOutput, nullptr, 0, &attributes);
    // A place of its own: without one, a window manager such as twm lets the user place the
    // window and holds the X server until then.
    if (auto* hints = x.xAllocSizeHints())
    {
        hints->flags = USPosition | USSize;
        hints->x = 20;
        hints->y = 20;
        hints->width = width;
        hints->height = height;
        x.xSetWMNormalHints (connection, window, hints);
        x.xFree (hints);
    }
    x.xMapRaised (connection, window);
    x.xSync (connection, False);
}

X11HostWindow::~X11HostWindow()
{
    auto* connection = static_cast<::Display*> (display);
    juce::X11Symbols::getInstance()->xDestroyWindow (connection, window);
    juce::X11Symbols::getInstance()->xCloseDisplay (connection);
}

void* X11HostWindow::handle() const noexcept
{
    return reinterpret_cast<void*> ((juce::pointer_sized_uint) window);
}

bool X11HostWindow::isViewable (juce::ComponentPeer& peer) const
{
    ::XWindowAttributes attributes {};
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (static_cast<::Display*> (display), windowOf (peer), &attributes) != 0
           && attributes.map_state == IsViewable;
}

void X11HostWindow::takeFocus() const
{
    juce::X11Symbols::getInstance()->xSetInputFocus (static_cast<::Display*> (display), window, RevertToParent, CurrentTime);
    juce::X11Symbols::getInstance()->xSync (static_cast<::Display*> (display), False);
}

void X11HostWindow::giveFocusTo (juce::ComponentPeer& peer) const
{
    juce::X11Symbols::getInstance()->xSetInputFocus (static_cast<::Display*> (display), windowOf (peer), RevertToParent, CurrentTime);
    juce::X11Symbols::getInstance()->xSync (static_cast<::Display*> (display), False);
}

void X11HostWindow::click (juce::ComponentPeer& peer, juce::Point<int> position) const
{
    auto* connection = static_cast<::Display*> (display);
    for (const auto eventType : { ButtonPress, ButtonRelease })
    {
        auto event = inputEvent (connection, eventType, windowOf (peer));
        auto& button = event.xbutton;
        button.x = position.x;
        button.y = position.y;
        button.state = eventType == ButtonRelease ? Button1Mask : 0;
        button.button = Button1;
        send (connection, event, eventType == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
    }
}

void X11HostWindow::type (juce::ComponentPeer& peer, const juce::String& text) const
{
    auto* connection = static_cast<::Display*> (display);
    for (const auto character : text)
    {
        for (const auto eventType : { keyPressEventType, KeyRelease })
        {
            auto event = inputEvent (connection, eventType, windowOf (peer));
            event.xkey.keycode = juce::X11Symbols::getInstance()->xKeysymToKeycode (connection, (::KeySym) character);
            send (connection, event, eventType == keyPressEventType ? KeyPressMask : KeyReleaseMask);
        }
    }
}
} // namespace test
