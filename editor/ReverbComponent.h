// Placeholder until the real panel lands.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QoPluginAudioProcessor;

class ReverbComponent final : public juce::Component
{
public:
    explicit ReverbComponent (QoPluginAudioProcessor&) {}
};
