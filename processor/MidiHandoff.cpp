#include "MidiHandoff.h"

MidiHandoff::MidiHandoff() noexcept = default;

bool MidiHandoff::publish (const juce::MidiBuffer& midi) noexcept
{
    auto& slot = slots[(size_t) writeIndex];
    int count = 0;

    for (const auto metadata : midi)
    {
        if (count == maxEventsPerBlock)
            break;

        if (metadata.numBytes <= 0 || metadata.numBytes > 3)
            continue;

        std::copy (metadata.data, metadata.data + metadata.numBytes, slot.bytes[(size_t) count].begin());
        slot.sizes[(size_t) count] = (juce::uint8) metadata.numBytes;
        ++count;
    }

    if (count == 0)
        return false;

    slot.numEvents = count;
    writeIndex = sharedIndex.exchange (writeIndex | freshFlag, std::memory_order_acq_rel) & indexMask;
    return true;
}

bool MidiHandoff::take (juce::MidiBuffer& destination)
{
    if ((sharedIndex.load (std::memory_order_acquire) & freshFlag) == 0)
        return false;

    readIndex = sharedIndex.exchange (readIndex, std::memory_order_acq_rel) & indexMask;
    const auto& slot = slots[(size_t) readIndex];

    destination.clear();
    for (int k = 0; k < slot.numEvents; ++k)
        destination.addEvent (slot.bytes[(size_t) k].data(), slot.sizes[(size_t) k], k);

    return true;
}
