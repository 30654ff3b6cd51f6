// Placeholder until the real panel lands.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
class QoPluginAudioProcessor;

class IOSettingsComponent final : public juce::Component
{
public:
    explicit IOSettingsComponent (QoPluginAudioProcessor&) {}

    std::unique_ptr<juce::Component> content;
    juce::Rectangle<float> contentArea;
};
