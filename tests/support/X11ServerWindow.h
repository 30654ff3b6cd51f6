#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace test
{
/** The inside (position and size on the screen, logical pixels) of the shown window that
    another process shows under the UTF-8 name title (_NET_WM_NAME), wherever a window
    manager put it; empty while there is none. */
std::optional<juce::Rectangle<int>> shownWindowOfAnotherProcess (const juce::String& title);

/** Announces another work area for the desktop on the X server (_NET_WORKAREA, as a window
    manager whose panels change does) while it lives, and restores what was there before. */
class ScopedWorkArea final
{
public:
    explicit ScopedWorkArea (juce::Rectangle<int> physicalArea);
    ~ScopedWorkArea();

private:
    std::vector<long> previous;
};

/** Asks that window to close, as its close button does (WM_DELETE_WINDOW); false while
    there is none. */
bool askWindowOfAnotherProcessToClose (const juce::String& title);
} // namespace test
