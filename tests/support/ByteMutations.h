#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

namespace test
{
/** A copy of a valid block with one kind of damage a parser must survive: bytes flipped,
    a cut, bytes inserted, an aligned 4-byte field (a size or count in most binary formats)
    set to an absurd value, bytes that are not UTF-8 spliced in, NULs added or removed,
    or plain noise. Deterministic for a given Random. */
inline juce::MemoryBlock mutateBytes (const juce::MemoryBlock& seed, juce::Random& random)
{
    juce::MemoryBlock block (seed);
    const auto randomIndex = [&] { return (size_t) random.nextInt (juce::jmax (1, (int) block.getSize())); };
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    switch (random.nextInt (8))
    {
        case 0: // flipped bytes
            for (int i = random.nextInt (8) + 1; --i >= 0 && block.getSize() > 0;)
                bytes[randomIndex()] = (juce::uint8) random.nextInt (256);
            break;

        case 1: // cut anywhere
            block.setSize (randomIndex());
            break;

        case 2: // random bytes inserted
        {
            alignas (4) juce::uint8 inserted[16]; // the framework fills whole ints
            const auto count = (size_t) random.nextInt (16) + 1;
            random.fillBitsRandomly (inserted, count);
            block.insert (inserted, count, randomIndex());
            break;
        }

        case 3: // an aligned 4-byte field made absurd
        {
            if (block.getSize() < 4)
                break;
            const juce::uint32 values[] { 0xffffffffu, 0x7fffffffu, 0x80000000u, 0xfffffffcu, 0u,
                                          (juce::uint32) block.getSize() + 1, (juce::uint32) random.nextInt() };
            const auto value = values[random.nextInt ((int) std::size (values))];
            const auto at = randomIndex() & ~(size_t) 3;
            if (at + 4 <= block.getSize())
                std::memcpy (bytes + at, &value, 4);
            break;
        }

        case 4: // bytes that are not UTF-8
        {
            if (block.getSize() == 0)
                break;
            const char* pieces[] { "\x80", "\xc3", "\xf0\x9f", "\xff\xfe", "\xed\xa0\x80", "\xc0\xaf" };
            const auto* piece = pieces[random.nextInt ((int) std::size (pieces))];
            const auto at = randomIndex();
            std::memcpy (bytes + at, piece, juce::jmin (std::strlen (piece), block.getSize() - at));
            break;
        }

        case 5: // NULs added or removed
            for (int i = random.nextInt (4) + 1; --i >= 0 && block.getSize() > 0;)
            {
                auto& byte = bytes[randomIndex()];
                byte = byte == 0 ? (juce::uint8) (random.nextInt (255) + 1) : 0;
            }
            break;

        case 6: // a cut at a 4-byte boundary
            block.setSize (randomIndex() & ~(size_t) 3);
            break;

        default: // noise of any length, sometimes behind the valid block's first bytes
        {
            // Kept at a 4-byte boundary: the framework fills whole ints.
            const auto keep = random.nextBool() ? juce::jmin ((size_t) 8, block.getSize()) & ~(size_t) 3 : 0;
            block.setSize (keep + (size_t) random.nextInt (600), true);
            if (block.getSize() > keep)
                random.fillBitsRandomly (static_cast<juce::uint8*> (block.getData()) + keep, block.getSize() - keep);
            break;
        }
    }

    return block;
}
} // namespace test
