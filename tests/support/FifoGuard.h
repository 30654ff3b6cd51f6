#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace test
{
/** Named pipes at the given paths, each replacing whatever file was there. Should a
    reader block on one, the guard opens it for writing after a bound and closes it again
    (the reader then sees an empty file), so a regression fails the test instead of hanging
    the run. */
class FifoGuard final
{
public:
    explicit FifoGuard (std::vector<juce::File> places, std::chrono::seconds bound = std::chrono::seconds (10))
        : files (std::move (places))
    {
        for (const auto& file : files)
        {
            file.getParentDirectory().createDirectory();
            file.deleteFile();
            made = ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0 && made;
        }

        watcher = std::thread ([this, bound]
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (condition.wait_for (lock, bound, [this] { return finished; }))
                return;

            // Whoever blocks in open() is let go; poll, since the reader may come late.
            while (! finished)
            {
                for (const auto& file : files)
                {
                    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                    {
                        released = true;
                        ::close (fd);
                    }
                }
                condition.wait_for (lock, std::chrono::milliseconds (50));
            }
        });
    }

    ~FifoGuard()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        condition.notify_all();
        watcher.join();

        for (const auto& file : files)
            ::unlink (file.getFullPathName().toRawUTF8());
    }

    bool allMade() const noexcept { return made; }

    /** True when some reader had to be let go. */
    bool hadToRelease() const noexcept { return released; }

private:
    std::vector<juce::File> files;
    bool made = true;
    std::atomic<bool> released { false };
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
    std::thread watcher;
};
} // namespace test
