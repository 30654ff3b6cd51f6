#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** An exclusive advisory lock on a folder, held for the object's lifetime: instances of the
    program in other processes (a standalone program and a plug-in host, two hosts) that
    read, change and replace a shared file in the folder take turns, so none of them writes
    over a change another made after it had read the file. The lock is on the folder, not
    on the file, because a replaced file is a new file.

    Taking it waits at most timeoutMs and then goes on without it (a process stopped while
    holding it must not stop this one): isHeld() tells. Programs that do not take it (a
    text editor) are not held back. Instances in one process take turns on the message
    thread anyway; the lock is released by the system when a process ends. Message thread. */
class FolderLock final
{
public:
    FolderLock (const juce::File& folder, int timeoutMs);
    ~FolderLock();

    /** True when the lock was taken. */
    bool isHeld() const noexcept { return held; }

    /** How many locks in this process found the folder locked at their first try and
        began to wait, so far. */
    static int waitsBegun() noexcept { return waitCount.load(); }

private:
    int descriptor = -1;
    bool held = false;
    static std::atomic<int> waitCount;

    JUCE_DECLARE_NON_COPYABLE (FolderLock)
};
