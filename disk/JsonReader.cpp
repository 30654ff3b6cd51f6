#include "JsonReader.h"
#include "NumberForm.h"
#include "StrictUtf8.h"
#include "TextLimits.h"

#include <array>
#include <cstring>
#include <string>

namespace
{
class Reader final
{
public:
    Reader (const char* source, size_t numBytes) noexcept
        : p (reinterpret_cast<const unsigned char*> (source)), end (p + numBytes) {}

    juce::var readDocument()
    {
        skipSpaces();
        if (p == end || (*p != '{' && *p != '['))
            return {};

        juce::var root;

        for (;;)
        {
            // A value is due (after the key that names it, inside an object).
            skipSpaces();
            if (p == end)
                return {};

            if (*p == '{' || *p == '[')
            {
                if (depth == TextLimits::maximumNesting)
                    return {};

                const bool isObject = *p++ == '{';
                open[(size_t) depth] = isObject ? juce::var (new juce::DynamicObject()) : juce::var (juce::Array<juce::var>());
                keys[(size_t) depth] = key;
                ++depth;
                skipSpaces();

                if (p < end && *p == closerOf (isObject))
                {
                    ++p;
                    close (root);
                }
                else
                {
                    if (isObject && ! readKeyAndColon())
                        return {};
                    continue;
                }
            }
            else
            {
                juce::var value;
                if (! readScalar (value))
                    return {};
                store (std::move (value), key);
            }

            // After a value: closing brackets, then a comma before the next value.
            for (;;)
            {
                skipSpaces();
                if (depth == 0)
                    return p == end ? root : juce::var();
                if (p == end)
                    return {};

                const bool inObject = open[(size_t) depth - 1].getDynamicObject() != nullptr;
                if (*p == closerOf (inObject))
                {
                    ++p;
                    close (root);
                    continue;
                }

                if (*p != ',')
                    return {};
                ++p;
                skipSpaces();

                // A comma before the closing bracket is read as a plain end.
                if (p < end && *p == closerOf (inObject))
                {
                    ++p;
                    close (root);
                    continue;
                }

                if (inObject && ! readKeyAndColon())
                    return {};
                break;
            }
        }
    }

private:
    static char closerOf (bool isObject) noexcept { return isObject ? '}' : ']'; }

    static bool isSpace (unsigned char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }
    static bool isDigit (unsigned char c) noexcept { return c >= '0' && c <= '9'; }

    void skipSpaces() noexcept
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    /** Stores the innermost container, complete, in its parent (or as the root), as the
        framework's parser does: a key given twice then keeps its first place and takes the
        value read last, also when that is a container equal to the first one so far. */
    void close (juce::var& root)
    {
        auto container = std::move (open[(size_t) --depth]);
        open[(size_t) depth] = juce::var();

        if (depth == 0)
            root = std::move (container);
        else
            store (std::move (container), keys[(size_t) depth]);
    }

    /** Puts a value into the innermost open container, under keyInObject in an object. */
    void store (juce::var value, const juce::Identifier& keyInObject)
    {
        auto& parent = open[(size_t) depth - 1];

        if (auto* object = parent.getDynamicObject())
            object->setProperty (keyInObject, std::move (value));
        else
            parent.getArray()->add (std::move (value));
    }

    bool readKeyAndColon()
    {
        skipSpaces();
        if (p == end || *p != '"' || ! readString())
            return false;

        if (text.empty())
            return false;
        key = juce::Identifier (juce::String::fromUTF8 (text.data(), (int) text.size()));

        skipSpaces();
        if (p == end || *p != ':')
            return false;
        ++p;
        return true;
    }

    bool readScalar (juce::var& value)
    {
        const auto c = *p;

        if (c == '"' || c == '\'')
        {
            if (! readString())
                return false;
            value = juce::String::fromUTF8 (text.data(), (int) text.size());
            return true;
        }

        if (c == '-' || isDigit (c))
            return readNumber (value);

        if (readLiteral ("true"))  { value = true;  return true; }
        if (readLiteral ("false")) { value = false; return true; }
        if (readLiteral ("null"))  { value = juce::var(); return true; }
        return false;
    }

    bool readLiteral (const char* literal) noexcept
    {
        const auto length = std::strlen (literal);
        if ((size_t) (end - p) < length || std::memcmp (p, literal, length) != 0)
            return false;

        p += length;
        return true;
    }

