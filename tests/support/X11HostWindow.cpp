// The framework's X11 declarations are visible only with this switch, set before its header
// is first read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/X11HostWindow.h"

#include "support/MessagePump.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <dlfcn.h>

namespace test
{
namespace
{
// X's event type of a key press; the framework's header takes the name KeyPress for its class.
constexpr int keyPressEventType = 2;

::Window windowOf (juce::ComponentPeer& peer)
{
    // The peer's native handle holds the X window id in a pointer; going through a pointer-sized
    // integer turns it back into a ::Window without losing bits.
    return (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
}

/** A key or button event of the given type for window; the two kinds share these fields. */
::XEvent inputEvent (::Display* display, int type, ::Window window)
{
    ::XEvent event {};
    // X's key and button events put type, display, window, root, time and same_screen in the same
    // places, so filling them through xkey also serves the button events that click sends.
    auto& key = event.xkey;
    key.type = type;
    key.display = display;
    key.window = window;
    key.root = juce::X11Symbols::getInstance()->xDefaultRootWindow (display);
    key.time = CurrentTime;
    key.same_screen = True;
    return event;
}

/** The key symbol a name in X's own spelling stands for; 0 for a name not known here. */
::KeySym keySymbolNamed (const juce::String& name)
{
    // A single letter or digit is its own key symbol in lower case: "A" gives the symbol of 'a',
    // so the keycode found is the plain key's, with no Shift implied.
    if (name.length() == 1 && juce::CharacterFunctions::isLetterOrDigit (name[0]))
        return (::KeySym) juce::CharacterFunctions::toLowerCase (name[0]);

    // A name that is neither in this table nor a single letter or digit yields 0, which pressKeys
    // takes as a key it cannot press.
    static const std::pair<const char*, ::KeySym> named[] = {
        { "space", 0x20 }, { "Return", 0xff0d }, { "Escape", 0xff1b }, { "Control_L", 0xffe3 },
    };
    for (const auto& [keyName, symbol] : named)
        if (name == keyName)
            return symbol;
    return 0;
}

/** XTestFakeKeyEvent, from the XTEST extension's library, loaded once; null when missing. */
using FakeKeyEvent = int (*) (::Display*, unsigned int keycode, int isPress, unsigned long delay);
FakeKeyEvent fakeKeyEvent()
{
    // The library is looked up on the first call only; a missing library or symbol leaves null for
    // every later call, and the library is never closed, so the pointer stays valid for the
    // process.
    static const auto function = []
    {
        auto* library = dlopen ("libXtst.so.6", RTLD_LAZY | RTLD_LOCAL);
        return library != nullptr ? reinterpret_cast<FakeKeyEvent> (dlsym (library, "XTestFakeKeyEvent")) : nullptr;
    }();
    return function;
}

// Propagation is off, so only a client that selected mask on that very window gets the event; with
// NoEventMask, X hands it to the client that created the window, here the framework. The sync
// makes each call return once the server has handled the request.
void send (::Display* display, ::XEvent& event, long mask)
{
    juce::X11Symbols::getInstance()->xSendEvent (display, event.xany.window, False, mask, &event);
    juce::X11Symbols::getInstance()->xSync (display, False);
}
} // namespace

X11HostWindow::X11HostWindow (int width, int height)
{
    auto& x = *juce::X11Symbols::getInstance();
    // A null name opens the display named by DISPLAY, the same server the framework uses, on a
    // connection separate from the framework's.
    auto* connection = x.xOpenDisplay (nullptr);
    jassert (connection != nullptr);
    display = connection;

    const auto root = x.xDefaultRootWindow (connection);
    // The pointer goes to the last pixel of screen 0, e.g. (1919, 1079) on a 1920x1080 screen,
    // outside a window placed at (20, 20) unless that window reaches the corner.
    x.xWarpPointer (connection, None, root, 0, 0, 0, 0, x.xDisplayWidth (connection, 0) - 1, x.xDisplayHeight (connection, 0) - 1);

    ::XSetWindowAttributes attributes {};
    window = x.xCreateWindow (connection, root, 20, 20, (unsigned int) width, (unsigned int) height, 0, CopyFromParent,
                              InputOutput, nullptr, 0, &attributes);
    // A place of its own: without one, a window manager such as twm lets the user place the
    // window and holds the X server until then.
    if (auto* hints = x.xAllocSizeHints())
    {
        // Marking position and size as the user's own makes a window manager take them as they
        // are, without placing the window interactively.
        hints->flags = USPosition | USSize;
        hints->x = 20;
        hints->y = 20;
        hints->width = width;
        hints->height = height;
        x.xSetWMNormalHints (connection, window, hints);
        x.xFree (hints);
    }
    // The keys that reach the host's window itself, as a host's window takes them.
    x.xSelectInput (connection, window, KeyPressMask | KeyReleaseMask);
    // The sync makes the map request reach the server before the constructor returns.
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
    // A window that is gone makes the call return 0; IsViewable also needs every ancestor mapped,
    // so after close() the peer's window reads as not viewable.
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (static_cast<::Display*> (display), windowOf (peer), &attributes) != 0
           && attributes.map_state == IsViewable;
}

void X11HostWindow::takeFocus() const
{
    // RevertToParent hands the focus to the nearest viewable ancestor if this window becomes
    // unviewable.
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
        // X reports the buttons held just before the event, so the release carries Button1Mask and
        // the press carries none.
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
            // The character's code serves directly as the key symbol, which holds for Latin
            // letters and digits; state stays 0, so no modifier comes with it.
            event.xkey.keycode = juce::X11Symbols::getInstance()->xKeysymToKeycode (connection, (::KeySym) character);
            send (connection, event, eventType == keyPressEventType ? KeyPressMask : KeyReleaseMask);
        }
    }
}

