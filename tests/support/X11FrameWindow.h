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
} // namespace test
