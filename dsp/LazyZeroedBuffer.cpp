#include "LazyZeroedBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
 #include <sys/mman.h>
 #include <unistd.h>
 #define VESKA_HAS_MMAP 1
#else
 #define VESKA_HAS_MMAP 0
#endif

namespace
{
// Below this the block is small enough that a zeroed heap allocation is as cheap: at
// 64 KB and more the heap may have to wipe and fault in pages a mapping leaves untouched.
constexpr size_t mapThresholdBytes = 64 * 1024;
} // namespace

LazyZeroedBuffer::LazyZeroedBuffer (size_t countToUse) : count (countToUse)
{
    if (count == 0)
        return;

    const auto bytes = count * sizeof (float);

#if VESKA_HAS_MMAP
    // A private anonymous mapping always starts as zero pages; the heap may hand back
    // memory it has used before, which calloc would have to wipe (and so make resident).
    if (bytes >= mapThresholdBytes)
    {
        void* block = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();

        samples = static_cast<float*> (block);
        mappedBytes = bytes;
        return;
    }
#endif

    samples = static_cast<float*> (std::calloc (count, sizeof (float)));
    if (samples == nullptr)
        throw std::bad_alloc();
}

LazyZeroedBuffer::~LazyZeroedBuffer()
{
    release();
}

LazyZeroedBuffer::LazyZeroedBuffer (LazyZeroedBuffer&& other) noexcept
    : samples (std::exchange (other.samples, nullptr)),
      count (std::exchange (other.count, 0)),
      mappedBytes (std::exchange (other.mappedBytes, 0))
{
}

LazyZeroedBuffer& LazyZeroedBuffer::operator= (LazyZeroedBuffer&& other) noexcept
{
    if (this != &other)
    {
        release();
        samples = std::exchange (other.samples, nullptr);
        count = std::exchange (other.count, 0);
        mappedBytes = std::exchange (other.mappedBytes, 0);
    }
    return *this;
}

void LazyZeroedBuffer::makeResident (size_t countToMake) noexcept
{
    const auto floats = std::min (countToMake, count);
    if (floats == 0)
        return;

#if VESKA_HAS_MMAP
    const auto pageBytes = (size_t) std::max (4096L, sysconf (_SC_PAGESIZE));
#else
    const size_t pageBytes = 4096;
#endif

#if defined(MADV_POPULATE_WRITE)
    // One call maps every page writable (Linux 5.14 and later); older kernels refuse it, and
    // the pages are touched one by one instead.
    if (mappedBytes > 0 && madvise (samples, floats * sizeof (float), MADV_POPULATE_WRITE) == 0)
        return;
#endif

    // Rewriting one float of each page with its own value faults the page in as written
    // (a read alone would only map the shared zero page) and leaves the contents as they are.
    const auto stride = pageBytes / sizeof (float);
    const auto firstInPage = (size_t) (((uintptr_t) samples % pageBytes) / sizeof (float));
    volatile float* const touched = samples;
    for (size_t i = 0; i < floats; i = i - (i + firstInPage) % stride + stride)
        touched[i] = touched[i];
}

void LazyZeroedBuffer::release() noexcept
{
#if VESKA_HAS_MMAP
    if (mappedBytes > 0)
        munmap (samples, mappedBytes);
    else
#endif
        std::free (samples);

    samples = nullptr;
    count = 0;
    mappedBytes = 0;
}
