#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The program's one reader of JSON text: it checks the text and builds the tree in the
    same pass, so what it judged is exactly what the program holds. (The framework's parser
    recurses once per nesting level, overflows on long numbers, reads 0E+367 as infinity and
    numbers below 1e-308 as 0, drops the backslash of an unknown escape and turns escaped
    surrogates into text that is not UTF-8; it is not used on text from outside.)

    A text is read only when it is:

    - valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF) without a zero
      byte, and only inside strings beyond ASCII;
    - an object or an array at the root with nothing but whitespace (space, bytes 9 to 13)
      after it, nested no deeper than TextLimits::maximumNesting;
    - keys in double quotes, not empty; values as the program's files have always been read
      (strings in double or single quotes, numbers, true, false, null), and a comma before a
      closing bracket;
    - escapes \" \' \\ \/ \a \b \f \n \r \t and \u with four hex digits naming a
      character other than zero; a character above U+FFFF stands as itself (in UTF-8) or
      as an escaped pair of surrogates, high then low, as standard JSON writers write it
      ("\ud83c\udfb8"), which is read as that one character; a surrogate half without its
      partner is refused;
    - numbers of the form -?digits(.digits)?([eE][+-]?digits)? with at most
      TextLimits::maximumIntegerDigits, maximumFractionDigits and maximumExponentDigits
      digits, whose value is within the range of a double (NumberForm::readDecimal).

    The tree has the types the framework's parser gives: an object is a DynamicObject with
    its properties in the order of the text (a key given twice keeps its first place and its
    last value), an array an Array<var>; a number without a fraction or an exponent is an
    int when its magnitude is below 2^31 and an int64 otherwise, any other number a double,
    rounded correctly to the nearest one (a number too small for a double is 0 of its sign);
    true and false are bools, null a void var.

    One pass, no recursion: the stack it uses does not grow with the input. Any thread but
    the audio thread (the tree is allocated). */
class JsonReader final
{
public:
    /** The tree of the numBytes of text, or a void var when the text is not a document of
        the form described above. */
    static juce::var parse (const char* text, size_t numBytes);
};
