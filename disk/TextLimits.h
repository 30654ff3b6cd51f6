#pragma once

/** The limits that the readers of outside text (XmlReader, JsonReader, NumberForm) and the
    writers of the program's files (JsonWriter, the settings file, the state document)
    share: a writer checks what it writes against the same numbers its reader refuses, so
    nothing the program writes is refused when it is read again. */
struct TextLimits final
{
    /** Deepest nesting: JSON objects and arrays (the root is one level), XML elements that
        have content (the root is one level; an empty element "<a/>" inside the deepest adds
        none). The program's own documents are two to four deep. */
    static constexpr int maximumNesting = 32;

    /** Most elements in one XML text. A state document holds about 90. */
    static constexpr int maximumXmlElements = 4096;

    /** Most attributes in one XML text, over all its elements. A state document holds
        about 180. */
    static constexpr int maximumXmlAttributes = 4096;

    /** Longest integer part of a JSON number: 18 digits always fit a 64-bit integer. */
    static constexpr int maximumIntegerDigits = 18;

    /** Longest fraction of a JSON number: room for the 17 significant digits that tell
        every double apart, behind a leading zero or two. */
    static constexpr int maximumFractionDigits = 18;

    /** Longest exponent of a number, JSON or XML: four already reach beyond any double. */
    static constexpr int maximumExponentDigits = 4;

    /** Longest number in an XML attribute (a parameter's value), in characters. The
        framework writes two dozen at most (-1.234567890123457e-100), NumberForm fewer
        than 30. */
    static constexpr int maximumAttributeNumberLength = 64;
};
