#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
/** Draws the button of the standalone window's notification bar: an outlined rounded
    rectangle and a centred text, both in the button's text colour ("on" while pressed).
    Only buttons whose component ID is "txt" or "stxt" are drawn this way; any other button
    gets no background. Everything else is LookAndFeel_V4's. Message thread. */
class StandaloneLookAndFeel final : public LookAndFeel_V4
{
public:
    void drawButtonBackground (Graphics&, Button&, const Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawButtonText (Graphics&, TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The colour of a button's outline and text: TextButton::textColourOnId while down,
        else TextButton::textColourOffId. */
    static Colour getButtonColour (const Button& button, bool isDown);
};
} // namespace juce
