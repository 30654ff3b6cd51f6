/*
 * Replaces the C library's fsync for the whole test program: each call first does the real sync
 * through the raw system call, then, while a ScopedSyncRecorder lives, records the descriptor's
 * path and may turn that success into a chosen failure. The constructor arms one shared Recording,
 * the destructor clears it, and syncedPaths copies its list, all under the same mutex that fsync
 * takes, so syncs from any thread are recorded one at a time.
 */
#include "ScopedSyncRecorder.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
struct Recording
{
    bool active = false;
    std::string failingPath;
    int failingError = 0;
    std::vector<std::string> paths;
};

std::mutex recordingMutex;
Recording recording;

std::string pathOfDescriptor (int descriptor)
{
    char path[PATH_MAX];
    const auto link = "/proc/self/fd/" + std::to_string (descriptor);
    // readlink does not end the text with a zero, so the length it returns builds the string; a
    // failure (-1) or nothing read gives an empty path.
    const auto length = ::readlink (link.c_str(), path, sizeof (path) - 1);
    return length > 0 ? std::string (path, (size_t) length) : std::string();
}
} // namespace

// Every fsync of the test program, the project's and the framework's, comes here.
extern "C" int fsync (int descriptor)
{
    const auto result = (int) ::syscall (SYS_fsync, descriptor);
    const std::lock_guard<std::mutex> lock (recordingMutex);
    // A failed real sync is neither recorded nor changed; its errno is left as the system call set
    // it.
    if (! recording.active || result != 0)
        return result;

    const auto path = pathOfDescriptor (descriptor);
    recording.paths.push_back (path);
    // The data is already on disk here, so the caller sees an error for a sync that in fact
    // succeeded.
    if (! recording.failingPath.empty() && path == recording.failingPath)
    {
        errno = recording.failingError;
        return -1;
    }

    return 0;
}

namespace test
{
ScopedSyncRecorder::ScopedSyncRecorder (std::string failingPath, int failingError)
{
    const std::lock_guard<std::mutex> lock (recordingMutex);
    recording = { true, std::move (failingPath), failingError, {} };
}

ScopedSyncRecorder::~ScopedSyncRecorder()
{
    const std::lock_guard<std::mutex> lock (recordingMutex);
    recording = {};
}

std::vector<std::string> ScopedSyncRecorder::syncedPaths() const
{
    const std::lock_guard<std::mutex> lock (recordingMutex);
    return recording.paths;
}
} // namespace test
