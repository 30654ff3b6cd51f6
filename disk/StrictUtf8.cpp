/*
 * Checks UTF-8 one character at a time: the lead byte fixes how many continuation bytes follow and
 * the range of the first one, and isValid steps through a buffer until a character fails or the
 * bytes run out.
 */
#include "StrictUtf8.h"

int StrictUtf8::characterLength (const unsigned char* p, const unsigned char* end) noexcept
{
    if (p >= end)
        return 0;

    const auto lead = *p;
    if (lead < 0x80)
        return 1;

    int continuations = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the first continuation byte

    // C0 and C1 could only start overlong forms, so two-byte leads begin at C2; E0 9F BF is
    // refused because E0 needs a second byte of at least A0.
    if (lead >= 0xc2 && lead <= 0xdf)       continuations = 1;
    else if (lead == 0xe0)                  { continuations = 2; low = 0xa0; }  // no overlong forms
    else if (lead == 0xed)                  { continuations = 2; high = 0x9f; } // no surrogates
    else if (lead >= 0xe1 && lead <= 0xef)  continuations = 2;
    else if (lead == 0xf0)                  { continuations = 3; low = 0x90; }  // no overlong forms
    else if (lead >= 0xf1 && lead <= 0xf3)  continuations = 3;
    else if (lead == 0xf4)                  { continuations = 3; high = 0x8f; } // up to U+10FFFF
    else                                    return 0;                           // C0, C1, F5 … FF

    // The lead and all its continuations must lie before end; E2 with one byte after it gives 0.
    if (end - p <= continuations || p[1] < low || p[1] > high)
        return 0;

    for (int i = 2; i <= continuations; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;

    return continuations + 1;
}

bool StrictUtf8::isValid (const char* text, size_t numBytes) noexcept
{
    if (text == nullptr)
        return numBytes == 0;

    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* end = p + numBytes;

    while (p < end)
    {
        const auto length = characterLength (p, end);
        if (length == 0)
            return false;
        p += length;
    }

    return true;
}
