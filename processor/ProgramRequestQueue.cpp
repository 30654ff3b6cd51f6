#include "ProgramRequestQueue.h"

ProgramRequestQueue::ProgramRequestQueue() noexcept
{
    for (auto& slot : slots)
        slot.store (0, std::memory_order_relaxed);
}

bool ProgramRequestQueue::push (int program) noexcept
{
    if (program <= 0)
        return false;

    auto ticket = writeTicket.load (std::memory_order_acquire);

    for (;;)
    {
        // The slot is free once the request that used it a lap ago has been taken: the taker
        // empties a slot before it moves readTicket past it. The ticket may be stale by the
        // time readTicket is read: other threads may have pushed and the taker taken past
        // it. Such a ticket is read again; only a current one can show a full queue.
        const auto read = readTicket.load (std::memory_order_acquire);
        if (ticket < read)
        {
            ticket = writeTicket.load (std::memory_order_acquire);
            continue;
        }

        if (ticket - read >= (std::uint64_t) capacity)
            return false;

        if (writeTicket.compare_exchange_weak (ticket, ticket + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            break;
    }

    slots[(std::size_t) (ticket % capacity)].store (program, std::memory_order_release);
    return true;
}

int ProgramRequestQueue::pop() noexcept
{
    const auto ticket = readTicket.load (std::memory_order_relaxed);
    auto& slot = slots[(std::size_t) (ticket % capacity)];

    // Empty: nothing reserved, or a push that reserved its ticket and has not finished. Later
    // tickets wait behind it, so the order stays the order of reservation.
    const auto program = slot.load (std::memory_order_acquire);
    if (program == 0)
        return 0;

    slot.store (0, std::memory_order_relaxed);
    readTicket.store (ticket + 1, std::memory_order_release);
    return program;
}

int ProgramRequestQueue::clear() noexcept
{
    int dropped = 0;
    while (pop() != 0)
        ++dropped;
    return dropped;
}

bool ProgramRequestQueue::hasPending() const noexcept
{
    return writeTicket.load (std::memory_order_acquire) != readTicket.load (std::memory_order_acquire);
}
