#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace test
{
/** Gives the calling thread a mount namespace of its own while alive, in which a folder can
    become a small file system (a full disk) or a read-only one; the rest of the process and
    the system never see either. Needs the right to mount (root with CAP_SYS_ADMIN, as in
    the test containers): isValid() is false, and why() tells, where the system refuses it. */
class ScopedPrivateMount final
{
public:
    ScopedPrivateMount()
    {
        original = ::open ("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (original < 0)
        {
            failure = "no /proc/thread-self/ns/mnt";
            return;
        }

        if (::unshare (CLONE_NEWNS) != 0)
        {
            failure = std::string ("unshare: ") + std::strerror (errno);
            return;
        }

        entered = true;
        // Nothing mounted here may reach the namespace this thread came from.
        if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            failure = std::string ("private mounts: ") + std::strerror (errno);
    }

    ~ScopedPrivateMount()
    {
        if (entered)
            ::setns (original, CLONE_NEWNS); // the mounts made here go with the namespace
        if (original >= 0)
            ::close (original);
    }

    bool isValid() const noexcept { return entered && failure.empty(); }
    const std::string& why() const noexcept { return failure; }

    /** Makes folder (which must exist) an empty file system of the given size. */
    bool mountSmallDisk (const juce::File& folder, size_t bytes)
    {
        const auto options = "size=" + std::to_string (bytes);
        return check (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.c_str()), "tmpfs");
    }

    /** Makes folder, with what it holds, read-only for everyone, root too. */
    bool makeReadOnly (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toRawUTF8();
        return check (::mount (path, path, nullptr, MS_BIND, nullptr), "bind")
               && check (::mount (nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), "read-only");
    }

    ScopedPrivateMount (const ScopedPrivateMount&) = delete;
    ScopedPrivateMount& operator= (const ScopedPrivateMount&) = delete;

private:
    bool check (int result, const char* what)
    {
        if (result == 0)
            return true;
        failure = std::string (what) + ": " + std::strerror (errno);
        return false;
    }

    int original = -1;
    bool entered = false;
    std::string failure;
};
} // namespace test
