#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace test
{
/** Where the window manager's frame around the peer's window stands on the screen, its
    border included (logical pixels), read from the X server; empty without such a frame. */
std::optional<juce::Rectangle<int>> frameWindowBounds (juce::ComponentPeer& peer);

/** Gives the keyboard focus back to the pointer's window, as if no window held it. */
void releaseInputFocus();

/** True when the test's X display shows a window (mapped and viewable) that the process
    processId made, as its _NET_WM_PID says: for a program the test started, a sign that it
    got as far as showing its window. */
bool showsWindowOfProcess (int processId);

/** The inside (position and size on the screen, logical pixels) of that window, wherever a
    window manager put it; empty while there is none. */
std::optional<juce::Rectangle<int>> shownWindowBoundsOfProcess (int processId);

/** Sends the window manager a request to add or remove the window state named (and a second
    one, if given) on the window that the process made, shown or not (_NET_WM_STATE, as a
    pager or a click on the title bar does); false while there is none. */
bool changeWindowStateOfProcess (int processId, bool add, const char* state, const char* secondState = nullptr);

/** The same for the peer's window. */
void changeWindowState (juce::ComponentPeer& peer, bool add, const char* state, const char* secondState = nullptr);

/** True when the window that the process made carries the _NET_WM_STATE named. */
bool windowOfProcessHasState (int processId, const char* state);

/** Asks the window manager to minimise the window that the process made (WM_CHANGE_STATE to
    IconicState, as ICCCM has a program do it); false while there is none. */
bool minimiseWindowOfProcess (int processId);

/** Asks that window to close, as its close button does (WM_DELETE_WINDOW); false while
    there is none. */
bool askWindowOfProcessToClose (int processId);
} // namespace test
