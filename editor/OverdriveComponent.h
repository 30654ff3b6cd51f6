// Placeholder until the real panel lands.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QoPluginAudioProcessor;

class OverdriveComponent final : public juce::Component
{
public:
    explicit OverdriveComponent (QoPluginAudioProcessor&) {}
};
