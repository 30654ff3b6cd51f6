// The framework's X11 declarations (its loaded Xlib functions) are visible only with this
// switch, set before its header is first read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "X11ErrorTrap.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using juce::X11Symbols;

/** Where the trap's handler passes the errors that are not its traps': the handler it
    replaced when it was last put in place. Kept once the traps end, as a handler set
    meanwhile by someone else may still hand errors on to the trap's. */
XErrorHandler previousHandler = nullptr;

/** A framework function that asks the server about a window, run inside a trap of its own.
    The function waits for the server's answer, so that its error, if any, has arrived by
    the time it returns. */
template <auto function>
struct GuardedQuery;

template <typename Result, typename... Arguments, Result (*X11Symbols::*function) (::Display*, Arguments...)>
struct GuardedQuery<function>
{
    static inline Result (*unguarded) (::Display*, Arguments...) = nullptr;

    static Result call (::Display* display, Arguments... arguments)
    {
        X11ErrorTrap trap (display, X11ErrorTrap::Ending::lastRequestAnswered);
        return unguarded (display, arguments...);
    }

    static void guard (X11Symbols& symbols)
    {
        if (symbols.*function == &call)
            return;

        unguarded = symbols.*function;
        symbols.*function = &call;
    }
};
} // namespace

X11ErrorTrap* X11ErrorTrap::innermost = nullptr;

X11ErrorTrap::X11ErrorTrap (_XDisplay* connection, Ending howItEnds)
    : display (connection),
      ending (howItEnds),
      firstRequest (connection != nullptr ? NextRequest (connection) : 0),
      outer (innermost)
{
    innermost = this;
    if (outer == nullptr)
        useTrapHandler (true);
}

X11ErrorTrap::~X11ErrorTrap()
{
    if (display != nullptr && ending == Ending::waitForTheServer)
        X11Symbols::getInstance()->xSync (display, False);

    innermost = outer;
    if (outer == nullptr)
        useTrapHandler (false);
}

bool X11ErrorTrap::caughtError()
{
    if (display != nullptr)
        X11Symbols::getInstance()->xSync (display, False);
    return caught;
}

void X11ErrorTrap::useTrapHandler (bool shouldUse)
{
    static const XErrorHandler trapHandler = [] (::Display* connection, ::XErrorEvent* error) -> int
    {
        for (auto* trap = innermost; trap != nullptr; trap = trap->outer)
        {
            if (trap->display == connection && error->serial >= trap->firstRequest)
            {
                trap->caught = true;
                return 0;
            }
        }

        return previousHandler != nullptr ? previousHandler (connection, error) : 0;
    };

    auto& x = *X11Symbols::getInstance();
    if (shouldUse)
    {
        // The trap's handler may be in place already: put back by a handler that was set
        // while an earlier trap lived, and that handed errors on to it.
        if (const auto replaced = x.xSetErrorHandler (trapHandler); replaced != trapHandler)
            previousHandler = replaced;
        return;
    }

    // A handler set meanwhile by someone else stays, and may hand errors on to the trap's,
    // or put it back later: the trap's handler still passes them where they went before.
    const auto current = x.xSetErrorHandler (previousHandler);
    if (current != trapHandler)
        x.xSetErrorHandler (current);
}

void X11ErrorTrap::guardFrameworkQueries()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;

    auto& symbols = *X11Symbols::getInstance();
    GuardedQuery<&X11Symbols::xQueryTree>::guard (symbols);
    GuardedQuery<&X11Symbols::xGetWindowAttributes>::guard (symbols);
    GuardedQuery<&X11Symbols::xGetGeometry>::guard (symbols);
    GuardedQuery<&X11Symbols::xTranslateCoordinates>::guard (symbols);
    GuardedQuery<&X11Symbols::xGetWindowProperty>::guard (symbols);
}
