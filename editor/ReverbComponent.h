#pragma once

#include "CardComponent.h"
#include "../processor/QoPluginAudioProcessor.h"

/** The reverb card of the Echo page: power switch, one LEVEL knob and the spill-over switch. */
class ReverbComponent final : public CardComponent
{
public:
    explicit ReverbComponent (QoPluginAudioProcessor& processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbComponent)
};
