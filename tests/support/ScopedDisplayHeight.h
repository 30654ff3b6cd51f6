#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace test
{
/** Temporarily gives every display of the desktop a usable area of the given height. */
class ScopedDisplayHeight final
{
public:
    explicit ScopedDisplayHeight (int height)
    {
        for (auto& display : displays().displays)
        {
            saved.push_back (display.userArea);
            display.userArea.setHeight (height);
        }
    }

    ~ScopedDisplayHeight()
    {
        for (size_t i = 0; i < saved.size() && (int) i < displays().displays.size(); ++i)
            displays().displays.getReference ((int) i).userArea = saved[i];
    }

private:
    static juce::Displays& displays() { return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()); }

    std::vector<juce::Rectangle<int>> saved;
};
} // namespace test
