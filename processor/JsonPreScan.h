#pragma once

#include <cstddef>

/** A check of a JSON text before the framework's parser sees it. That parser recurses once
    per nesting level (a file of a few ten thousand '[' overflows the stack), overflows a
    signed integer on long numbers and exponents, reads past the end after a lone '-', drops
    the backslash of an unknown escape and turns escaped surrogates into text that is not
    UTF-8. The check accepts only what that parser reads safely and exactly:

    - valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF) without a zero
      byte, and only inside strings beyond ASCII;
    - an object or an array at the root with nothing but whitespace after it, nested no
      deeper than maximumNesting;
    - keys in double quotes, not empty; values as the parser knows them (strings in double
      or single quotes, numbers, true, false, null), and a comma before a closing bracket;
    - escapes \" \' \\ \/ \a \b \f \n \r \t and \u with four hex digits naming neither zero
      nor a surrogate half (so a character above U+FFFF must stand as itself, in UTF-8);
    - numbers of the form -?digits(.digits)?([eE][+-]?digits)? with at most
      maximumIntegerDigits, maximumFractionDigits and maximumExponentDigits digits.

    One pass, no recursion, no allocation; the stack it uses does not grow with the input.
    Any thread. */
class JsonPreScan final
{
public:
    /** Deepest nesting of objects and arrays accepted. The program's own documents are
        three deep (root, "scenes", one scene). */
    static constexpr int maximumNesting = 32;

    /** Longest integer part of a number: 18 digits always fit the parser's 64-bit integer. */
    static constexpr int maximumIntegerDigits = 18;

    /** Longest fraction of a number. The parser keeps 18 digits of a number, leading zeros
        of a fraction among them: a longer fraction could lose all of its value. */
    static constexpr int maximumFractionDigits = 18;

    /** Longest exponent of a number: the parser's 32-bit exponent overflows past nine
        digits, and four already reach beyond any double. */
    static constexpr int maximumExponentDigits = 4;

    /** True when the numBytes of text are a document the framework's parser reads safely
        and exactly, as described above. */
    static bool isAcceptable (const char* text, size_t numBytes) noexcept;
};
