/*
 * Copies each MIDI event into a fixed Event slot of a ring whose indices an AbstractFifo hands
 * out. publish claims one slot per event and take drains every ready slot at once. The fifo's
 * counters are the only state the two threads share: each slot is filled before its write scope
 * ends and read before its read scope ends.
 */
#include "MidiHandoff.h"

namespace
{
constexpr juce::uint8 sysExStart = 0xf0;
constexpr juce::uint8 sysExEnd = 0xf7;
} // namespace

bool MidiHandoff::publish (const juce::MidiBuffer& midi) noexcept
{
    int count = 0;

    for (const auto metadata : midi)
    {
        Event event;

        if (metadata.numBytes > 0 && metadata.numBytes <= 3)
        {
            std::copy (metadata.data, metadata.data + metadata.numBytes, event.bytes.begin());
            event.size = (juce::uint8) metadata.numBytes;
        }
        else if (metadata.numBytes > 3 && metadata.data[0] == sysExStart)
        {
            event.bytes = { sysExStart, sysExEnd, 0 };
            event.size = 2;
        }
        else
        {
            continue;
        }

        const auto scope = fifo.write (1);
        // A full queue ends the loop, so the rest of this buffer is dropped rather than skipped
        // over.
        if (scope.blockSize1 + scope.blockSize2 == 0)
            break;

        // A write of one slot yields exactly one non-empty block, at one of the two start indices.
        events[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = event;
        ++count;
    }

    return count > 0;
}

bool MidiHandoff::hasPending() const noexcept
{
    return fifo.getNumReady() > 0;
}

bool MidiHandoff::take (juce::MidiBuffer& destination)
{
    const auto numReady = fifo.getNumReady();
    if (numReady <= 0)
        return false;

    destination.clear();
    int position = 0;

    const auto scope = fifo.read (numReady);
    scope.forEach ([&] (int index)
    {
        const auto& event = events[(size_t) index];
        // position++ gives each event its own rising sample position, keeping the published order
        // within the buffer.
        destination.addEvent (event.bytes.data(), event.size, position++);
    });

    return true;
}
