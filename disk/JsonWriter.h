#pragma once

#include <juce_core/juce_core.h>

/** Turns a parsed JSON tree (`juce::var`) into the text form of the program's JSON files:
    one property per line, two spaces of indentation per level, "key": value, a comma after
    every property but the last, CRLF line ends and no line end after the final brace.
    Properties keep their order.

    Strings are written as raw UTF-8; only a quotation mark and a backslash are escaped
    with a backslash, backspace, tab, line feed, form feed and carriage return as \b \t
    \n \f \r, and every other character below 0x20 as \u with four lower-case hex digits.
    A character UTF-8 cannot hold (a surrogate half, a zero or anything past U+10FFFF, which
    a text decoded from bytes that are not UTF-8 can contain) is written as U+FFFD.
    (JUCE's own writer escapes every non-ASCII character, which would change the files.)

    A double is written in the shortest form that reads back as the same double, within
    the digits JsonReader takes (1e+17, 0.000987654321098765, 1.2345678901234567e-05), and
    always with a point or an exponent, so it reads back as a double; an integer as its
    digits. JUCE's own writer gives some doubles more fraction digits than the reader takes
    (0.000987654321098765 with 19) and others too few to read back the same. */
class JsonWriter final
{
public:
    /** The text of a whole document. Any thread. */
    static juce::String toText (const juce::var& value);

private:
    static void write (juce::MemoryOutputStream& out, const juce::var& value, int indent);
    static void writeString (juce::MemoryOutputStream& out, const juce::String& text);
    static void writeDouble (juce::MemoryOutputStream& out, double number);
};
