#pragma once

#include "CardComponent.h"
#include "../processor/QoPluginAudioProcessor.h"

#include <array>

/** The delay card of the Echo page: LEVEL and FEEDBACK knobs, a time-division knob whose
    caption names the division, a tempo knob whose caption shows the tempo and can be typed
    into, the digital/analog and mono/stereo switches around a thin bar, the spill-over
    switch and, in the plug-ins only, a Sync switch. Under sync the delay follows the host's
    tempo by itself; a 1000 ms timer shows that tempo on the locked tempo knob, without
    writing any parameter. */
class DelayComponent final : public CardComponent,
                             public juce::Timer
{
public:
    explicit DelayComponent (QoPluginAudioProcessor& processor);
    ~DelayComponent() override;

    /** The base's paint, then the two delay switches and the bar in the card colour
        (BackgroundColour while the delay is off). */
    void paint (juce::Graphics& g) override;
    /** The base's layout with the knobs over the left four fifths; the switches and the
        bar in the right fifth; Sync in the top-left corner. */
    void resized() override;
    /** While the delay follows the host's tempo, locks the tempo knob and shows that tempo
        on it; afterwards unlocks it and shows delayBpm again. Every 1000 ms, plug-ins only. */
    void timerCallback() override;

    /** Caption of the division knob: the name of its division. */
    void showDivisionName();
    /** Caption of the tempo knob: the tempo in effect as a whole number (the host's under
        sync, else the knob's). */
    void showBpmValue();
    /** A tempo typed into the caption: 40 … 180 moves the tempo knob, unless the host's
        tempo is in effect; anything else puts the current tempo back into the caption. */
    void bpmTextEntered();

    /** Division names by delayTimeDivision. */
    const std::array<juce::String, 15> divisionNames;
    /** The bar between the two delay switches; set by resized. */
    juce::Rectangle<float> tempoBarBounds;

    /** Indices of the division and tempo knobs in knobs and knobLabels. */
    static constexpr int divisionKnob = 2;
    static constexpr int tempoKnob = 3;

private:
    bool wasOnHostTempo = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayComponent)
};
