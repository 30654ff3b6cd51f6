#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/** Host program changes waiting for the message thread, in the order they were made.

    Any thread may push, several at once (a host's audio thread, its interface thread, the
    plug-in framework's own message thread): a push never locks, waits or allocates. Only one
    thread at a time may take or drop requests; the processor does both under its state lock,
    so a state restore can drop what was asked before it without a request slipping past it
    half taken.

    A push that is still under way when requests are taken or dropped is neither: it waits
    for the next take, as a request made after them. */
class ProgramRequestQueue final
{
public:
    /** The most requests that can wait; a push beyond them is dropped. */
    static constexpr int capacity = 32;

    ProgramRequestQueue() noexcept;

    /** Any thread: queues program (1 or more; other values are ignored). Returns false when
        it was not queued. */
    bool push (int program) noexcept;

    /** The taking thread: the oldest waiting request, removed from the queue, or 0 when none
        waits. */
    int pop() noexcept;

    /** The taking thread: drops every waiting request. Returns how many were dropped. */
    int clear() noexcept;

    /** Any thread: true while a request waits (or is being pushed). */
    bool hasPending() const noexcept;

private:
    // Tickets count every request ever reserved (writeTicket) and taken (readTicket); a
    // 64-bit count never wraps. Slot ticket % capacity holds the ticket's program once its
    // push has finished, 0 before that and after it was taken.
    std::array<std::atomic<int>, capacity> slots;
    std::atomic<std::uint64_t> writeTicket { 0 };
    std::atomic<std::uint64_t> readTicket { 0 };

    ProgramRequestQueue (const ProgramRequestQueue&) = delete;
    ProgramRequestQueue& operator= (const ProgramRequestQueue&) = delete;
};
