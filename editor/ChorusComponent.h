#pragma once

#include "ModulationCardComponent.h"

/** The chorus card of the Mod page. */
class ChorusComponent final : public ModulationCardComponent
{
public:
    explicit ChorusComponent (QoPluginAudioProcessor& processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusComponent)
};
