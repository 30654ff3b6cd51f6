#pragma once

#include <atomic>

/** Reads of a parameter's raw value (the value in its own units) as the audio thread
    needs them. A null pointer (not yet bound) reads as off / 0. */
namespace RawParameter
{
/** A switch is on when its raw value is not 0. */
inline bool isOn (const std::atomic<float>* value) noexcept
{
    return value != nullptr && value->load (std::memory_order_relaxed) != 0.0f;
}

/** The raw value, 0 when unbound. */
inline float get (const std::atomic<float>* value) noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

/** A mode selector is read as an integer by truncation. */
inline int mode (const std::atomic<float>* value) noexcept
{
    return static_cast<int> (get (value));
}
} // namespace RawParameter
