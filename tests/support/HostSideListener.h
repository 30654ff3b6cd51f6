#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace test
{
/** What a plug-in wrapper passes on to its host, which takes any of it for an edit of its
    session: the index of every parameter change and of every gesture begun, in order. */
struct HostSideListener final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.add (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { changed.add (index); }

    juce::Array<int> changed;
};
} // namespace test
