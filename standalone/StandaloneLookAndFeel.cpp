/*
 * Draws the notification bar's buttons: only those with component ID "txt" or "stxt" get a rounded
 * outline, and the text's size follows the button's height. Outline and text both take their
 * colour from the pressed state alone.
 */
#include "StandaloneLookAndFeel.h"

juce::Colour StandaloneLookAndFeel::getButtonColour (const juce::Button& button, bool isDown)
{
    return button.findColour (isDown ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
}

void StandaloneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool, bool shouldDrawButtonAsDown)
{
    const auto& id = button.getComponentID();
    if (id != "txt" && id != "stxt")
        return;

    const auto h = (float) button.getHeight();
    // The inset equals the stroke width, so the outline stays inside the bounds: a 40-pixel button
    // gets a 3-pixel inset and stroke, and an 8-pixel corner radius.
    const auto inset = 0.075f * h;
    const auto bounds = button.getLocalBounds().toFloat();
    // jmax keeps the outline from getting a negative size on a very small button.
    const juce::Rectangle<float> outline (bounds.getX() + inset, bounds.getY() + inset,
                                    juce::jmax (0.0f, bounds.getWidth() - 2.0f * inset),
                                    juce::jmax (0.0f, bounds.getHeight() - 2.0f * inset));

    g.setColour (getButtonColour (button, shouldDrawButtonAsDown));
    g.drawRoundedRectangle (outline, 0.2f * h, 0.075f * h);
}

void StandaloneLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const auto& id = button.getComponentID();
    const auto h = (float) button.getHeight();

    // Any other ID keeps the font already set on g.
    if (id == "txt")
        g.setFont (juce::Font (0.7f * h));
    else if (id == "stxt")
        g.setFont (juce::Font (0.64f * h));

    // No dimming for a disabled button and no highlight: the text only follows the press.
    g.setColour (getButtonColour (button, shouldDrawButtonAsDown));
    // The text stays on one line, and a minimum horizontal scale of 1.0 keeps it from being
    // squeezed to fit.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}
