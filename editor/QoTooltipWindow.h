#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's tooltips, on the desktop: the framework's window with one rule mended.

    After a mouse press no tip shows until the pointer moves, so that none pops up over the
    control just clicked. The framework keeps to that by comparing places only: it shows no
    tip while the pointer is where the mouse was last pressed, so at that spot no tip ever
    shows again, however often the pointer leaves and comes back, until the mouse is pressed
    somewhere else. That is what a button leaves behind whose click opens another program's
    window: "?" opens the user guide in a browser, and back in the editor its tip never came
    again. Here a press holds tips back only until the pointer first moves.

    Everything else is as the framework does it: a tip appears once the pointer has rested
    on a component with a tooltip for the delay given here, at once while another tip shows
    or has just gone, only while the program is the active one, and a press or a turn of
    the wheel hides it. Message thread. */
class QoTooltipWindow final : public juce::TooltipWindow
{
public:
    /** The framework's setMillisecondsBeforeTipAppears has no effect on this window: the
        delay is given here. */
    explicit QoTooltipWindow (int delayBeforeTipMilliseconds);

    float getDesktopScaleFactor() const override;

private:
    // The framework's own callbacks, replaced.
    void timerCallback() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    const int delayMilliseconds;
    juce::Component::SafePointer<juce::Component> lastComponent;
    juce::String lastTip;
    juce::Point<float> lastPosition;
    juce::uint32 lastChangeTime = 0, lastHideTime = 0;
    bool dismissed = false, heldBackByPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QoTooltipWindow)
};
