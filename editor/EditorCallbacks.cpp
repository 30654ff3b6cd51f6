#include "editor/EditorCallbacks.h"

juce::String truncatedPercentValueText (double value)
{
    // Values on a 0.01 grid such as 0.29 land a hair below the whole percentage in binary
    // (28.999…); a tiny allowance keeps them on their own number while 0.999 still reads 99.
    const auto percent = value * 100.0;
    const auto allowance = percent >= 0.0 ? 1.0e-7 : -1.0e-7;
    return juce::String ((int) (percent + allowance)) + " %";
}

juce::String percentValueText (double value)
{
    return juce::String (juce::roundToInt (value * 100.0)) + " %";
}

juce::String decibelValueText (double value)
{
    return juce::String (value, 1) + " dB";
}

juce::String balanceValueText (double value)
{
    if (value == 0.5)
        return "Balanced";

    if (value > 0.5)
        return juce::String (juce::roundToInt ((value - 0.5) * 100.0 * 2.0)) + "% Lead";

    return juce::String (juce::roundToInt ((0.5 - value) * 100.0 * 2.0)) + "% Rhytm";
}

std::function<void()> repaintOwner (juce::Component& owner)
{
    return [&owner] { owner.repaint(); };
}

std::function<void()> closeOverlay (juce::Component& overlay)
{
    return [&overlay]
    {
        if (auto* parent = overlay.getParentComponent())
            parent->repaint();

        overlay.setVisible (false);
    };
}
