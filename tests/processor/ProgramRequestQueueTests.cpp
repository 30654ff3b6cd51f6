#include <gtest/gtest.h>
#include "processor/ProgramRequestQueue.h"

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

TEST (ProgramRequestQueue, requestsFromSeveralThreadsAtOnceAllArriveInOrderAndNoneIsRefusedWhileThereIsRoom)
{
    // Four threads push while one takes: none lost, none twice, each thread's in its order.
    // Each thread keeps at most seven requests waiting, so the queue never holds more than 28
    // of its 32: a push refused here was refused with room to spare, and would have been
    // lost by a caller that cannot wait.
    constexpr int numThreads = 4;
    constexpr int perThread = 50000;
    constexpr int maxWaitingPerThread = 7;
    static_assert (numThreads * maxWaitingPerThread < ProgramRequestQueue::capacity);

    ProgramRequestQueue queue;
    std::atomic<bool> go { false }, stop { false };
    std::atomic<int> refusals { 0 };
    std::array<std::atomic<int>, numThreads> taken {};
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([&, t] {
            while (! go)
                std::this_thread::yield();
            // Program numbers encode thread and position.
            for (int i = 0; i < perThread && ! stop; ++i)
            {
                while (! stop && i - taken[(size_t) t].load() >= maxWaitingPerThread)
                    std::this_thread::yield();
                while (! stop && ! queue.push (1 + t * perThread + i))
                    ++refusals;
            }
        });
    }

    // A request out of its place ends the taking; a lost one leaves the taker waiting, until
    // the time runs out. Either way the threads are stopped and joined before the test fails.
    std::string fault;
    std::vector<int> next (numThreads, 0);
    int takenInAll = 0;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    go = true;
    while (takenInAll < numThreads * perThread && fault.empty())
    {
        const auto program = queue.pop();
        if (program == 0)
        {
            if (std::chrono::steady_clock::now() > giveUpAt)
                fault = "only " + std::to_string (takenInAll) + " requests arrived";
            std::this_thread::yield();
            continue;
        }

        const int thread = (program - 1) / perThread;
        const int position = (program - 1) % perThread;
        if (thread < 0 || thread >= numThreads || position != next[(size_t) thread])
        {
            fault = "request " + std::to_string (program) + " arrived out of its place";
            break;
        }
        ++next[(size_t) thread];
        ++taken[(size_t) thread];
        ++takenInAll;
    }

    stop = true;
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ (fault, "");
    EXPECT_EQ (refusals.load(), 0) << "pushes refused while the queue had room";
    EXPECT_EQ (queue.pop(), 0);
    EXPECT_FALSE (queue.hasPending());
}

TEST (ProgramRequestQueue, aFullQueueDropsTheNewestAndClearDropsEverythingWaiting)
{
    ProgramRequestQueue queue;
    EXPECT_FALSE (queue.push (0)) << "0 is no request";
    EXPECT_FALSE (queue.push (-3));

    for (int i = 1; i <= ProgramRequestQueue::capacity; ++i)
        ASSERT_TRUE (queue.push (i));
    EXPECT_FALSE (queue.push (99));
    EXPECT_EQ (queue.pop(), 1);
    EXPECT_TRUE (queue.push (99)) << "room again once one was taken";

    EXPECT_EQ (queue.clear(), ProgramRequestQueue::capacity);
    EXPECT_FALSE (queue.hasPending());
    EXPECT_EQ (queue.pop(), 0);

    EXPECT_TRUE (queue.push (7));
    EXPECT_TRUE (queue.hasPending());
    EXPECT_EQ (queue.pop(), 7) << "what comes after a clear is kept";
}
