#pragma once

#include <string>
#include <vector>

namespace test
{
/** While alive, notes the path of every file or folder the process puts on the disk with
    fsync, in order, and makes the sync of one path fail with a given error (after it was
    done), as a disk that reports an I/O error would. The test program's own fsync stands in
    for the C library's (ScopedSyncRecorder.cpp). One at a time. */
class ScopedSyncRecorder final
{
public:
    /** failingPath: the path whose sync answers failingError; none when empty. */
    explicit ScopedSyncRecorder (std::string failingPath = {}, int failingError = 0);
    ~ScopedSyncRecorder();

    /** The paths synced so far, oldest first. */
    std::vector<std::string> syncedPaths() const;

    ScopedSyncRecorder (const ScopedSyncRecorder&) = delete;
    ScopedSyncRecorder& operator= (const ScopedSyncRecorder&) = delete;
};
} // namespace test
