#pragma once

#include <string>
#include <vector>

namespace test
{
/** Markup written with overlong UTF-8 forms: C0 BC for '<' and C0 A2 for '"'. A reader
    that takes the bytes as they stand sees one attribute value; one that decodes them as
    the framework's UTF-8 reader does sees the markup. */
inline std::string hiddenMarkup (const std::string& markup)
{
    std::string hidden;
    for (const auto c : markup)
        hidden += c == '<' ? std::string ("\xc0\xbc") : c == '"' ? std::string ("\xc0\xa2") : std::string (1, c);
    return hidden;
}

/** A root element whose one attribute hides, for a decoding reader, the end of that
    attribute and the given content inside the root. */
inline std::string rootHiding (const std::string& root, const std::string& content)
{
    return "<" + root + " x=\"" + hiddenMarkup ("\">" + content + "</" + root + ">") + "\"/>";
}

struct HiddenMarkupCase
{
    const char* name;
    std::string text;
};

/** The three shapes a file from outside used to hide in a root of the given tag: elements
    nested as deep as a text of at most maximumLength bytes holds (the framework's parser
    overflows the stack), a processing instruction followed by text (it loops for ever),
    and one element (it reads a value nobody checked). */
inline std::vector<HiddenMarkupCase> hiddenMarkupCases (const std::string& root, const std::string& element, size_t maximumLength)
{
    const auto frame = rootHiding (root, {}).size();
    const auto levels = (maximumLength - frame) / hiddenMarkup ("<a>").size();
    std::string nested;
    for (size_t i = 0; i < levels; ++i)
        nested += "<a>";

    return { { "elements nested deeper than any stack holds", rootHiding (root, nested) },
             { "a processing instruction followed by text", rootHiding (root, "<?a?>b") },
             { "an element", rootHiding (root, element) } };
}
} // namespace test
