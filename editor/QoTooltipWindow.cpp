#include "QoTooltipWindow.h"

namespace
{
// As in the framework: the next tip follows at once within this time after one has gone,
// and a pointer that jumps further than this between two looks starts the wait again.
constexpr juce::uint32 followOnMilliseconds = 500;
constexpr float quickMoveDistance = 12.0f;
} // namespace

QoTooltipWindow::QoTooltipWindow (int delayBeforeTipMilliseconds)
    : juce::TooltipWindow (nullptr, delayBeforeTipMilliseconds),
      delayMilliseconds (delayBeforeTipMilliseconds)
{
}

float QoTooltipWindow::getDesktopScaleFactor() const
{
    if (auto* component = lastComponent.getComponent())
        return juce::Component::getApproximateScaleFactorForComponent (component);

    return juce::Component::getDesktopScaleFactor();
}

void QoTooltipWindow::mouseDown (const juce::MouseEvent&)
{
    // Every press on the program's windows comes here: the window listens to the desktop.
    dismissed = dismissed || isVisible();
    heldBackByPress = true;
}

void QoTooltipWindow::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    dismissed = dismissed || isVisible();
}

void QoTooltipWindow::timerCallback()
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto* component = source.isTouch() ? nullptr : source.getComponentUnderMouse();
    const auto tip = component != nullptr ? getTipFor (*component) : juce::String();
    const auto position = source.getScreenPosition();
    const auto now = juce::Time::getApproximateMillisecondCounter();

    if (position != source.getLastMouseDownPosition())
        heldBackByPress = false;

    const auto movedQuickly = position.getDistanceFrom (lastPosition) > quickMoveDistance;
    const auto changed = tip != lastTip || component != lastComponent.getComponent();
    lastPosition = position;
    lastTip = tip;
    lastComponent = component;

    if (changed || dismissed || movedQuickly)
        lastChangeTime = now;

    if (isVisible() || now < lastHideTime + followOnMilliseconds)
    {
        if (component == nullptr || dismissed || tip.isEmpty())
        {
            if (isVisible())
            {
                hideTip();
                lastHideTime = now;
            }
        }
        else if (changed && ! heldBackByPress)
        {
            displayTip (position.roundToInt(), tip);
        }
    }
    else if (tip.isNotEmpty() && ! heldBackByPress && now > lastChangeTime + (juce::uint32) delayMilliseconds)
    {
        displayTip (position.roundToInt(), tip);
    }

    dismissed = false;
}
