/*
 * Checks a JSON text in one forward pass, keeping a fixed stack of open brackets instead of
 * recursing. scanDocument alternates between two states. While a value is due, an opening bracket
 * is pushed onto open and a scalar goes to scanScalar. After a value, closing brackets are popped
 * and a comma leads to the next value, preceded by a key and colon inside an object. Each helper
 * moves the cursor p forward, checks it against end before every read, and returns false at the
 * first unacceptable byte. isAcceptable builds a fresh Scanner for each call, so calls share no
 * state.
 */
#include "JsonPreScan.h"
#include "StrictUtf8.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstring>

namespace
{
// A scanner serves one document only: p and depth are never reset, so it is built, used once and
// dropped.
class Scanner final
{
public:
    Scanner (const char* text, size_t numBytes) noexcept
        : p (reinterpret_cast<const unsigned char*> (text)), end (p + numBytes) {}

    bool scanDocument() noexcept
    {
        skipSpaces();
        // The root must be an object or an array, so a bare scalar, an empty text or one of only
        // whitespace fails here.
        if (p == end || (*p != '{' && *p != '['))
            return false;

        for (;;)
        {
            // A value is due.
            skipSpaces();
            if (p == end)
                return false;

            if (*p == '{' || *p == '[')
            {
                // depth counts the entries of open in use, so at 32 the array is full and the 33rd
                // opener fails before it would be written.
                if (depth == JsonPreScan::maximumNesting)
                    return false;

                const auto opener = (char) *p++;
                open[(size_t) depth++] = opener;
                skipSpaces();

                // An empty container such as {} or [] closes at once and counts as a whole value,
                // so control falls through to the after-value loop.
                if (p < end && *p == closerOf (opener))
                {
                    ++p;
                    --depth;
                }
                else
                {
                    // A non-empty object needs a key and a colon before its first value, while an
                    // array goes straight back to expecting a value.
                    if (opener == '{' && ! scanKeyAndColon())
                        return false;
                    continue;
                }
            }
            else if (! scanScalar())
            {
                return false;
            }

            // After a value: closing brackets, then a comma before the next value.
            for (;;)
            {
                skipSpaces();
                // Once the root has closed, skipSpaces has already passed trailing whitespace, so
                // p must stand at end; "[1] x" fails here.
                if (depth == 0)
                    return p == end;
                if (p == end)
                    return false;

                // The innermost open bracket decides which closer is accepted, so "[1}" fails at
                // the comma test below.
                const auto opener = open[(size_t) depth - 1];
                if (*p == closerOf (opener))
                {
                    ++p;
                    --depth;
                    continue;
                }

                if (*p != ',')
                    return false;
                ++p;
                skipSpaces();

                // The parser takes a comma before the closing bracket as a plain end.
                if (p < end && *p == closerOf (opener))
                {
                    // A trailing comma as in "[1,]" closes the bracket just as a closer without
                    // comma does.
                    ++p;
                    --depth;
                    continue;
                }

                if (opener == '{' && ! scanKeyAndColon())
                    return false;
                // Leaves the after-value loop so that the outer loop scans the next value.
                break;
            }
        }
    }

private:
    static char closerOf (char opener) noexcept { return opener == '{' ? '}' : ']'; }

    // The parser's whitespace: space and the bytes 9 to 13.
    static bool isSpace (unsigned char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }
    static bool isDigit (unsigned char c) noexcept { return c >= '0' && c <= '9'; }

    void skipSpaces() noexcept
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    bool scanKeyAndColon() noexcept
    {
        skipSpaces();
        // Only a double quote opens a key, and mustHoldText makes the empty key "" fail, while
        // values may use either quote.
        if (p == end || *p != '"' || ! scanString (true))
            return false;

        skipSpaces();
        if (p == end || *p != ':')
            return false;
        ++p;
        return true;
    }

    bool scanScalar() noexcept
    {
        const auto c = *p;

        if (c == '"' || c == '\'')
            return scanString (false);
        if (c == '-' || isDigit (c))
            return scanNumber();

        // Literals are matched byte for byte with no look at what follows, so "truex" consumes
        // true and then fails on x in the after-value loop.
        for (const auto* literal : { "true", "false", "null" })
        {
            const auto length = std::strlen (literal);
            if ((size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0)
            {
                p += length;
                return true;
            }
        }

        return false;
    }

    /** At the opening quote; moves past the closing one. */
    bool scanString (bool mustHoldText) noexcept
    {
        const auto quote = *p++;
        bool holdsText = false;

        for (;;)
        {
            // A zero byte or the end of input before the closing quote fails the string.
            if (p == end || *p == 0)
                return false;

            const auto c = *p;
            if (c == quote)
            {
                ++p;
                return holdsText || ! mustHoldText;
            }

            holdsText = true;

            if (c == '\\')
            {
                if (! scanEscape())
                    return false;
            }
            else if (c < 0x80)
            {
                // Any other ASCII byte, control characters included, passes one at a time.
                ++p;
            }
            else if (! scanMultiByteCharacter())
            {
                return false;
            }
        }
    }

    /** At a backslash. */
    bool scanEscape() noexcept
    {
        ++p;
        if (p == end)
            return false;

        const auto c = *p++;
        // The c != 0 test keeps strchr from matching the terminating NUL of its own list.
        if (c != 0 && std::strchr ("\"'\\/abfnrt", (int) c) != nullptr)
            return true;
        if (c != 'u' || end - p < 4)
            return false;

        int value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *p++);
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }

        // The parser ends the string at a zero, and writes each surrogate half on its own.
        return value != 0 && (value < 0xd800 || value > 0xdfff);
    }

    /** At a byte from 0x80 on: one well-formed UTF-8 sequence of a character. */
    bool scanMultiByteCharacter() noexcept
    {
        // A length of zero leaves p in place and fails the scan.
        const auto length = StrictUtf8::characterLength (p, end);
        p += length;
        return length > 0;
    }

    bool scanNumber() noexcept
    {
        if (*p == '-')
            ++p;

        // A digit must follow the optional sign, so a lone '-' or "-.5" fails here.
        if (! scanDigits (JsonPreScan::maximumIntegerDigits))
            return false;

        if (p < end && *p == '.')
        {
            ++p;
            if (! scanDigits (JsonPreScan::maximumFractionDigits))
                return false;
        }

        if (p < end && (*p == 'e' || *p == 'E'))
        {
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            // "1.5e+300" passes; "1e12345" has five exponent digits and fails.
            if (! scanDigits (JsonPreScan::maximumExponentDigits))
                return false;
        }

        return true;
    }

    /** One to maximum digits. */
    bool scanDigits (int maximum) noexcept
    {
        int count = 0;
        while (p < end && isDigit (*p))
        {
            ++p;
            // Counting stops at the first digit past the maximum, so a 19-digit integer part fails
            // without the rest being read.
            if (++count > maximum)
                return false;
        }
        return count > 0;
    }

    const unsigned char* p;
    const unsigned char* const end;
    // One opener per open bracket, kept so that its closer can be checked; entries at index depth
    // and above are stale.
    std::array<char, (size_t) JsonPreScan::maximumNesting> open {};
    int depth = 0;
};
} // namespace

bool JsonPreScan::isAcceptable (const char* text, size_t numBytes) noexcept
{
    // A null text fails before any Scanner is built, and a zero length fails in scanDocument
    // because no root bracket is found.
    return text != nullptr && Scanner (text, numBytes).scanDocument();
}
