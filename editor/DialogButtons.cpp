/*
 * Gives the preset dialogs' two text buttons one shared look and one shared place. setUp styles
 * one button with the given look-and-feel and adds it to its owner; layOut sets the pair's bounds
 * from the dialog's size.
 */
#include "DialogButtons.h"

#include "processor/constants/LookConstants.h"

void DialogButtons::setUp (juce::Component& owner, juce::TextButton& button, juce::LookAndFeel& lookAndFeel)
{
    button.setLookAndFeel (&lookAndFeel);
    button.setWantsKeyboardFocus (false);
    button.setComponentID ("txt");
    button.setColour (juce::TextButton::textColourOnId, TextColour.darker (0.05f));
    button.setColour (juce::TextButton::textColourOffId, TextColour);
    owner.addAndMakeVisible (button);
}

void DialogButtons::layOut (juce::TextButton& okButton, juce::TextButton& backButton, int width, int height)
{
    const auto buttonWidth = (int) ((float) width * 0.15f);
    const auto buttonHeight = (int) ((float) height * 0.38f);
    const auto y = (int) ((float) height * 0.5f);
    const auto gap = (int) (width * 0.01);
    const auto half = (int) ((float) width * 0.5f);

    // Example, width 400: buttons are 60 wide and the gap is 4, so OK spans 136–196 and Back spans
    // 204–264, mirrored around the middle at 200.
    okButton.setBounds (half - buttonWidth - gap, y, buttonWidth, buttonHeight);
    backButton.setBounds (half + gap, y, buttonWidth, buttonHeight);
}
