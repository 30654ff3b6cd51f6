#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace test
{
/** A host play head that reports what the test sets. */
struct TestPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    PositionInfo position;
};
} // namespace test
