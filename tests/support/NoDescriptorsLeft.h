#pragma once

#include <sys/resource.h>
#include <unistd.h>

namespace test
{
/** While alive, this process cannot open another file, as a host that ran out of file
    descriptors: its descriptor limit is lowered to the descriptors already open (root is
    held to it too). */
class ScopedNoDescriptorsLeft final
{
public:
    ScopedNoDescriptorsLeft()
    {
        ::getrlimit (RLIMIT_NOFILE, &previous);
        const int next = ::dup (0); // the lowest free descriptor
        if (next >= 0)
            ::close (next);

        rlimit lowered = previous;
        lowered.rlim_cur = (rlim_t) (next >= 0 ? next : 0);
        ::setrlimit (RLIMIT_NOFILE, &lowered);
    }

    ~ScopedNoDescriptorsLeft() { ::setrlimit (RLIMIT_NOFILE, &previous); }

    ScopedNoDescriptorsLeft (const ScopedNoDescriptorsLeft&) = delete;
    ScopedNoDescriptorsLeft& operator= (const ScopedNoDescriptorsLeft&) = delete;

private:
    rlimit previous {};
};
} // namespace test
