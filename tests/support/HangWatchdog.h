#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace test
{
/** Ends the test process with a failure when the scope it guards runs longer than a bound:
    for code that, when it regresses, hangs in a loop nothing can interrupt (the framework's
    XML parser), so the run fails instead of stalling. The bound is far above the normal
    time, also on a busy machine under the sanitizers. */
class HangWatchdog final
{
public:
    explicit HangWatchdog (std::string what, std::chrono::seconds bound = std::chrono::seconds (60))
        : watcher ([this, what = std::move (what), bound]
          {
              std::unique_lock<std::mutex> lock (mutex);
              if (condition.wait_for (lock, bound, [this] { return finished; }))
                  return;

              std::fprintf (stderr, "\n%s did not finish within %d s: it hangs\n", what.c_str(), (int) bound.count());
              std::fflush (stderr);
              std::_Exit (EXIT_FAILURE);
          })
    {
    }

    ~HangWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        condition.notify_all();
        watcher.join();
    }

    HangWatchdog (const HangWatchdog&) = delete;
    HangWatchdog& operator= (const HangWatchdog&) = delete;

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
    std::thread watcher;
};
} // namespace test
