#include "StandaloneLookAndFeel.h"

namespace juce
{
Colour StandaloneLookAndFeel::getButtonColour (const Button& button, bool isDown)
{
    return button.findColour (isDown ? TextButton::textColourOnId : TextButton::textColourOffId);
}

void StandaloneLookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour&,
                                                  bool, bool shouldDrawButtonAsDown)
{
    const auto& id = button.getComponentID();
    if (id != "txt" && id != "stxt")
        return;

    const auto h = (float) button.getHeight();
    const auto inset = 0.075f * h;
    const auto bounds = button.getLocalBounds().toFloat();
    const Rectangle<float> outline (bounds.getX() + inset, bounds.getY() + inset,
                                    jmax (0.0f, bounds.getWidth() - 2.0f * inset),
                                    jmax (0.0f, bounds.getHeight() - 2.0f * inset));

    g.setColour (getButtonColour (button, shouldDrawButtonAsDown));
    g.drawRoundedRectangle (outline, 0.2f * h, 0.075f * h);
}

void StandaloneLookAndFeel::drawButtonText (Graphics& g, TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const auto& id = button.getComponentID();
    const auto h = (float) button.getHeight();

    if (id == "txt")
        g.setFont (Font (0.7f * h));
    else if (id == "stxt")
        g.setFont (Font (0.64f * h));

    // No dimming for a disabled button and no highlight: the text only follows the press.
    g.setColour (getButtonColour (button, shouldDrawButtonAsDown));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), Justification::centred, 1, 1.0f);
}
} // namespace juce
