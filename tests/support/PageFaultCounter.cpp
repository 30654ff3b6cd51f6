#include "PageFaultCounter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <link.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

// Linux 5.14 and later; older kernels refuse them, and the pages are read one by one instead.
#ifndef MADV_POPULATE_READ
 #define MADV_POPULATE_READ 22
#endif
#ifndef MADV_POPULATE_WRITE
 #define MADV_POPULATE_WRITE 23
#endif

namespace
{
long faultsOfThisThread() noexcept
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

uintptr_t pageSize() noexcept { return (uintptr_t) sysconf (_SC_PAGESIZE); }

/** Maps the pages of [begin, end) into the process. Writable ones are populated as written,
    which gives each page of a private mapping its own copy without changing what it holds
    (reading alone would leave the first write to fault). */
void makeResident (uintptr_t begin, uintptr_t end, bool writable) noexcept
{
    const auto page = pageSize();
    begin = begin / page * page;
    end = (end + page - 1) / page * page;
    if (begin >= end)
        return;

    auto* const start = reinterpret_cast<void*> (begin);
    if (writable && madvise (start, end - begin, MADV_POPULATE_WRITE) == 0)
        return;
    if (madvise (start, end - begin, MADV_POPULATE_READ) == 0)
        return;

    for (auto address = begin; address < end; address += page)
        (void) *reinterpret_cast<const volatile char*> (address);
}

/** Every loaded segment of one object (the program, a library, the vDSO): code, constants,
    initialised and zero-initialised static data. */
int makeObjectResident (dl_phdr_info* object, size_t, void*) noexcept
{
    // The part of the writable segment that the loader made read-only after relocating it.
    uintptr_t readOnlyEnd = 0;
    for (int i = 0; i < object->dlpi_phnum; ++i)
    {
        const auto& header = object->dlpi_phdr[i];
        if (header.p_type == PT_GNU_RELRO)
            readOnlyEnd = (object->dlpi_addr + header.p_vaddr + header.p_memsz) / pageSize() * pageSize();
    }

    for (int i = 0; i < object->dlpi_phnum; ++i)
    {
        const auto& header = object->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_R) == 0)
            continue;

        const uintptr_t begin = object->dlpi_addr + header.p_vaddr;
        const uintptr_t end = begin + header.p_memsz;
        if ((header.p_flags & PF_W) == 0)
        {
            makeResident (begin, end, false);
            continue;
        }

        const auto writableBegin = std::clamp (readOnlyEnd, begin, end);
        makeResident (begin, writableBegin, false);
        makeResident (writableBegin, end, true);
    }
    return 0;
}

/** Writes a stretch of this thread's stack below the caller's frame, so the first use of
    the stack by the code under test is not counted against it. */
[[gnu::noinline]] void touchStack() noexcept
{
    volatile char stack[512 * 1024];
    for (size_t i = 0; i < sizeof (stack); i += 1024)
        stack[i] = 0;
}
} // namespace

namespace test
{
PageFaultCounter::PageFaultCounter() noexcept
{
    dl_iterate_phdr (makeObjectResident, nullptr);
    touchStack();
    startCount = faultsOfThisThread();
}

long PageFaultCounter::count() const noexcept { return faultsOfThisThread() - startCount; }
} // namespace test
