#include "support/DataFolderFixture.h"
#include "support/ProcessorFixture.h"

namespace
{
/** A block derived from a valid one: random bytes changed, inserted, cut, the length field
    rewritten, or whole random noise. */
juce::MemoryBlock mutate (const juce::MemoryBlock& seed, juce::Random& random)
{
    juce::MemoryBlock block (seed);
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    switch (random.nextInt (6))
    {
        case 0: // flip bytes
            for (int i = random.nextInt (8) + 1; --i >= 0;)
                bytes[random.nextInt ((int) block.getSize())] = (juce::uint8) random.nextInt (256);
            break;

        case 1: // cut
            block.setSize ((size_t) random.nextInt ((int) block.getSize()));
            break;

        case 2: // a random length field
        {
            if (block.getSize() < 8)
                break;
            const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) random.nextInt());
            std::memcpy (bytes + 4, &length, 4);
            break;
        }

        case 3: // noise behind a good header
            for (size_t i = 8; i < block.getSize(); ++i)
                if (random.nextInt (20) == 0)
                    bytes[i] = (juce::uint8) random.nextInt (256);
            break;

        case 4: // pure noise, sometimes with the magic
        {
            block.setSize ((size_t) random.nextInt (300));
            random.fillBitsRandomly (block.getData(), block.getSize());
            if (block.getSize() >= 4 && random.nextBool())
                std::memcpy (block.getData(), "VC2!", 4);
            break;
        }

        default: // damaged text inside an element: quotes, angle brackets, numbers
        {
            const char* pieces[] = { "\"", "<", ">", "/>", "nan", "1e999", "-", "&", "\xc3", "\xf0\x9f" };
            const auto at = (size_t) random.nextInt ((int) block.getSize());
            const auto* piece = pieces[random.nextInt ((int) std::size (pieces))];
            block.insert (piece, std::strlen (piece), at);
            break;
        }
    }

    return block;
}

void expectFiniteParameters (QoPluginAudioProcessor& processor, int round)
{
    for (auto* parameter : processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            ASSERT_TRUE (std::isfinite (processor.parameters.getRawParameterValue (ranged->paramID)->load()))
                << ranged->paramID << " after round " << round;
        }
    }
}
} // namespace

TEST (StateFuzz, randomAndMutatedBlocksNeverCrashTheRestoreOrThePresetLoader)
{
    const auto folders = test::installShippedContent();
    test::PreparedProcessor prepared (48000.0, 128);
    auto& processor = prepared.processor;

    juce::MemoryBlock hostState;
    processor.getStateInformation (hostState);
    juce::MemoryBlock preset;
    folders.factoryFolder.getChildFile ("Eighties_Vibez.xml").loadFileAsData (preset);

    juce::Random random (20261213);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    const auto presetFile = folders.presetFolder.getChildFile ("User").getChildFile ("Fuzzed.xml");
    presetFile.getParentDirectory().createDirectory();

    for (int round = 0; round < 3000; ++round)
    {
        const auto block = mutate (random.nextBool() ? hostState : preset, random);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        if (round % 10 == 0)
        {
            presetFile.replaceWithData (block.getData(), block.getSize());
            processor.setActivePreset (presetFile, true, false);
            processor.isActivePresetUnchanged();
        }

        if (round % 50 == 0)
        {
            expectFiniteParameters (processor, round);
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    presetFile.deleteFile();
}
