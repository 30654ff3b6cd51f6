// Placeholder until the real panel lands.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
class QoPluginAudioProcessor;

class TopBarComponent final : public juce::Component
{
public:
    explicit TopBarComponent (QoPluginAudioProcessor&) {}

    std::function<void()> onDynamicControlClicked = [] {};
    std::function<void()> onStageModeClicked = [] {};
    std::function<void()> onAudioSettingsClicked = [] {};
};
