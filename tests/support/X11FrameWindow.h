#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace test
{
/** Where the window manager's frame around the peer's window stands on the screen, its
    border included (logical pixels), read from the X server; empty without such a frame. */
std::optional<juce::Rectangle<int>> frameWindowBounds (juce::ComponentPeer& peer);

/** Where a point of the peer's window (logical pixels from its top left) stands on the
    screen as the X server has it, which the framework's idea of the window's place can
    miss under a window manager that announces no frame; empty when the server cannot say. */
std::optional<juce::Point<int>> screenPositionOnServer (juce::ComponentPeer& peer, juce::Point<int> localPoint);

/** Gives the keyboard focus back to the pointer's window, as if no window held it. */
void releaseInputFocus();
} // namespace test
