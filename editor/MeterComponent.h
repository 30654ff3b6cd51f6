#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QoPluginAudioProcessor;

/** One horizontal peak meter of the bottom bar. It reads its entry of the processor's
    meterLevels when it paints; the bar's timer repaints it. The bar spans −40 … 0 dBFS
    linearly in dB, and a reading at 0 dBFS lights a clip block at the right end for 280
    paints (or until the meter is clicked). Message thread only. */
class MeterComponent final : public juce::Component
{
public:
    /** channel: index into meterLevels (0 input, 1 copy of the input, 2 output left,
        3 output right). coloured: level-dependent colouring (the input meters) instead of
        plain green. */
    MeterComponent (QoPluginAudioProcessor& processor, int channel, bool coloured);
    ~MeterComponent() override;

    /** A click clears the clip block at once. */
    void mouseDown (const juce::MouseEvent& event) override;

    /** Draws the level; counts the clip block down by one. */
    void paint (juce::Graphics& g) override;

    /** Number of paints the clip block stays lit after the last 0 dBFS reading. */
    static constexpr int clipHoldPaints = 280;

    /** The displayed level for a peak value: −40 … 0 dB (−40 for silence, negative or
        invalid values). */
    static float displayDecibels (float level) noexcept;

    QoPluginAudioProcessor& processor;
    const int channel;
    bool clipVisible = false;
    const bool coloured;
    int clipHoldCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
