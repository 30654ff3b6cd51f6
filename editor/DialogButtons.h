#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The two text buttons that the preset dialogs share: their look and their place side by
    side in the lower half of the dialog. Message thread. */
class DialogButtons final
{
public:
    /** Rounded outline style ("txt"), text colours of the editor, no keyboard focus; added
        visible to owner. */
    static void setUp (juce::Component& owner, juce::TextButton& button, juce::LookAndFeel& lookAndFeel);

    /** For a dialog of width × height: buttons of width × 0.15 and height × 0.38 from
        y = height / 2, a pair centred around the middle with 2 × (width × 0.01) between them. */
    static void layOut (juce::TextButton& okButton, juce::TextButton& backButton, int width, int height);
};
