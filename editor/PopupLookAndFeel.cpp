/*
 * Draws popup menu items as one line of plain text, filled with the highlight colour only when an
 * item is both highlighted and active, and frames the menu with a 1-pixel line in the menu's
 * background colour; separators, ticks, submenu arrows, shortcuts and icons are not drawn.
 */
#include "editor/PopupLookAndFeel.h"

void PopupLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool /*isSeparator*/,
                                          bool isActive, bool isHighlighted, bool /*isTicked*/, bool /*hasSubMenu*/,
                                          const juce::String& text, const juce::String& /*shortcutKeyText*/,
                                          const juce::Drawable* /*icon*/, const juce::Colour* /*textColour*/)
{
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (findColour (juce::PopupMenu::textColourId));
    }

    const int width = juce::jmax (0, area.getWidth());
    const int height = juce::jmax (0, area.getHeight());
    auto textArea = area;
    // The text starts 0.4 of the item height in, never more than the item width: a 20-high item
    // leaves 8 pixels.
    textArea.removeFromLeft (juce::jmin (width, (int) (0.4f * (float) height)));

    // The font is 0.7 of the item height, 14 for that item, and the text stays on one line.
    g.setFont (g.getCurrentFont().withHeight (0.7f * (float) height));
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);
}

void PopupLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    // Only the outline is stroked; the frame's border size plays no part.
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), 1.0f);
}
