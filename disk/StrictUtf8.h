#pragma once

#include <cstddef>

/** UTF-8 as RFC 3629 defines it: no overlong forms, no surrogate halves, nothing past
    U+10FFFF. The framework's own check takes overlong forms (C0 BC for '<'), which its
    decoder then reads as the character they hide; every text from outside is judged here
    instead, so that a check and the reader after it see the same characters. Any thread. */
class StrictUtf8 final
{
public:
    /** The length in bytes (1 to 4) of the well-formed character that starts at p, or 0 when
        the bytes from p up to end start none. A zero byte is a character of length 1. */
    static int characterLength (const unsigned char* p, const unsigned char* end) noexcept;

    /** True when all numBytes bytes are well-formed characters. */
    static bool isValid (const char* text, size_t numBytes) noexcept;
};
