#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/** Makes certain, while it lives, the race in which a host (or the window manager)
    destroys the window with the X input focus just after the framework asked which window
    has it: every answer to that question on the framework's connection that names a window
    other than the peer's and the root names instead a window that no longer exists. What
    the framework, and the plug-in through it, asks next about that window fails as it does
    when the race is lost. Message thread. */
class X11FocusRace final
{
public:
    /** vanished: a window that no longer exists (X11HostWindow::vanishedWindow). */
    X11FocusRace (juce::ComponentPeer& peer, unsigned long vanished);
    ~X11FocusRace();

    /** How many answers named the vanished window. */
    int answersChanged() const noexcept;

    JUCE_DECLARE_NON_COPYABLE (X11FocusRace)
};
} // namespace test
