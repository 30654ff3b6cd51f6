#include <gtest/gtest.h>
#include "processor/ProgramRequestQueue.h"

#include <atomic>
#include <thread>
#include <vector>

TEST (ProgramRequestQueue, requestsFromSeveralThreadsAtOnceAllArriveEachThreadsInItsOrder)
{
    // Four threads push while one takes: none lost, none twice, each thread's in its order.
    constexpr int numThreads = 4;
    constexpr int perThread = 2000;
    ProgramRequestQueue queue;
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([&queue, &go, t] {
            while (! go)
                std::this_thread::yield();
            // Program numbers encode thread and position; a full queue is waited out.
            for (int i = 0; i < perThread; ++i)
                while (! queue.push (1 + t * perThread + i))
                    std::this_thread::yield();
        });
    }

    std::vector<int> next (numThreads, 0);
    int taken = 0;
    go = true;
    while (taken < numThreads * perThread)
    {
        const auto program = queue.pop();
        if (program == 0)
        {
            std::this_thread::yield();
            continue;
        }

        const int thread = (program - 1) / perThread;
        const int position = (program - 1) % perThread;
        ASSERT_GE (thread, 0);
        ASSERT_LT (thread, numThreads);
        ASSERT_EQ (position, next[(size_t) thread]) << "thread " << thread;
        ++next[(size_t) thread];
        ++taken;
    }

    for (auto& thread : threads)
        thread.join();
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
