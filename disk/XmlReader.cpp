#include "XmlReader.h"
#include "StrictUtf8.h"

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

namespace
{
class Reader final
{
public:
    Reader (const char* text, const char* textEnd, int deepest) noexcept : p (text), end (textEnd), maximumDepth (deepest) {}

    std::unique_ptr<juce::XmlElement> run()
    {
        skipSpaces();

        if (startsWith ("<?xml"))
        {
            p += 5;
            if (! (startsWith ("?>") || (p < end && isSpace (*p))) || ! skipPast ("?>"))
                return nullptr;
            skipSpaces();
        }

        if (! readElements())
            return nullptr;

        skipSpaces();
        return p == end ? std::move (root) : nullptr;
    }

private:
    /** The root and everything inside it; whitespace is all that may stand between tags. */
    bool readElements()
    {
        int depth = 0;

        for (;;)
        {
            if (! startsWith ("<"))
                return false;

            if (startsWith ("</"))
            {
                p += 2;
                const auto name = readName();
                skipSpaces();
                if (depth == 0 || name.empty() || ! startsWith (">") || name != openNames[(size_t) depth - 1])
                    return false;
                ++p;

                if (--depth == 0)
                    return true;
            }
            else
            {
                ++p;
                const auto name = readName();
                if (name.empty() || ++elements > TextLimits::maximumXmlElements)
                    return false;

                auto& element = addElement (name, depth);
                bool selfClosing = false;
                if (! readAttributes (element, selfClosing))
                    return false;

                if (! selfClosing)
                {
                    if (depth == maximumDepth)
                        return false;
                    openNames[(size_t) depth] = name;
                    openElements[(size_t) depth++] = &element;
                }
                else if (depth == 0)
                {
                    return true;
                }
            }

            skipSpaces();
        }
    }

    /** A new element, at once owned by its parent (or as the root), so that whatever is
        refused later frees it with the rest. */
    juce::XmlElement& addElement (std::string_view name, int depth)
    {
        auto element = std::make_unique<juce::XmlElement> (asString (name));
        auto& added = *element;

        if (depth == 0)
            root = std::move (element);
        else
            openElements[(size_t) depth - 1]->addChildElement (element.release());

        return added;
    }

    /** After a start tag's name: its attributes and its "/>" or ">". */
    bool readAttributes (juce::XmlElement& element, bool& selfClosing)
    {
        namesInTag.clear();

        for (;;)
        {
            skipSpaces();
            if (startsWith ("/>") || startsWith (">"))
            {
                selfClosing = *p == '/';
                p += selfClosing ? 2 : 1;
                return true;
            }

            const auto name = readName();
            if (name.empty() || ++attributes > TextLimits::maximumXmlAttributes || ! namesInTag.insert (name).second)
                return false;

            skipSpaces();
            if (! startsWith ("="))
                return false;
            ++p;
            skipSpaces();
            if (p >= end || (*p != '"' && *p != '\''))
                return false;

            const auto quote = *p++;
            value.clear();

            while (p < end && *p != quote)
            {
                if (*p == '<')
                    return false;

                if (*p == '&')
                {
                    if (! readReference())
                        return false;
                }
                else
                {
                    // The text is valid UTF-8, so copying bytes up to the next quote,
                    // '&' or '<' copies whole characters.
                    const auto* start = p;
                    while (p < end && *p != quote && *p != '&' && *p != '<')
                        ++p;
                    value.append (start, (size_t) (p - start));
                }
            }

            if (p >= end)
                return false;
            ++p;

            // Names are unique in the tag, so this appends in the order written.
            element.setAttribute (juce::Identifier (asString (name)), asString (value));
        }
    }

    /** A reference the framework's writer can write, decoded into value as the framework's
        parser decodes it (the names in any letter case). */
    bool readReference()
    {
        ++p;
        static constexpr std::pair<const char*, char> named[] { { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' },
                                                                { "lt;", '<' }, { "gt;", '>' } };
        for (const auto& [name, character] : named)
        {
            if (startsWithIgnoringCase (name))
            {
                p += std::strlen (name);
                value += character;
                return true;
            }
        }

        if (p >= end || *p != '#')
            return false;
        ++p;

        const bool hex = p < end && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;
        for (; p < end && *p != ';'; ++p, ++digits)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p);
            if (digit < 0 || (! hex && digit > 9) || digits >= (hex ? 8 : 7))
                return false;
            code = code * (hex ? 16 : 10) + digit;
        }

        if (p >= end || digits == 0)
            return false;
        ++p;

        // No zero, which would end the text. Surrogate halves and values past U+10FFFF are
        // no characters, but a string can hold them (the framework keeps a file name's bytes
        // as they are) and the framework's writer writes each as a reference, up to the
        // largest its UTF-8 decoder yields; what is written must read back.
        if (code <= 0 || code > 0x3fffff)
            return false;

        char bytes[8] {};
        juce::CharPointer_UTF8 writer (bytes);
        writer.write ((juce::juce_wchar) code);
        value.append (bytes, (size_t) (writer.getAddress() - bytes));
        return true;
    }

    /** The bytes as they are: valid UTF-8, or what a reference to a value past the
        characters encodes to, which the framework's parser keeps as well. */
    static juce::String asString (std::string_view bytes)
    {
        return { juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()) };
    }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    /** Characters the parser takes into a name too; it also takes letters beyond ASCII,
        which end a name here and so refuse the text. */
    static bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    }

    /** A name, or an empty one when it does not start as XML names do (the framework takes
        "1a" or "-a" as a name too, and objects when it later writes one). */
    std::string_view readName() noexcept
    {
        const auto* start = p;
        if (p >= end || ! (isNameChar (*p) && (*p < '0' || *p > '9') && *p != '-' && *p != '.'))
            return {};

        while (p < end && isNameChar (*p))
            ++p;
        return { start, (size_t) (p - start) };
    }

    void skipSpaces() noexcept
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    bool startsWith (const char* prefix) const noexcept
    {
        const auto length = std::strlen (prefix);
        return (size_t) (end - p) >= length && std::memcmp (p, prefix, length) == 0;
    }

    bool startsWithIgnoringCase (const char* prefix) const noexcept
    {
        const auto length = std::strlen (prefix);
        if ((size_t) (end - p) < length)
            return false;
        for (size_t i = 0; i < length; ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) p[i]) != (juce::juce_wchar) prefix[i])
                return false;
        return true;
    }

    /** Moves past the next terminator. */
    bool skipPast (const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);
        for (; (size_t) (end - p) >= length; ++p)
        {
            if (std::memcmp (p, terminator, length) == 0)
            {
                p += length;
                return true;
            }
        }
        return false;
    }

    const char* p;
    const char* end;
    const int maximumDepth;
    int elements = 0;
    int attributes = 0;
    std::unique_ptr<juce::XmlElement> root;
    std::array<std::string_view, TextLimits::maximumNesting> openNames;
    std::array<juce::XmlElement*, TextLimits::maximumNesting> openElements {};
    std::unordered_set<std::string_view> namesInTag;
    std::string value;
};
} // namespace

std::unique_ptr<juce::XmlElement> XmlReader::parse (const char* text, size_t length, int maximumDepth)
{
    if (text == nullptr || length > (size_t) INT_MAX || maximumDepth < 1 || maximumDepth > TextLimits::maximumNesting)
        return nullptr;

    // Up to the first zero byte, where the framework's parser stops too.
    const auto textLength = strnlen (text, length);
    if (! StrictUtf8::isValid (text, textLength))
        return nullptr;

    return Reader (text, text + textLength, maximumDepth).run();
}
