#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "processor/QoPluginAudioProcessor.h"

namespace test
{
/** The folders a processor uses under the test's private home. */
struct DataFolders
{
    juce::File dataFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VESKA");
    juce::File irFolder = dataFolder.getChildFile ("IRs");
    juce::File presetFolder = dataFolder.getChildFile ("Presets");
    juce::File factoryFolder = presetFolder.getChildFile ("Factory");
};

/** Puts the shipped impulse responses into IRs and the shipped presets into Presets
    ("Default.xml") and Presets/Factory, as an installed program has them. Files already
    there are left alone. */
inline DataFolders installShippedContent()
{
    DataFolders folders;
    const juce::File resources { VESKA_SOURCE_DIR "/resources" };

    folders.irFolder.createDirectory();
    folders.factoryFolder.createDirectory();

    for (const auto& ir : resources.getChildFile ("impulse_responses").findChildFiles (juce::File::findFiles, false, "*.wav"))
        if (! folders.irFolder.getChildFile (ir.getFileName()).existsAsFile())
            ir.copyFileTo (folders.irFolder.getChildFile (ir.getFileName()));

    for (const auto& preset : resources.getChildFile ("presets").findChildFiles (juce::File::findFiles, false, "*.xml"))
    {
        const auto target = preset.getFileName() == "Default.xml" ? folders.presetFolder.getChildFile ("Default.xml")
                                                                  : folders.factoryFolder.getChildFile (preset.getFileName());
        if (! target.existsAsFile())
            preset.copyFileTo (target);
    }

    return folders;
}

/** Writes a mono 48 kHz WAV file whose only non-zero sample is at index position. */
inline void writeImpulseWav (const juce::File& file, int position, int length = 256)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    juce::AudioBuffer<float> samples (1, length);
    samples.clear();
    samples.setSample (0, position, 0.5f);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (samples, 0, length);
}

/** The root document of a state or preset block. */
inline std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

/** The block of a document. */
inline juce::MemoryBlock blockOf (const juce::XmlElement& document)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (document, block);
    return block;
}

/** A parameter's value in its own units. */
inline float valueOf (QoPluginAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}
} // namespace test
