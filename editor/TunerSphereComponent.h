#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The round note display of the tuner: a ring with the note name, and a disc that slides
    left (flat) or right (sharp) along the cents scale. Green when within ±3 cents, the disc
    orange otherwise. Message thread only. */
class TunerSphereComponent final : public juce::Component
{
public:
    TunerSphereComponent();
    ~TunerSphereComponent() override;

    /** Shows a note (an empty text clears the display) with its sharp sign and its deviation
        in cents (−50 … +50); repaints only when the display changes. */
    void setNote (const juce::String& note, bool isSharp, float cents);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Deviation, in cents either side of the note, still shown as in tune. */
    static constexpr float inTuneCents = 3.0f;

    juce::Label noteLabel;
    juce::Label sharpLabel;
    juce::Rectangle<float> ringBounds;
    float ringThickness = 1.0f;
    juce::Rectangle<float> markerBounds;
    juce::Colour ringColour;
    juce::Colour markerColour;
    float pixelsPerCent = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerSphereComponent)
};
