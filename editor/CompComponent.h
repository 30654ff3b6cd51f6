#pragma once

#include "CardComponent.h"
#include "../processor/QoPluginAudioProcessor.h"

/** The compressor card of the Home page: power switch and one COMPRESSION knob. */
class CompComponent final : public CardComponent
{
public:
    explicit CompComponent (QoPluginAudioProcessor& processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompComponent)
};
