#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace test
{
/** Announces another work area for the desktop on the test's X display (_NET_WORKAREA, as a
    window manager whose panels change does) while it lives, and restores what was there
    before. The area is in physical pixels. */
class ScopedWorkArea final
{
public:
    explicit ScopedWorkArea (juce::Rectangle<int> physicalArea);
    ~ScopedWorkArea();

private:
    std::vector<long> previous;
};
} // namespace test
