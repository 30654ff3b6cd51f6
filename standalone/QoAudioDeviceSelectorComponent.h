// Placeholder until the real panel lands.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class HeadphoneCorrection;

class QoAudioDeviceSelectorComponent final : public juce::Component
{
public:
    QoAudioDeviceSelectorComponent (juce::AudioDeviceManager&, int, int, int, int, bool, bool, bool, bool,
                                    HeadphoneCorrection*) {}
};
