#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A plain look for small popup menus (the cabinet card's impulse-response menu): text
    items only, with a thin frame. The owner sets its popup-menu colours. Message thread
    only. */
class PopupLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    PopupLookAndFeel() = default;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>& border) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupLookAndFeel)
};
