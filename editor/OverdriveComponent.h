#pragma once

#include "CardComponent.h"
#include "../processor/QoPluginAudioProcessor.h"

/** The overdrive card of the Home page: power switch and the DRIVE, TONE and LEVEL knobs. */
class OverdriveComponent final : public CardComponent
{
public:
    explicit OverdriveComponent (QoPluginAudioProcessor& processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverdriveComponent)
};