void X11HostWindow::sendFocusIn (juce::ComponentPeer& peer) const
{
    auto* connection = static_cast<::Display*> (display);
    auto& x = *juce::X11Symbols::getInstance();
    ::XEvent event {};
    auto& message = event.xclient;
    message.type = ClientMessage;
    message.display = connection;
    message.window = windowOf (peer);
    // The atom is created if the server does not yet have it; data.l carries the time, the XEmbed
    // message and its detail, in the order XEmbed defines.
    message.message_type = x.xInternAtom (connection, "_XEMBED", False);
    message.format = 32;
    message.data.l[0] = CurrentTime;
    message.data.l[1] = 4; // XEMBED_FOCUS_IN
    message.data.l[2] = 0; // XEMBED_FOCUS_CURRENT
    send (connection, event, NoEventMask);
}

void X11HostWindow::sendFocusOut (juce::ComponentPeer& peer) const
{
    auto* connection = static_cast<::Display*> (display);
    ::XEvent event {};
    auto& message = event.xclient;
    message.type = ClientMessage;
    message.display = connection;
    message.window = windowOf (peer);
    message.message_type = juce::X11Symbols::getInstance()->xInternAtom (connection, "_XEMBED", False);
    message.format = 32;
    message.data.l[0] = CurrentTime;
    // The detail field stays 0 from the zeroed event.
    message.data.l[1] = 5; // XEMBED_FOCUS_OUT
    send (connection, event, NoEventMask);
}

void X11HostWindow::close() const
{
    auto* connection = static_cast<::Display*> (display);
    auto& x = *juce::X11Symbols::getInstance();
    // The window is only unmapped, not destroyed, so the peer's window stays its child until the
    // destructor destroys the host's window.
    x.xUnmapWindow (connection, window);
    x.xSync (connection, False);
}

unsigned long X11HostWindow::vanishedWindow() const
{
    return vanishedWindowOn (display);
}

unsigned long X11HostWindow::vanishedWindowOn (void* display)
{
    auto* connection = static_cast<::Display*> (display);
    auto& x = *juce::X11Symbols::getInstance();
    ::XSetWindowAttributes attributes {};
    // A 1x1 window is created only to take an id from this connection's range; once it is
    // destroyed and the sync returns, requests that name the id fail on the server.
    const auto gone = x.xCreateWindow (connection, x.xDefaultRootWindow (connection), 0, 0, 1, 1, 0, CopyFromParent,
                                       InputOutput, nullptr, 0, &attributes);
    x.xDestroyWindow (connection, gone);
    x.xSync (connection, False);
    return gone;
}

