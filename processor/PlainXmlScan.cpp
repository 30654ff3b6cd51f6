/*
 * Implements PlainXmlScan's pre-check and guarded parse with a single-pass scanner over a byte
 * range. Scanner reads an optional XML declaration, then loops over start and end tags. It keeps
 * the open element names in a fixed array instead of recursing, and checks each start tag's
 * attributes and character references. It succeeds only when nothing but whitespace follows the
 * closed root. parse copies the text into a zero-padded buffer and requires strict UTF-8 and a
 * passing scan. Only then does it hand the text to juce::parseXML.
 */
#include "PlainXmlScan.h"
#include "StrictUtf8.h"

#include <array>
#include <climits>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace
{
class Scanner final
{
public:
    // The scanned range ends at the first zero byte within length, so "<a/>", a zero byte, and
    // then anything else is judged as "<a/>" alone.
    Scanner (const char* text, size_t length) noexcept
        : p (text), end (text + strnlen (text, length)) {}

    bool run()
    {
        skipSpaces();

        // After "<?xml" there must be "?>" or whitespace, so "<?xmlfoo?>" is refused while
        // "<?xml?>" passes. Everything up to the first "?>" is skipped without checks.
        if (startsWith ("<?xml"))
        {
            p += 5;
            if (! (startsWith ("?>") || (p < end && isSpace (*p))) || ! skipPast ("?>"))
                return false;
            skipSpaces();
        }

        if (! readElements())
            return false;

        skipSpaces();
        // Anything after the root and its trailing whitespace fails here, such as a second root or
        // stray text.
        return p == end;
    }

private:
    /** The root and everything inside it; whitespace is all that may stand between tags. */
    bool readElements()
    {
        // depth counts the open elements that have content. openNames[depth − 1] is the innermost
        // one, which the next close tag must name.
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
                // A close tag fails when no element is open, when its name is empty, or when it
                // names another element: "<a><b></a>" is refused at "</a>". Whitespace is allowed
                // before ">" but not before the name.
                if (depth == 0 || name.empty() || ! startsWith (">") || name != openNames[(size_t) depth - 1])
                    return false;
                ++p;

                // Closing the root ends the element loop, and run then accepts only trailing
                // whitespace.
                if (--depth == 0)
                    return true;
            }
            else
            {
                ++p;
                const auto name = readName();
                bool selfClosing = false;
                // elements counts every start tag, self-closing ones included, so the 4097th start
                // tag fails.
                if (name.empty() || ++elements > PlainXmlScan::maximumElements || ! readAttributes (selfClosing))
                    return false;

                if (! selfClosing)
                {
                    // Only elements with content take a slot, so a self-closing element may still
                    // sit inside the deepest open element.
                    if (depth == PlainXmlScan::maximumDepth)
                        return false;
                    openNames[(size_t) depth++] = name;
                }
                else if (depth == 0)
                {
                    // A self-closing root such as "<a/>" is the whole document.
                    return true;
                }
            }

            // Only whitespace is skipped between tags. Any other character fails the "<" test
            // above, which is how text content is refused. Comments and processing instructions
            // fail too, because "!" and "?" give an empty name.
            skipSpaces();
        }
    }

    /** After a start tag's name: its attributes and its "/>" or ">". */
    bool readAttributes (bool& selfClosing)
    {
        // Duplicate names are tracked per tag, while attributes counts over the whole text.
        namesInTag.clear();

        for (;;)
        {
            skipSpaces();
            if (startsWith ("/>") || startsWith (">"))
            {
                // This is checked before any name is read. A "/" not followed by ">" falls through
                // to readName, which returns empty, and the tag fails.
                selfClosing = *p == '/';
                p += selfClosing ? 2 : 1;
                return true;
            }

            const auto name = readName();
            // insert reports false for a name already seen in this tag, so <a x='1' x='2'> fails.
            if (name.empty() || ++attributes > PlainXmlScan::maximumAttributes || ! namesInTag.insert (name).second)
                return false;

            skipSpaces();
            if (! startsWith ("="))
                return false;
            ++p;
            skipSpaces();
            // Either quote kind opens a value, and only the same kind closes it, so <a x="it's">
            // is accepted.
            if (p >= end || (*p != '"' && *p != '\''))
                return false;

            const auto quote = *p++;
            // Inside a value, "<" fails, "&" must begin a recognised reference, and every other
            // byte, ">" included, passes.
            while (p < end && *p != quote)
            {
                if (*p == '<')
                    return false;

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

            // A value with no closing quote before the end of the range fails.
            if (p >= end)
                return false;
            ++p;
        }
    }

    /** A reference the parser turns into one character that a text can hold. */
    bool skipReference() noexcept
    {
        ++p;
        // Named references are matched case-insensitively, so "&AMP;" passes.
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

        // Decimal references allow at most 7 digits and hex ones at most 8, which keeps code far
        // below int64 overflow. For example, "&#x10FFFF;" gives 1114111 and passes.
        const bool hex = p < end && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;
        for (; p < end && *p != ';'; ++p, ++digits)
        {
            const auto value = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p);
            // getHexDigitValue is negative for a non-hex byte, and decimal references also refuse
            // a–f through value > 9, so "&#1a;" fails.
            if (value < 0 || (! hex && value > 9) || digits >= (hex ? 8 : 7))
                return false;
            code = code * (hex ? 16 : 10) + value;
        }

        // A reference with no ";" before the end, or with no digits as in "&#;" or "&#x;", fails.
        if (p >= end || digits == 0)
            return false;
        ++p;

        // No zero, no surrogate halves, nothing past U+10FFFF.
        return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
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
        // A name may not start with a digit, "-" or ".", so "<1a>" and "<-a>" give an empty name.
        // ":" and "_" may start one.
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
        // Compares only when enough bytes remain, so nothing is read past end.
        return (size_t) (end - p) >= length && std::memcmp (p, prefix, length) == 0;
    }

    bool startsWithIgnoringCase (const char* prefix) const noexcept
    {
        const auto length = std::strlen (prefix);
        if ((size_t) (end - p) < length)
            return false;
        // Only the text's bytes are lowered, so every prefix passed here must already be
        // lower-case.
        for (size_t i = 0; i < length; ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) p[i]) != (juce::juce_wchar) prefix[i])
                return false;
        return true;
    }

    /** Moves past the next terminator. */
    bool skipPast (const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);
        // Tries each position while the terminator still fits. When it never appears, the caller
        // fails the whole scan.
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
    int elements = 0;
    int attributes = 0;
    // These are views into the scanned text, and they stay valid because the text outlives the
    // Scanner's single run.
    std::array<std::string_view, PlainXmlScan::maximumDepth> openNames;
    std::unordered_set<std::string_view> namesInTag;
};
} // namespace

bool PlainXmlScan::accepts (const char* text, size_t length)
{
    // A fresh Scanner per call, so the element and attribute limits apply to each text on its own.
    return text != nullptr && Scanner (text, length).run();
}

std::unique_ptr<juce::XmlElement> PlainXmlScan::parse (const char* text, size_t length)
{
    if (text == nullptr || length > (size_t) INT_MAX)
        return nullptr;

    // Copied with zero bytes after it: the framework's UTF-8 decoding of a malformed last
    // character would otherwise read past the end.
    juce::HeapBlock<char> copy (length + 4, true);
    std::memcpy (copy.get(), text, length);

    // Both checks run on the copy, which holds the same bytes as text for its first length bytes.
    if (! StrictUtf8::isValid (copy.get(), length) || ! accepts (copy.get(), length))
        return nullptr;

    // Only text that passed both checks reaches parseXML, built from exactly length bytes of the
    // zero-padded copy.
    return juce::parseXML (juce::String (juce::CharPointer_UTF8 (copy.get()), juce::CharPointer_UTF8 (copy.get() + length)));
}
