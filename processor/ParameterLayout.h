#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The constant table of the ten dynamic-control bands: each band's range equals the
    range of the level parameter it moves. */
struct DynamicBandTable
{
    static constexpr float minimum[10] = { 0.0f, -12.0f, 0.0f, -12.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    static constexpr float maximum[10] = { 1.0f, 12.0f, 1.0f, 12.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    static constexpr float rhythmDefault[10] = { 0.25f, -3.0f, 0.25f, -3.0f, 0.25f, 0.5f, 0.2f, 0.2f, 0.1f, 0.1f };
    static constexpr float leadDefault[10] = { 0.75f, 1.0f, 0.75f, 1.0f, 0.75f, 0.8f, 0.9f, 0.9f, 0.5f, 0.5f };
};

/** Builds the processor's 85 host parameters in host order. Called once, by the
    processor's constructor, on the message thread. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** One on/off parameter with the framework's default attributes. */
std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const juce::String& id, const juce::String& name, bool defaultValue);

/** The display name of a parameter: its id with the first character upper-cased. */
juce::String parameterDisplayName (const juce::String& id);
