/*
 * Turns a var tree into indented JSON text with CRLF line ends. toText calls write at indent 0 and
 * depth 0. write handles one value by its type and calls itself for each element or property,
 * adding 2 to the indent and 1 to the depth. writeString quotes and escapes text. A refusal at any
 * level returns false all the way up, and toText then drops everything written so far.
 */
#include "JsonWriter.h"
#include "NumberForm.h"
#include "TextLimits.h"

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
    // Whatever was written before a refusal is dropped with the stream.
    if (! write (out, value, 0, 0))
        return {};

    return out.toUTF8();
}

bool JsonWriter::write (juce::MemoryOutputStream& out, const juce::var& value, int indent, int depth)
{
    if (value.isString())
    {
        writeString (out, value.toString());
    }
    else if (const auto* array = value.getArray())
    {
        // depth counts the containers already open around this value, as in JsonReader, which
        // refuses to open one more at the same count. Both sides stop at the same nesting.
        if (depth == TextLimits::maximumNesting)
            return false;

        out << '[';

        // An empty array stays "[]" on one line. Otherwise [1,2] at indent 0 becomes "[", "  1,",
        // "  2", "]" on four lines.
        if (! array->isEmpty())
        {
            out << lineEnd;
            for (int i = 0; i < array->size(); ++i)
            {
                writeSpaces (out, indent + indentSize);
                if (! write (out, array->getReference (i), indent + indentSize, depth + 1))
                    return false;
                out << (i < array->size() - 1 ? "," : "") << lineEnd;
            }
            writeSpaces (out, indent);
        }

        out << ']';
    }
    else if (value.isObject())
    {
        auto* object = value.getDynamicObject();
        // A var can be an object without being a DynamicObject. Such a value has no properties to
        // write and is refused.
        if (object == nullptr || depth == TextLimits::maximumNesting)
            return false;

        const auto& properties = object->getProperties();
        // The line end comes even when there are no properties, so an empty object at indent 2 is
        // written as "{", a line end, two spaces and "}".
        out << '{' << lineEnd;

        for (int i = 0; i < properties.size(); ++i)
        {
            const auto name = properties.getName (i).toString();
            // JsonReader refuses empty keys, so writing one would give text that does not read
            // back.
            if (name.isEmpty())
                return false;

            writeSpaces (out, indent + indentSize);
            writeString (out, name);
            out << ": ";
            if (! write (out, properties.getValueAt (i), indent + indentSize, depth + 1))
                return false;
            out << (i < properties.size() - 1 ? "," : "") << lineEnd;
        }

        writeSpaces (out, indent);
        out << '}';
    }
    else if (value.isDouble())
    {
        // JSON has no infinity or NaN; the framework writes null for them too.
        const auto text = NumberForm::jsonDouble (static_cast<double> (value));
        // An empty text from jsonDouble means infinity or NaN.
        out << (text.empty() ? "null" : text.c_str());
    }
    else if (value.isInt() || value.isInt64())
    {
        const auto text = NumberForm::jsonInteger (static_cast<juce::int64> (value));
        // An empty text here means more digits than TextLimits::maximumIntegerDigits, which the
        // reader would refuse.
        if (text.empty())
            return false;
        out << text.c_str();
    }
    else if (value.isBool())
    {
        out << (static_cast<bool> (value) ? "true" : "false");
    }
    else if (value.isVoid() || value.isUndefined())
    {
        out << "null";
    }
    else
    {
        // A method or binary data: no JSON form.
        return false;
    }

    return true;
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
                    // A character up to U+10FFFF needs at most 4 bytes, so the buffer always has
                    // room.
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
