#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** A check of an XML text before the framework's parser sees it. The text may hold only
    what the program's own documents hold: an optional XML declaration at the start, then
    one root element of nested elements with quoted attributes (their values with the five
    named and the numeric character references), whitespace between the tags, and nothing
    but whitespace after the root.

    Everything else is refused: comments, processing instructions after the declaration,
    CDATA, a DOCTYPE, text inside an element, "<" in an attribute value, an attribute name
    given twice in one tag, a close tag that names another element, nesting deeper than
    maximumDepth, and more than maximumElements elements or maximumAttributes attributes.
    The framework's parser recurses once per level, loops for ever on some of those forms (a
    processing instruction followed by text) and pools every attribute name it meets; what
    passes here it reads in time and stack that stay small.

    One pass, no recursion, nothing read past length. Any thread. */
class PlainXmlScan final
{
public:
    /** Deepest nesting of elements that have content. Our documents are two to four deep. */
    static constexpr int maximumDepth = 32;
    /** Most elements in one text. A state document holds about 90. */
    static constexpr int maximumElements = 4096;
    /** Most attributes in one text, over all its elements. A state document holds about 180. */
    static constexpr int maximumAttributes = 4096;

    /** True when the text has only the forms above. It ends after length bytes, or at a zero
        byte before that, where the framework's parser stops too. */
    static bool accepts (const char* text, size_t length);

    /** The document of a text of length bytes that is valid UTF-8 (StrictUtf8) and that accepts() takes,
        parsed by the framework's parser; null for any other text. Never reads past length. */
    static std::unique_ptr<juce::XmlElement> parse (const char* text, size_t length);
};
