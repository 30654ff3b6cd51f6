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

    Every value is written here, within the forms and limits JsonReader takes
    (TextLimits, NumberForm), so that whatever is written reads back: a double in the
    shortest form that reads back as the same double (1e+17, 0.000987654321098765,
    1.2345678901234567e-05), always with a point or an exponent, so it reads back as a
    double; an integer as its digits; true, false; void and undefined (which JSON has no
    form for) as null, as are infinity and NaN. (JUCE's own writer gives some doubles more
    fraction digits than the reader takes and others too few to read back the same, and
    writes 19-digit integers and a bare "undefined".)

    A tree that holds what the reader has no form for is not written at all: an integer of
    more than TextLimits::maximumIntegerDigits digits, a property with an empty name,
    nesting deeper than TextLimits::maximumNesting, a method, binary data or an object
    that is not a DynamicObject. Its text is empty, which no reader takes, so a caller
    that checks what it writes (StageModeDocument::write) refuses it. */
class JsonWriter final
{
public:
    /** The text of a whole document, or an empty text when the tree holds something the
        reader has no form for (above). A value that is no object or array is written as it
        would stand inside a document. Any thread. */
    static juce::String toText (const juce::var& value);

private:
    static bool write (juce::MemoryOutputStream& out, const juce::var& value, int indent, int depth);
    static void writeString (juce::MemoryOutputStream& out, const juce::String& text);
};
