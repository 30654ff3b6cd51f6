#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>

/** Hands the MIDI of one audio block to the message thread without locks or allocation
    on the audio thread: a triple buffer of fixed-size slots. A block published before
    the previous one was taken replaces it, so the message thread always sees the most
    recent block's events, in order. Messages longer than three bytes (SysEx) are not
    carried: no remote action listens to them. */
class MidiHandoff final
{
public:
    /** The most events one block can carry; later events of a larger block are dropped. */
    static constexpr int maxEventsPerBlock = 256;

    MidiHandoff() noexcept;

    /** Audio thread: publishes the block's short messages. Returns true when at least
        one event was published. */
    bool publish (const juce::MidiBuffer& midi) noexcept;

    /** Message thread: replaces destination's contents with the newest published block,
        giving the k-th event the sample position k. Returns false when nothing new
        was published since the last call (destination is then left as it is). */
    bool take (juce::MidiBuffer& destination);

private:
    struct Slot
    {
        int numEvents = 0;
        std::array<std::array<juce::uint8, 3>, maxEventsPerBlock> bytes {};
        std::array<juce::uint8, maxEventsPerBlock> sizes {};
    };

    static constexpr int freshFlag = 4;
    static constexpr int indexMask = 3;

    std::array<Slot, 3> slots;
    int writeIndex = 0;                     // audio thread only
    int readIndex = 1;                      // message thread only
    std::atomic<int> sharedIndex { 2 };     // slot between the two, with freshFlag when unread

    JUCE_DECLARE_NON_COPYABLE (MidiHandoff)
};
