#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the button of the standalone window's notification bar: an outlined rounded
    rectangle and a centred text, both in the button's text colour ("on" while pressed).
    Only buttons whose component ID is "txt" or "stxt" are drawn this way; any other button
    gets no background. Everything else is juce::LookAndFeel_V4's. Message thread. */
class StandaloneLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The colour of a button's outline and text: TextButton::textColourOnId while down,
        else juce::TextButton::textColourOffId. */
    static juce::Colour getButtonColour (const juce::Button& button, bool isDown);
};