    /** At the opening quote; moves past the closing one, with the string's UTF-8 in text. */
    bool readString()
    {
        const auto quote = *p++;
        text.clear();

        for (;;)
        {
            if (p == end || *p == 0)
                return false;

            const auto c = *p;
            if (c == quote)
            {
                ++p;
                return true;
            }

            if (c == '\\')
            {
                if (! readEscape())
                    return false;
            }
            else if (c < 0x80)
            {
                text.push_back ((char) *p++);
            }
            else
            {
                const auto length = StrictUtf8::characterLength (p, end);
                if (length == 0)
                    return false;
                text.append (reinterpret_cast<const char*> (p), (size_t) length);
                p += length;
            }
        }
    }

    /** At a backslash. */
    bool readEscape()
    {
        ++p;
        if (p == end)
            return false;

        const auto c = *p++;
        switch (c)
        {
            case '"': case '\'': case '\\': case '/': text.push_back ((char) c); return true;
            case 'a': text.push_back ('\a'); return true;
            case 'b': text.push_back ('\b'); return true;
            case 'f': text.push_back ('\f'); return true;
            case 'n': text.push_back ('\n'); return true;
            case 'r': text.push_back ('\r'); return true;
            case 't': text.push_back ('\t'); return true;
            case 'u': break;
            default: return false;
        }

        auto value = readHexUnit();
        if (value < 0 || value == 0 || (value >= 0xdc00 && value <= 0xdfff))
            return false;

        // A character above U+FFFF escaped as standard JSON writers escape it: a high
        // surrogate and a low one, read as the one character they stand for. A half alone
        // is no character UTF-8 can hold.
        if (value >= 0xd800 && value <= 0xdbff)
        {
            if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
                return false;
            p += 2;

            const auto low = readHexUnit();
            if (low < 0xdc00 || low > 0xdfff)
                return false;
            value = 0x10000 + ((value - 0xd800) << 10) + (low - 0xdc00);
        }

        char bytes[4] = {};
        juce::CharPointer_UTF8 encoder (bytes);
        encoder.write ((juce::juce_wchar) value);
        text.append (bytes, juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) value));
        return true;
    }

    /** Four hex digits after "\\u": their value, or -1 when they are not four hex digits. */
    int readHexUnit() noexcept
    {
        if (end - p < 4)
            return -1;

        int value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *p++);
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }

        return value;
    }

    bool readNumber (juce::var& value)
    {
        const auto* start = p;
        const bool negative = *p == '-';
        if (negative)
            ++p;

        const auto* integerStart = p;
        if (! skipDigits (TextLimits::maximumIntegerDigits))
            return false;
        const auto* integerEnd = p;

        bool isInteger = true;
        if (p < end && *p == '.')
        {
            ++p;
            isInteger = false;
            if (! skipDigits (TextLimits::maximumFractionDigits))
                return false;
        }

        if (p < end && (*p == 'e' || *p == 'E'))
        {
            ++p;
            isInteger = false;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            if (! skipDigits (TextLimits::maximumExponentDigits))
                return false;
        }

        if (isInteger)
        {
            juce::int64 magnitude = 0;
            for (const auto* d = integerStart; d < integerEnd; ++d)
                magnitude = magnitude * 10 + (*d - '0');

            const auto signedValue = negative ? -magnitude : magnitude;
            value = (magnitude >> 31) != 0 ? juce::var (signedValue) : juce::var ((int) signedValue);
            return true;
        }

        const auto number = NumberForm::readDecimal (reinterpret_cast<const char*> (start), reinterpret_cast<const char*> (p));
        if (! number.has_value())
            return false;

        value = *number;
        return true;
    }

    /** One to maximum digits. */
    bool skipDigits (int maximum) noexcept
    {
        int count = 0;
        while (p < end && isDigit (*p))
        {
            ++p;
            if (++count > maximum)
                return false;
        }
        return count > 0;
    }

    const unsigned char* p;
    const unsigned char* const end;
    /** The containers open, outermost first, and the key each goes under in its parent. */
    std::array<juce::var, (size_t) TextLimits::maximumNesting> open;
    std::array<juce::Identifier, (size_t) TextLimits::maximumNesting> keys;
    int depth = 0;
    /** The key of the value due, inside an object. */
    juce::Identifier key;
    std::string text;
};
} // namespace

juce::var JsonReader::parse (const char* text, size_t numBytes)
{
    if (text == nullptr)
        return {};

    return Reader (text, numBytes).readDocument();
}
