#pragma once

#include "ModulationCardComponent.h"

/** The phaser card of the Mod page. */
class PhaserComponent final : public ModulationCardComponent
{
public:
    explicit PhaserComponent (QoPluginAudioProcessor& processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaserComponent)
};
