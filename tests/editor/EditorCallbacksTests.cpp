#include <gtest/gtest.h>

#include "editor/EditorCallbacks.h"

namespace
{
struct ValueTextCase
{
    juce::String (*function) (double);
    double value;
    const char* expected;
};

TEST (EditorCallbacks, ValueTextsFormatLikeThePanelsShowThem)
{
    const ValueTextCase cases[] = {
        // Truncation and rounding differ only in the last digit.
        { truncatedPercentValueText, 0.999, "99 %" },
        { percentValueText, 0.999, "100 %" },
        { truncatedPercentValueText, 0.5, "50 %" },
        { percentValueText, 0.5, "50 %" },
        { percentValueText, 0.56, "56 %" },
        { percentValueText, 0.0, "0 %" },
        // Values on the sliders' 0.01 grid sit a hair below their percentage in binary.
        { truncatedPercentValueText, 0.29, "29 %" },
        { truncatedPercentValueText, 0.57, "57 %" },
        { truncatedPercentValueText, 1.0, "100 %" },
        // Always one decimal place.
        { decibelValueText, -3.0, "-3.0 dB" },
        { decibelValueText, 0.0, "0.0 dB" },
        { decibelValueText, 12.345, "12.3 dB" },
        { decibelValueText, -60.0, "-60.0 dB" },
        // Balanced only at exactly the middle.
        { balanceValueText, 0.5, "Balanced" },
        { balanceValueText, 0.505, "1% Lead" },
        { balanceValueText, 0.75, "50% Lead" },
        { balanceValueText, 1.0, "100% Lead" },
        { balanceValueText, 0.2, "60% Rhytm" },
        { balanceValueText, 0.0, "100% Rhytm" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.function (c.value), juce::String (c.expected)) << "value " << c.value;
}

TEST (EditorCallbacks, CloseOverlayHidesTheOverlayWithOrWithoutAParent)
{
    juce::Component parent;
    parent.setBounds (0, 0, 200, 100);
    juce::Component overlay;
    overlay.setBounds (10, 10, 50, 50);
    parent.addAndMakeVisible (overlay);

    auto close = closeOverlay (overlay);
    close();
    EXPECT_FALSE (overlay.isVisible());

    // Without a parent it only hides.
    juce::Component orphan;
    orphan.setVisible (true);
    closeOverlay (orphan)();
    EXPECT_FALSE (orphan.isVisible());
}

} // namespace