bool X11HostWindow::waitUntilTheFrameworkCaughtUp (int timeoutMilliseconds)
{
    auto* framework = juce::XWindowSystem::getInstance()->getDisplay();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        // Everything the server has sent the framework's connection so far is in Xlib's
        // queue once the server has answered it; the framework's event loop, which waits
        // for the connection to become readable, is handed the queue directly.
        int queued = 0, connection = -1;
        {
            // The lock guards the framework's connection, which its own code also uses; xSync
            // makes the server answer, so the events that earlier requests caused sit in Xlib's
            // queue, and QueuedAlready counts them without reading more.
            juce::XWindowSystemUtilities::ScopedXLock lock;
            juce::X11Symbols::getInstance()->xSync (framework, False);
            queued = juce::X11Symbols::getInstance()->xEventsQueued (framework, QueuedAlready);
            connection = juce::X11Symbols::getInstance()->xConnectionNumber (framework);
        }
        // The events already sit in Xlib's queue, so the socket may not turn readable and the
        // event loop would not wake; calling its callback for the connection's fd handles them
        // now.
        if (queued > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);

        auto handledMessages = false;
        // Passing true makes the call return false at once when no message is pending, so this
        // loop drains only the messages posted so far.
        while (juce::dispatchNextMessageOnSystemQueue (true))
            handledMessages = true;

        // A pass that handled something goes round again, since that handling can make the
        // framework send requests that cause new events; only a pass with no events and no
        // messages counts as caught up.
        if (queued == 0 && ! handledMessages)
            return true;
    }
    return false;
}

bool X11HostWindow::hasGivenFocusTo (juce::ComponentPeer& peer) const
{
    return focusedWindow() == windowOf (peer);
}

bool X11HostWindow::hasFocus() const
{
    return focusedWindow() == window;
}

juce::String X11HostWindow::describeFocus (juce::ComponentPeer& peer) const
{
    const auto focused = focusedWindow();
    if (focused == windowOf (peer))
        return "the editor's window";
    if (focused == window)
        return "the host's window";
    // None and PointerRoot are the two values the server returns instead of a window id.
    if (focused == None)
        return "no window";
    if (focused == PointerRoot)
        return "the window under the pointer";
    return "window 0x" + juce::String::toHexString ((juce::int64) focused);
}

unsigned long X11HostWindow::focusedWindow() const
{
    ::Window focused = 0;
    int revertTo = 0;
    // Only the focused window matters here; revertTo is read and dropped.
    juce::X11Symbols::getInstance()->xGetInputFocus (static_cast<::Display*> (display), &focused, &revertTo);
    return focused;
}

void X11HostWindow::movePointerTo (juce::ComponentPeer& peer, juce::Point<int> position) const
{
    auto* connection = static_cast<::Display*> (display);
    // With no source window, the pointer moves to a position relative to the peer's window,
    // wherever it stood before.
    juce::X11Symbols::getInstance()->xWarpPointer (connection, None, windowOf (peer), 0, 0, 0, 0, position.x, position.y);
    juce::X11Symbols::getInstance()->xSync (connection, False);
}

bool X11HostWindow::pressKeys (const juce::StringArray& keys, bool withControl) const
{
    auto* connection = static_cast<::Display*> (display);
    auto& x = *juce::X11Symbols::getInstance();
    // Without XTEST's function, the call returns false before any key moves.
    auto* fake = fakeKeyEvent();
    if (fake == nullptr)
        return false;

    const auto keycodeOf = [&] (const juce::String& name) { return (unsigned int) x.xKeysymToKeycode (connection, keySymbolNamed (name)); };
    // Every key is checked before any is pressed, so one bad name presses nothing; keycode 0 means
    // no key in the current keymap gives that symbol.
    for (const auto& key : keys)
        if (keySymbolNamed (key) == 0 || keycodeOf (key) == 0)
            return false;

    const auto control = keycodeOf ("Control_L");
    if (withControl)
        fake (connection, control, True, CurrentTime);

    // Each key goes down and up in turn, inside the Control hold: {"a"} with Control sends Control
    // down, a down, a up, Control up.
    for (const auto& key : keys)
    {
        fake (connection, keycodeOf (key), True, CurrentTime);
        fake (connection, keycodeOf (key), False, CurrentTime);
    }

    if (withControl)
        fake (connection, control, False, CurrentTime);

    // The sync returns once the server has processed every fake key event sent above.
    x.xSync (connection, False);
    return true;
}

int X11HostWindow::keyPressesReceived()
{
    auto* connection = static_cast<::Display*> (display);
    auto& x = *juce::X11Symbols::getInstance();
    // The sync brings in the events that earlier requests caused; xPending then reads what has
    // arrived, and the loop drains all of it.
    x.xSync (connection, False);
    while (x.xPending (connection) > 0)
    {
        ::XEvent event {};
        x.xNextEvent (connection, &event);
        // Only presses on the host's window count; releases and other events are dropped, and the
        // count adds up across calls.
        if (event.type == keyPressEventType && event.xkey.window == window)
            ++keyPresses;
    }
    return keyPresses;
}
} // namespace test
