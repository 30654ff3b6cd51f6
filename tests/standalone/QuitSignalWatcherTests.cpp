#include "standalone/QuitSignalWatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

// The framework's shutdown after the application object (and its watcher) is gone still talks
// to the X server, and waits for ever on one that stopped answering: once a signal came, the
// forced end must outlive the watcher. Here the rest of the shutdown hangs for longer than the
// grace period, then gives up, so that a forced end that was disarmed fails the test rather
// than hanging it.
TEST (QuitSignalWatcherDeathTest, theForcedEndStaysArmedOnceASignalCameAlsoAfterTheWatcherIsGone)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            {
                QuitSignalWatcher watcher ([] (int) {});
                if (! watcher.isWatching())
                    _exit (3);

                std::raise (SIGTERM);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (QuitSignalWatcher::gracePeriodMs + 20000));
            _exit (0);
        },
        ::testing::KilledBySignal (SIGTERM), "did not finish within");
}
