#include "JsonWriter.h"
#include "JsonReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace
{
constexpr int indentSize = 2;
const char* const lineEnd = "\r\n";

void writeSpaces (juce::MemoryOutputStream& out, int count)
{
    out.writeRepeatedByte (' ', (size_t) count);
}
} // namespace

juce::String JsonWriter::toText (const juce::var& value)
{
    juce::MemoryOutputStream out;
    write (out, value, 0);
    return out.toUTF8();
}

void JsonWriter::write (juce::MemoryOutputStream& out, const juce::var& value, int indent)
{
    if (value.isString())
    {
        writeString (out, value.toString());
    }
    else if (auto* object = value.getDynamicObject())
    {
        const auto& properties = object->getProperties();
        out << '{' << lineEnd;

        for (int i = 0; i < properties.size(); ++i)
        {
            writeSpaces (out, indent + indentSize);
            writeString (out, properties.getName (i).toString());
            out << ": ";
            write (out, properties.getValueAt (i), indent + indentSize);
            out << (i < properties.size() - 1 ? "," : "") << lineEnd;
        }

        writeSpaces (out, indent);
        out << '}';
    }
    else if (const auto* array = value.getArray())
    {
        out << '[';

        if (! array->isEmpty())
        {
            out << lineEnd;
            for (int i = 0; i < array->size(); ++i)
            {
                writeSpaces (out, indent + indentSize);
                write (out, array->getReference (i), indent + indentSize);
                out << (i < array->size() - 1 ? "," : "") << lineEnd;
            }
            writeSpaces (out, indent);
        }

        out << ']';
    }
    else if (value.isDouble())
    {
        writeDouble (out, static_cast<double> (value));
    }
    else
    {
        // Integers, booleans and null hold no text to escape: the framework writes them.
        out << juce::JSON::toString (value, true);
    }
}

void JsonWriter::writeDouble (juce::MemoryOutputStream& out, double number)
{
    // JSON has no infinity or NaN; the framework writes null for them too.
    if (! std::isfinite (number))
    {
        out << "null";
        return;
    }

    // The shortest text that reads back as the same double; scientific where the plain
    // form would have more digits than JsonReader takes on either side of the point.
    char text[64] = {};
    auto result = std::to_chars (text, text + sizeof (text) - 3, number);
    const auto* point = std::find (text, result.ptr, '.');
    const bool isScientific = std::find (text, result.ptr, 'e') != result.ptr;
    const auto integerDigits = point - text - (number < 0.0 ? 1 : 0);
    const auto fractionDigits = point == result.ptr ? 0 : result.ptr - point - 1;

    if (! isScientific && (integerDigits > JsonReader::maximumIntegerDigits || fractionDigits > JsonReader::maximumFractionDigits))
        result = std::to_chars (text, text + sizeof (text) - 3, number, std::chars_format::scientific);

    // A point or an exponent keeps it a double when read again (3.0, not the integer 3).
    if (std::find (text, result.ptr, '.') == result.ptr && std::find (text, result.ptr, 'e') == result.ptr)
    {
        *result.ptr++ = '.';
        *result.ptr++ = '0';
    }

    out.write (text, (size_t) (result.ptr - text));
}

void JsonWriter::writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    out << '"';

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case '"':  out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\b': out << "\\b"; break;
            case '\t': out << "\\t"; break;
            case '\n': out << "\\n"; break;
            case '\f': out << "\\f"; break;
            case '\r': out << "\\r"; break;

            default:
                if (c == 0 || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
                {
                    // What a text holding bytes that are not UTF-8 decodes to (a file name
                    // may): written as the replacement character, so the file stays UTF-8.
                    out.write ("\xef\xbf\xbd", 3);
                }
                else if (c < 0x20)
                {
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                }
                else
                {
                    char bytes[8] = {};
                    juce::CharPointer_UTF8 encoder (bytes);
                    encoder.write (c);
                    out.write (bytes, juce::CharPointer_UTF8::getBytesRequiredFor (c));
                }
                break;
        }
    }

    out << '"';
}
