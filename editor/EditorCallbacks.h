#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Small callables that several panels give their sliders and buttons. Each panel makes
    its own copy; nothing here holds state. Message thread only. */

/** Slider value as a whole percentage, truncated toward zero: 0.999 → "99 %" (values
    such as 0.29, a hair below 29 % in binary, still read "29 %"). */
juce::String truncatedPercentValueText (double value);

/** Slider value as a percentage rounded to the nearest whole number: 0.999 → "100 %". */
juce::String percentValueText (double value);

/** Slider value in decibels with exactly one decimal place: -3 → "-3.0 dB". */
juce::String decibelValueText (double value);

/** Position between rhythm (0) and lead (1): "Balanced" at exactly 0.5, else the distance
    from the middle as a percentage of half the range, e.g. 0.75 → "50% Lead",
    0.2 → "60% Rhytm". */
juce::String balanceValueText (double value);

/** A click function that repaints the whole of owner. The owner must outlive the
    control the function is given to (panels own their controls, so it does). */
[[nodiscard]] std::function<void()> repaintOwner (juce::Component& owner);

/** A click function that closes an overlay: repaints the overlay's parent, if it has
    one, so the area it covered is drawn again, then hides the overlay. */
[[nodiscard]] std::function<void()> closeOverlay (juce::Component& overlay);
