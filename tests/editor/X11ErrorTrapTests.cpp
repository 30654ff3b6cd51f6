// The framework's X11 declarations are visible only with this switch, set before its header
// is first read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <gtest/gtest.h>

#include "editor/X11ErrorTrap.h"
#include "support/HostXErrorHandler.h"
#include "support/X11HostWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using juce::X11Symbols;

/** The framework's connection to the X server; null without one. */
::Display* frameworkDisplay()
{
    auto* system = juce::XWindowSystem::getInstance();
    return system != nullptr ? system->getDisplay() : nullptr;
}

/** A window made and destroyed on the connection: its number names no window any more. */
::Window vanishedWindow (::Display* display)
{
    return test::X11HostWindow::vanishedWindowOn (display);
}

/** The X error handler of another library, which it sets over the one it finds. */
int otherLibrarysHandler (::Display*, ::XErrorEvent*)
{
    return 0;
}

// A trap takes the errors of the requests made on its connection while it lives, and leaves
// every other error to the process's handler (the host's); the framework's own queries run
// in traps once guarded.
TEST (X11ErrorTrap, TakesTheErrorsOfItsOwnRequestsAndLeavesTheRestToTheHost)
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto& x = *X11Symbols::getInstance();
    const auto gone = vanishedWindow (display);
    test::HostXErrorHandler host;

    {
        X11ErrorTrap trap (display);
        x.xMapWindow (display, gone);
        EXPECT_TRUE (trap.caughtError());
    }
    EXPECT_EQ (host.errors(), 0) << "an error inside the trap reached the host: " << host.firstError();

    {
        X11ErrorTrap outer (display);
        {
            X11ErrorTrap inner (display);
            x.xMapWindow (display, gone);
        }
        EXPECT_FALSE (outer.caughtError()) << "the inner trap took the error";
    }

    // A request made before the trap, still unanswered when the trap begins.
    x.xMapWindow (display, gone);
    {
        X11ErrorTrap trap (display);
        EXPECT_FALSE (trap.caughtError());
    }
    auto errorsLeftToTheHost = 1;
    EXPECT_EQ (host.errors(), errorsLeftToTheHost) << "the error of a request made before the trap";

    // Another connection's request while the trap lives.
    if (auto* other = x.xOpenDisplay (nullptr))
    {
        {
            X11ErrorTrap trap (display);
            x.xMapWindow (other, vanishedWindow (other));
            x.xSync (other, False);
        }
        x.xCloseDisplay (other);
        EXPECT_EQ (host.errors(), ++errorsLeftToTheHost) << "the error of another connection's request";
    }

    // The framework's own query about a window that is gone.
    X11ErrorTrap::guardFrameworkQueries();
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    EXPECT_EQ (x.xQueryTree (display, gone, &root, &parent, &children, &count), 0);
    EXPECT_EQ (host.errors(), errorsLeftToTheHost) << "the framework's query reached the host";

    // Another library (GTK, trapping errors of its own) sets its handler while a trap lives,
    // and puts back the one it found, the trap's, after the trap has ended: its handler stays
    // meanwhile, and what reaches the trap's handler outside any trap still reaches the host.
    XErrorHandler foundByTheOtherLibrary = nullptr;
    {
        X11ErrorTrap trap (display);
        foundByTheOtherLibrary = x.xSetErrorHandler (otherLibrarysHandler);
    }
    EXPECT_EQ (x.xSetErrorHandler (foundByTheOtherLibrary), &otherLibrarysHandler)
        << "the other library's handler was replaced";
    x.xMapWindow (display, gone);
    x.xSync (display, False);
    ASSERT_EQ (host.errors(), ++errorsLeftToTheHost) << "an error outside any trap never reached the host";
    x.xMapWindow (display, gone);
    {
        X11ErrorTrap trap (display);
        x.xMapWindow (display, gone);
        EXPECT_TRUE (trap.caughtError());
    }
    EXPECT_EQ (host.errors(), ++errorsLeftToTheHost) << "the error of a request made before the next trap";
}
} // namespace
