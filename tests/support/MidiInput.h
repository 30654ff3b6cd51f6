#pragma once

#include "support/MessagePump.h"
#include "processor/QoPluginAudioProcessor.h"

namespace test
{
/** Sends one block of MIDI through processBlock and waits until the message thread took it. */
inline void sendMidi (QoPluginAudioProcessor& processor, std::initializer_list<juce::MidiMessage> messages)
{
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& message : messages)
        midi.addEvent (message, position++);

    processor.midiCollector.clear();
    processor.processBlock (buffer, midi);
    pumpMessagesUntil ([&] { return processor.midiCollector.getNumEvents() == (int) messages.size(); }, 2000);
    pumpMessages (20);
}
} // namespace test
