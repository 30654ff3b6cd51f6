#include "support/DataFolderFixture.h"
#include "support/ProcessorFixture.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** Plucked strings (Karplus-Strong: a noise burst circulating in a delay line of one
    period with an averaging loss filter), 10 ms between strings, scaled to a peak of
    peakLevel: a guitar DI signal. */
std::vector<float> pluckedStrings (const std::vector<double>& notes, int length, float peakLevel)
{
    std::vector<double> sum ((size_t) length, 0.0);
    juce::Random random (7);

    for (size_t string = 0; string < notes.size(); ++string)
    {
        const double hz = 440.0 * std::pow (2.0, (notes[string] - 69.0) / 12.0);
        std::vector<double> loop ((size_t) std::lround (sampleRate / hz));
        for (auto& v : loop)
            v = random.nextDouble() * 2.0 - 1.0;

        size_t position = 0;
        double previous = 0.0;
        for (auto i = (size_t) (0.01 * sampleRate) * string; i < sum.size(); ++i)
        {
            const double current = loop[position];
            sum[i] += current;
            loop[position] = 0.996 * 0.5 * (current + previous);
            previous = current;
            position = (position + 1) % loop.size();
        }
    }

    double peak = 0.0;
    for (auto v : sum)
        peak = std::max (peak, std::abs (v));

    std::vector<float> out (sum.size());
    for (size_t i = 0; i < sum.size(); ++i)
        out[i] = (float) (sum[i] * peakLevel / peak);
    return out;
}

struct OutputLevel
{
    double peak = 0.0;
    double rms = 0.0;
};

/** Loads a preset into a fresh processor (before prepare, so its impulse response is
    in place from the first block), lets the amplifier's start-up fade pass in
    silence, then plays the input and measures the left output as the output meter
    sees it (after the output gain; the plug-in path runs no headphone correction and
    no limiter). */
OutputLevel renderPreset (const juce::File& preset, const std::vector<float>& input)
{
    QoPluginAudioProcessor processor;
    processor.setActivePreset (preset, true, true);
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < (int) (0.7 * sampleRate); done += blockSize)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    OutputLevel level;
    double energy = 0.0;
    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        const int count = (int) std::min ((size_t) blockSize, input.size() - start);
        buffer.setSize (2, count, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, input.data() + start, count);
        processor.processBlock (buffer, midi);

        for (int i = 0; i < count; ++i)
        {
            const double v = buffer.getSample (0, i);
            level.peak = std::max (level.peak, std::abs (v));
            energy += v * v;
        }
    }
    level.rms = std::sqrt (energy / (double) input.size());
    return level;
}

double decibels (double value) { return 20.0 * std::log10 (std::max (value, 1.0e-9)); }
} // namespace

// A guitar at an ordinary DI level (plucked strings peaking at -6 dBFS) must not drive
// any factory preset past full scale: the level is set by the content (amplifier
// models, impulse responses), so a preset that clips here lights the clip indicator
// for every guitarist who picks it.
TEST (PresetLevels, noFactoryPresetPeaksAboveFullScaleWithAGuitarAtMinus6dBFS)
{
    const auto folders = test::installShippedContent();
    auto presets = folders.factoryFolder.findChildFiles (juce::File::findFiles, false, "*.xml");
    presets.add (folders.presetFolder.getChildFile ("Default.xml"));
    ASSERT_GE (presets.size(), 12);

    // A strummed open E chord, then the low E string alone, each peaking at -6 dBFS.
    auto input = pluckedStrings ({ 40, 47, 52, 56, 59, 64 }, (int) (0.4 * sampleRate), 0.5f);
    const auto lowString = pluckedStrings ({ 40 }, (int) (0.4 * sampleRate), 0.5f);
    input.insert (input.end(), lowString.begin(), lowString.end());

    for (const auto& preset : presets)
    {
        const auto level = renderPreset (preset, input);
        const auto name = preset.getFileNameWithoutExtension();
        ::testing::Test::RecordProperty ((name + "_peak_dBFS").toStdString(), juce::String (decibels (level.peak), 1).toStdString());
        ::testing::Test::RecordProperty ((name + "_rms_dBFS").toStdString(), juce::String (decibels (level.rms), 1).toStdString());
        EXPECT_LE (level.peak, 1.0) << name << " peaks at " << decibels (level.peak) << " dBFS";
        EXPECT_GT (level.rms, 0.01) << name << " is nearly silent (" << decibels (level.rms) << " dBFS RMS)";
    }
}
