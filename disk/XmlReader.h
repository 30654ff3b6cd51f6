#pragma once

#include "TextLimits.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** The one reader of XML text from outside: it checks a text and builds the element tree
    of what it checked, so no other parser ever reads that text. The text may hold only
    what the program's own documents hold: an optional XML declaration at the start, then
    one root element of nested elements with quoted attributes (their values with the five
    named and the numeric character references), whitespace between the tags, and nothing
    but whitespace after the root.

    Everything else is refused: text that is not UTF-8 as StrictUtf8 defines it, comments,
    processing instructions after the declaration, CDATA, a DOCTYPE, text inside an
    element, "<" in an attribute value, an attribute name given twice in one tag, a close
    tag that names another element, nesting deeper than TextLimits::maximumNesting (or
    the depth a caller asks for), and more than TextLimits::maximumXmlElements elements or
    maximumXmlAttributes attributes. The framework's parser
    recurses once per level, loops for ever on some of those forms (a processing
    instruction followed by text) and reads overlong UTF-8 forms as the markup they hide;
    here every form is read in one pass, without recursion, in time and memory that grow
    with the text alone.

    The tree is the one the framework's parser makes of an accepted text: the same tags,
    attributes in the order written, values with their references decoded as it decodes
    them, and no text elements. Every reference the framework's writer writes is read, so
    a tree it writes reads back the same. Any thread. */
class XmlReader final
{
public:
    /** The document of a text of length bytes, or null when the text has any other form
        than the above or nests elements that have content deeper than maximumDepth (1 to
        TextLimits::maximumNesting; a document written inside another one takes less, so
        that the whole stays within the limit). The text ends after length bytes, or at a
        zero byte before that, where the framework's parser stops too. Never reads past
        length. */
    static std::unique_ptr<juce::XmlElement> parse (const char* text, size_t length,
                                                    int maximumDepth = TextLimits::maximumNesting);
};
