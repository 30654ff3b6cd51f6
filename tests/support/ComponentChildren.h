#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace test
{
/** The direct children of parent that are of type T, in the order they were added. */
template <typename T>
std::vector<T*> childrenOfType (juce::Component& parent)
{
    std::vector<T*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*> (child))
            found.push_back (typed);
    return found;
}

/** The first direct child of parent of type T; null when there is none. */
template <typename T>
T* childOf (juce::Component& parent)
{
    const auto children = childrenOfType<T> (parent);
    return children.empty() ? nullptr : children.front();
}

/** Paints a component into a small image: panels whose paint recolours their children
    are brought up to date this way. */
inline void paintOnce (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (image);
    component.paint (g);
}
} // namespace test
