#include "AllocationCounter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
 #define VESKA_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define VESKA_TEST_ADDRESS_SANITIZER 1
 #endif
#endif
#ifndef VESKA_TEST_ADDRESS_SANITIZER
 #define VESKA_TEST_ADDRESS_SANITIZER 0
#endif

namespace
{
constexpr int recordedStacks = 4;
constexpr int framesPerStack = 32;

// Per thread, so only the counting thread's own allocations are seen. This is static
// thread-local storage of the test program itself: reaching it never allocates, which the
// allocation functions below rely on.
thread_local long allocations = 0;
thread_local long releases = 0;
// Allocations and releases together, in the order they came, for the recorded stacks.
thread_local long events = 0;
thread_local int activeCounters = 0;
// Set while this file takes or prints a call stack, which may allocate: not the code under test.
thread_local bool describing = false;
thread_local long firstRecorded = 0;
thread_local void* stacks[recordedStacks][framesPerStack];
thread_local int stackDepths[recordedStacks];
thread_local bool recordedRelease[recordedStacks];

void record (bool release) noexcept
{
    const auto index = events++ - firstRecorded;
    if (index >= 0 && index < recordedStacks)
    {
        describing = true;
        recordedRelease[index] = release;
        stackDepths[index] = backtrace (stacks[index], framesPerStack);
        describing = false;
    }
}

void countAllocation() noexcept
{
    if (activeCounters == 0 || describing)
        return;

    ++allocations;
    record (false);
}

void countRelease() noexcept
{
    if (activeCounters == 0 || describing)
        return;

    ++releases;
    record (true);
}

// The first call of backtrace loads the unwinder, allocating; a counter never counts that.
// Then one allocation, one free and one unmapping made on purpose must each be seen, or
// every count would be a silent zero (a build where the replacements below are not the
// ones the program calls).
void checkCountingWorks()
{
    void* frame = nullptr;
    backtrace (&frame, 1);

    const auto pageSize = (size_t) sysconf (_SC_PAGESIZE);
    void* page = mmap (nullptr, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    ++activeCounters;
    const auto before = allocations;
    const auto releasesBefore = releases;
    const auto eventsBefore = events;
    void* (*volatile allocateFunction) (size_t) = std::malloc;
    void (*volatile freeFunction) (void*) = std::free;
    freeFunction (allocateFunction (16));
    const bool freeSeen = releases == releasesBefore + 1;
    int (*volatile unmapFunction) (void*, size_t) = munmap;
    const bool unmapped = page != MAP_FAILED && unmapFunction (page, pageSize) == 0;
    const bool seen = allocations == before + 1 && freeSeen && releases == releasesBefore + 2 && unmapped;
    allocations = before;
    releases = releasesBefore;
    events = eventsBefore;
    --activeCounters;

    if (! seen)
    {
        std::fputs ("AllocationCounter: this test program's allocations, frees or unmappings are not being counted\n", stderr);
        std::abort();
    }
}
} // namespace

namespace test
{
AllocationCounter::AllocationCounter() noexcept
{
    static const bool checked = (checkCountingWorks(), true);
    (void) checked;

    ++activeCounters;
    startCount = allocations;
    startFrees = releases;
    startEvents = events;
    firstRecorded = events;
}

AllocationCounter::~AllocationCounter() { --activeCounters; }

long AllocationCounter::count() const noexcept { return allocations - startCount; }

long AllocationCounter::frees() const noexcept { return releases - startFrees; }

std::string AllocationCounter::firstCallStacks() const
{
    const bool wasDescribing = describing;
    describing = true;

    std::string text;
    const auto recorded = firstRecorded == startEvents ? std::min (events - startEvents, (long) recordedStacks) : 0L;
    for (long i = 0; i < recorded; ++i)
    {
        text += (recordedRelease[i] ? "release " : "allocation ") + std::to_string (i + 1) + ":\n";
        if (auto** frames = backtrace_symbols (stacks[i], stackDepths[i]))
        {
            for (int frame = 0; frame < stackDepths[i]; ++frame)
                text.append ("    ").append (frames[frame]).append ("\n");
            std::free (frames);
        }
    }

    describing = wasDescribing;
    return text;
}
} // namespace test

#if VESKA_TEST_ADDRESS_SANITIZER
// The sanitizer calls these on the allocating thread after each allocation of its own
// allocator, which serves the whole malloc family and operator new.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                         void (*) (const volatile void*));

namespace
{
void onSanitizerAllocation (const volatile void*, size_t) { countAllocation(); }
void onSanitizerRelease (const volatile void*) { countRelease(); }

[[maybe_unused]] const int sanitizerHooksInstalled =
    __sanitizer_install_malloc_and_free_hooks (onSanitizerAllocation, onSanitizerRelease);
} // namespace
#else
// The malloc family of the whole process (libraries and plug-ins included, as the program's
// own definitions come first in symbol lookup): each counts, then calls glibc's allocator by
// the internal names glibc exports for this purpose. Nothing is looked up at run time, so
// there is no dlsym (which may itself allocate) to bootstrap.
extern "C"
{
void* __libc_malloc (size_t) noexcept;
void* __libc_calloc (size_t, size_t) noexcept;
void* __libc_realloc (void*, size_t) noexcept;
void __libc_free (void*) noexcept;
void* __libc_memalign (size_t, size_t) noexcept;
void* __libc_valloc (size_t) noexcept;
void* __libc_pvalloc (size_t) noexcept;

void* malloc (size_t size) noexcept
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* block, size_t size) noexcept
{
    // With a block and no size, realloc only frees; with both, it may move the block.
    if (block == nullptr || size != 0)
        countAllocation();
    if (block != nullptr)
        countRelease();
    return __libc_realloc (block, size);
}

void* reallocarray (void* block, size_t count, size_t size) noexcept
{
    size_t bytes = 0;
    if (__builtin_mul_overflow (count, size, &bytes))
    {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc (block, bytes);
}

void free (void* block) noexcept
{
    if (block != nullptr)
        countRelease();
    __libc_free (block);
}

void* memalign (size_t alignment, size_t size) noexcept
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    if (alignment == 0 || alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    countAllocation();
    void* block = __libc_memalign (alignment, size);
    if (block == nullptr)
        return ENOMEM;

    *result = block;
    return 0;
}

void* valloc (size_t size) noexcept
{
    countAllocation();
    return __libc_valloc (size);
}

void* pvalloc (size_t size) noexcept
{
    countAllocation();
    return __libc_pvalloc (size);
}
}
#endif

// Unmapping, in every build (this sanitizer does not intercept it): what gives a large
// block back to the system when a program maps its own memory. glibc's own free unmaps
// without this symbol, and is counted as a free.
extern "C" int munmap (void* address, size_t length) noexcept
{
    countRelease();
    return (int) syscall (SYS_munmap, address, length);
}

// operator new in every form goes through malloc (counted there, once); the deletes free
// what it gave. Under the sanitizer they reach its allocator through the same calls.
namespace
{
void* allocate (std::size_t size)
{
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t> (alignment);
    if (auto* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

// The no-throw forms (std::stable_sort's temporary buffer uses them) must come from the same
// allocator as the plain deletes above, or the sanitizer reports a mismatch.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
