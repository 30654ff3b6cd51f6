#include "StateDocument.h"

#include "../dsp/RegularFileInputStream.h"

#include <cstring>

namespace
{
constexpr juce::uint32 blockMagic = 0x21324356; // "VC2!"
constexpr int headerSize = 8;

/** Deepest element nesting accepted. The documents this program writes are two deep (the
    root and its PARAM children); the framework's parser recurses once per level, and a
    few thousand levels overflow the stack. */
constexpr int maximumNesting = 32;

/** A pre-scan of a document's text, before the framework's parser sees it: the text must
    be plain well-formed XML (declaration, comments, processing instructions, elements,
    quoted attributes, text, CDATA, the five named and numeric character references)
    nested no deeper than maximumNesting. Whatever it does not read exactly as the
    framework's parser does is refused (a DOCTYPE with its entities, other references,
    markup in odd places): the parser rejects most of that anyway, and none of it is in a
    document of ours. One pass, no recursion, whatever the input. */
class XmlPreScan final
{
public:
    XmlPreScan (const char* text, size_t length) noexcept
        : p (text), end (text + strnlen (text, length)) {} // the parser stops at a zero byte too

    bool isShallowAndPlain() noexcept
    {
        int depth = 0;
        bool inRoot = false;

        while (p < end)
        {
            if (*p != '<')
            {
                if (! inRoot)
                {
                    if (! isSpace (*p))
                        return false;
                    ++p;
                }
                else if (*p == '&')
                {
                    if (! skipReference())
                        return false;
                }
                else
                {
                    ++p;
                }
                continue;
            }

            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else if (inRoot && startsWith ("<![CDATA["))
            {
                if (! skipPast (9, "]]>"))
                    return false;
            }
            else if (inRoot && startsWith ("</"))
            {
                p += 2;
                if (! skipName())
                    return false;
                skipSpaces();
                if (p >= end || *p != '>')
                    return false;
                ++p;

                if (--depth == 0)
                    return true; // the parser reads nothing after the root
            }
            else
            {
                ++p;
                bool selfClosing = false;
                if (! skipStartTagRest (selfClosing))
                    return false;

                if (! selfClosing && ++depth > maximumNesting)
                    return false;

                if (selfClosing && ! inRoot)
                    return true;
                inRoot = true;
            }
        }

        return false; // the root is missing or not closed
    }

private:
    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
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

    /** Moves past the terminator that follows the first `skip` characters. */
    bool skipPast (size_t skip, const char* terminator) noexcept
    {
        p += skip;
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

    void skipSpaces() noexcept
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    bool skipName() noexcept
    {
        const auto* start = p;
        while (p < end && isNameChar (*p))
            ++p;
        return p != start;
    }

    /** After the '<' of a start tag: its name, its attributes and its "/>" or ">". */
    bool skipStartTagRest (bool& selfClosing) noexcept
    {
        if (! skipName())
            return false;

        for (;;)
        {
            skipSpaces();
            if (startsWith ("/>"))
            {
                p += 2;
                selfClosing = true;
                return true;
            }
            if (startsWith (">"))
            {
                ++p;
                selfClosing = false;
                return true;
            }

            if (! skipName())
                return false;
            skipSpaces();
            if (! startsWith ("="))
                return false;
            ++p;
            skipSpaces();
            if (p >= end || (*p != '"' && *p != '\''))
                return false;

            const auto quote = *p++;
            while (p < end && *p != quote)
            {
                if (*p == '&')
                {
                    if (! skipReference())
                        return false;
                }
                else
                {
                    ++p;
                }
            }
            if (p >= end)
                return false;
            ++p;
        }
    }

    /** A reference the parser turns into one character that is allowed in a text. */
    bool skipReference() noexcept
    {
        ++p;
        for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (name))
            {
                p += std::strlen (name);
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
            const auto value = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p);
            if (value < 0 || (! hex && value > 9) || digits >= (hex ? 8 : 7))
                return false;
            code = code * (hex ? 16 : 10) + value;
        }

        if (p >= end || digits == 0)
            return false;
        ++p;

        // Characters a string can hold: no zero, no surrogate halves, nothing past U+10FFFF.
        return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    }

    const char* p;
    const char* end;
};

/** Drops text between elements: the parameter tree has no place for it. */
void removeTextNodes (juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        removeTextNodes (*child); // as deep as the pre-scan allows
}

/** True for a plain decimal number ("-12.5", "0.25", "1e-05") short enough to read safely:
    the framework's reader overflows on long exponents. */
