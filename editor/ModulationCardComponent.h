#pragma once

#include "CardComponent.h"
#include "../processor/QoPluginAudioProcessor.h"

#include <array>

/** A modulation card (chorus or phaser): power switch, LEVEL, RATE and DEPTH knobs, and a
    button in the top-left corner that steps the routing mode (mono before the overdrive,
    mono after the cabinet, stereo after the mono chain). The mode parameter is carried by a
    hidden mode slider of the card base. */
class ModulationCardComponent : public CardComponent
{
public:
    /** Parameter ids of one modulation effect. */
    struct ParameterSet
    {
        const char* power;
        const char* routingMode;
        const char* level;
        const char* rate;
        const char* depth;
    };

    ModulationCardComponent (QoPluginAudioProcessor& processor, const juce::String& title, juce::Colour colour,
                             const ParameterSet& parameterIds);
    ~ModulationCardComponent() override;

    /** The base's paint, then the routing glyph in the card colour (half opacity while off). */
    void paint (juce::Graphics& g) override;
    /** The base's layout, then the routing button as a square in the top-left corner. */
    void resized() override;

    /** Shows the routing mode on the button (glyph and tooltip): the mode the chain
        plays, also when host automation leaves the parameter between two steps. */
    void routingModeChanged();
    /** Steps the mode slider to the next mode (0 → 1 → 2 → 0), asynchronously. */
    void nextRoutingMode();

    juce::TextButton modeButton;
    /** Tooltips of the routing button for modes 0, 1, 2. */
    const std::array<juce::String, 3> routingModeNames;
    /** Text of the routing button for modes 0, 1, 2. */
    const std::array<juce::String, 3> routingModeGlyphs;
    /** The routing-mode parameter, whose truncated value the chain plays. */
    const juce::String routingModeId;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationCardComponent)
};
