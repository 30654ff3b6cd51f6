#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>

/** Hands MIDI from the audio thread to the message thread without locks or allocation on
    the audio thread: a single-producer, single-consumer queue of fixed-size events. Every
    published event waits in the queue until the message thread takes it, so a block
    published before the previous one was taken adds its events behind them instead of
    replacing them; only a full queue drops the newest events.

    Messages of up to three bytes are carried as they are. A system-exclusive message of
    any length arrives as an empty one (F0 F7): no remote action reads its data, but it
    still ends MIDI learning. Other longer messages are not carried. */
class MidiHandoff final
{
public:
    /** The most events that can wait for the message thread; later ones are dropped. */
    static constexpr int capacity = 1024;

    MidiHandoff() noexcept = default;

    /** Audio thread: queues the buffer's events in order. Returns true when at least one
        event was queued. */
    bool publish (const juce::MidiBuffer& midi) noexcept;

    /** Any thread: true while events wait to be taken. */
    bool hasPending() const noexcept;

    /** Message thread: replaces destination's contents with every waiting event, in the
        order published, giving the k-th event the sample position k. Returns false when
        nothing was waiting (destination is then left as it is). */
    bool take (juce::MidiBuffer& destination);

private:
    struct Event
    {
        std::array<juce::uint8, 3> bytes {};
        juce::uint8 size = 0;
    };

    juce::AbstractFifo fifo { capacity + 1 };   // the queue holds one slot fewer than its size
    std::array<Event, capacity + 1> events {};

    JUCE_DECLARE_NON_COPYABLE (MidiHandoff)
};