bool isPlainNumber (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 64)
        return false;

    auto p = text.getCharPointer();
    if (*p == '-' || *p == '+')
        ++p;

    int mantissaDigits = 0;
    while (p.isDigit()) { ++p; ++mantissaDigits; }
    if (*p == '.')
    {
        ++p;
        while (p.isDigit()) { ++p; ++mantissaDigits; }
    }

    if (mantissaDigits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;

        int exponentDigits = 0;
        while (p.isDigit()) { ++p; ++exponentDigits; }
        if (exponentDigits == 0 || exponentDigits > 4)
            return false;
    }

    return p.isEmpty();
}

/** Removes values a parameter cannot take (NaN, infinity, no number at all), so a damaged
    document never puts a NaN into the chain; the parameter then takes its default. */
void removeUnusableValues (juce::XmlElement& document)
{
    for (auto* param : document.getChildWithTagNameIterator ("PARAM"))
    {
        if (! param->hasAttribute ("value"))
            continue;

        const auto text = param->getStringAttribute ("value").trim();
        if (! isPlainNumber (text) || ! std::isfinite (text.getDoubleValue()))
            param->removeAttribute ("value");
        else if (text != param->getStringAttribute ("value"))
            param->setAttribute ("value", text);
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> StateDocument::read (const void* data, int sizeInBytes, const juce::Identifier& stateType)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return nullptr;

    if (juce::ByteOrder::littleEndianInt (data) != blockMagic)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return nullptr;

    // The text is copied with zero bytes after it: the framework's UTF-8 decoding of a
    // malformed last character would otherwise read past the caller's block.
    const auto textLength = juce::jmin (sizeInBytes - headerSize, declaredLength);
    juce::HeapBlock<char> text ((size_t) textLength + 4, true);
    std::memcpy (text.get(), juce::addBytesToPointer (data, headerSize), (size_t) textLength);

    if (! juce::CharPointer_UTF8::isValidString (text.get(), textLength)
        || ! XmlPreScan (text.get(), (size_t) textLength).isShallowAndPlain())
        return nullptr;

    auto document = juce::parseXML (juce::String (juce::CharPointer_UTF8 (text.get()),
                                                  juce::CharPointer_UTF8 (text.get() + textLength)));
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase (stateType.toString()))
        return nullptr;

    document->setTagName (stateType.toString());
    removeTextNodes (*document);
    removeUnusableValues (*document);
    return document;
}

std::unique_ptr<juce::XmlElement> StateDocument::readFile (const juce::File& file, const juce::Identifier& stateType)
{
    const auto contents = RegularFileInputStream::readWhole (file, (size_t) std::numeric_limits<int>::max());
    if (! contents.has_value())
        return nullptr;

    return read (contents->getData(), (int) contents->getSize(), stateType);
}

void StateDocument::write (const juce::XmlElement& document, juce::MemoryBlock& destination)
{
    juce::AudioProcessor::copyXmlToBinary (document, destination);
}

juce::XmlElement* StateDocument::findParam (const juce::XmlElement& document, const juce::String& parameterId)
{
    for (auto* param : document.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == parameterId)
            return param;

    return nullptr;
}

juce::String StateDocument::withForwardSlashes (const juce::String& storedPath)
{
    return storedPath.replaceCharacter ('\\', '/');
}

juce::String StateDocument::storedFileName (const juce::String& storedPath)
{
    return withForwardSlashes (storedPath).fromLastOccurrenceOf ("/", false, false);
}

juce::File StateDocument::fileFromStoredPath (const juce::String& storedPath)
{
    const auto path = withForwardSlashes (storedPath);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File StateDocument::fileInside (const juce::File& folder, const juce::String& storedRelativePath)
{
    const auto path = withForwardSlashes (storedRelativePath);
    if (path.isEmpty() || juce::File::isAbsolutePath (path) || folder.getFullPathName().isEmpty())
        return {};

    // The framework keeps ".." inside the path text, so a climbing path is refused outright.
    if (juce::StringArray::fromTokens (path, "/", {}).contains (".."))
        return {};

    const auto file = folder.getChildFile (path);
    return file.isAChildOf (folder) ? file : juce::File();
}

juce::String StateDocument::relativeStoredPath (const juce::File& file, const juce::File& folder)
{
    if (file.isAChildOf (folder))
        return withForwardSlashes (file.getRelativePathFrom (folder));

    return file.getFileName();
}
