// Placeholder until the real panel lands.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QoPluginAudioProcessor;

class AmpComponent final : public juce::Component
{
public:
    explicit AmpComponent (QoPluginAudioProcessor&) {}
};
