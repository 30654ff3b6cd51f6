#include "editor/MeterComponent.h"

#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"

#include <cmath>

MeterComponent::MeterComponent (QoPluginAudioProcessor& p, int meterChannel, bool isColoured)
    : processor (p), channel (meterChannel), coloured (isColoured)
{
    setOpaque (true);
}

MeterComponent::~MeterComponent() = default;

void MeterComponent::mouseDown (const juce::MouseEvent&)
{
    clipVisible = false;
}

float MeterComponent::displayDecibels (float level) noexcept
{
    // Written by the audio thread without a lock: anything that is not a positive level
    // (silence, a stale negative value, NaN) shows as an empty meter.
    if (! (level > 0.0f))
        return -40.0f;

    const auto decibels = std::max (20.0f * std::log10 (level), -100.0f);
    return decibels < -40.0f ? -40.0f : std::min (decibels, 0.0f);
}

void MeterComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    g.fillAll (BackgroundColour);

    const auto level = juce::isPositiveAndBelow (channel, 4) ? processor.meterLevels[channel].load() : 0.0f;
    const auto d = displayDecibels (level);
    const auto fill = (int) ((1.0f - std::abs (d / -40.0f)) * (float) width);

    if (coloured)
    {
        g.setColour (CompCardColour);
        g.fillRect (0, 0, fill, height);

        // Green fades in over the blue from −40 dB and covers it fully above −10 dB.
        auto alpha = d > -10.0f ? 1.0f : (d + 40.0f) * 0.9f / 30.0f;
        const auto alphaByte = (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, alpha) * 255.0f);
        g.setColour (AccentGreen.withAlpha (alphaByte));
        g.fillRect (0, 0, fill, height);
    }
    else
    {
        g.setColour (AccentGreen);
        g.fillRect (0, 0, fill, height);
    }

    if (d == 0.0f)
    {
        clipVisible = true;
        clipHoldCount = clipHoldPaints;
    }

    if (clipVisible)
    {
        const auto clipWidth = (int) ((float) width * 0.034f);
        g.setColour (AccentOrange);
        g.fillRect (width - clipWidth, 0, clipWidth, height);

        if (--clipHoldCount <= 0)
            clipVisible = false;
    }
}
