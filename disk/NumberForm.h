#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/** The one reader and the writers of the numbers in the program's files, within the
    limits of TextLimits. Every number from outside is read here, once, as the nearest
    double (std::from_chars, independent of the C library's locale); where the framework
    reads a number again (the parameter tree reads a parameter's value through
    String::getDoubleValue), it is handed a text that the framework reads as exactly the
    double judged here. (The framework's own reader takes 0e400 as infinity and
    0.0000000000000000001e19 as 0.) Any thread; nothing here allocates but the texts
    returned. */
class NumberForm final
{
public:
    /** The value of a decimal number: an optional sign ("+" or "-"), digits with at most
        one point among them (at least one digit), and optionally "e" or "E", an optional
        sign and 1 to TextLimits::maximumExponentDigits digits, filling first to last
        exactly. Rounded correctly to the nearest double; a value too small for a double is
        0 of its sign. Empty when the text has another form or its value is larger than
        the largest double (it stands for no finite value). */
    static std::optional<double> readDecimal (const char* first, const char* last) noexcept;

    /** A parameter's value as a state document holds it: readDecimal of a text of at most
        TextLimits::maximumAttributeNumberLength characters. */
    static std::optional<double> readAttributeNumber (const juce::String& text);

    /** A text that the framework's number reader (String::getDoubleValue, and through it
        var, XmlElement::getDoubleAttribute and the parameter tree) reads as exactly this
        finite double: the shortest form that does ("0.41", "1e-05", "-0.0"), else the
        shortest scientific one, with the exponent that reader takes for values below
        1e-308. Empty for infinity and NaN. */
    static juce::String frameworkText (double value);

    /** The JSON text of a finite double: the shortest that reads back as the same double
        within the digits JsonReader takes (1e+17, 0.000987654321098765,
        1.2345678901234567e-05), always with a point or an exponent, so that it reads back
        as a double ("3.0"). Empty for infinity and NaN, which JSON has no number for. */
    static std::string jsonDouble (double value);

    /** The JSON text of an integer: its digits, or empty when it has more than
        TextLimits::maximumIntegerDigits (JsonReader refuses those). */
    static std::string jsonInteger (juce::int64 value);
};
