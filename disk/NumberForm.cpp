#include "NumberForm.h"
#include "TextLimits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

/** The power of ten of a number's first significant digit, plus one (1 for 1.5, 0 for
    0.5, -2 for 0.005), for a mantissa of digits with at most one point; only compared
    with zero, for a number that is not zero. */
int decimalMagnitude (const char* mantissa, const char* mantissaEnd, int exponent) noexcept
{
    const auto* point = std::find (mantissa, mantissaEnd, '.');

    for (const auto* d = mantissa; d < mantissaEnd; ++d)
    {
        if (*d == '.' || *d == '0')
            continue;

        return d < point ? (int) (point - d) + exponent
                         : exponent - (int) (d - point - 1);
    }

    return exponent;
}

/** The framework's reader takes no exponent below this (it reads 1e-309 as 0): values
    below are written as a fraction behind it. */
constexpr int frameworkSmallestExponent = std::numeric_limits<double>::min_exponent10 - 1;

bool frameworkReadsExactly (const juce::String& text, double value)
{
    const auto read = text.getDoubleValue();
    return read == value && std::signbit (read) == std::signbit (value);
}
} // namespace

std::optional<double> NumberForm::readDecimal (const char* first, const char* last) noexcept
{
    if (first == nullptr || first >= last)
        return std::nullopt;

    const auto* p = first;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    const auto* mantissa = p;
    int mantissaDigits = 0;
    bool point = false;
    for (; p < last && (isDigit (*p) || (*p == '.' && ! point)); ++p)
    {
        if (*p == '.')
            point = true;
        else
            ++mantissaDigits;
    }
    const auto* mantissaEnd = p;

    if (mantissaDigits == 0)
        return std::nullopt;

    int exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool negativeExponent = p < last && *p == '-';
        if (p < last && (*p == '+' || *p == '-'))
            ++p;

        int exponentDigits = 0;
        for (; p < last && isDigit (*p); ++p)
        {
            if (++exponentDigits > TextLimits::maximumExponentDigits)
                return std::nullopt;
            exponent = exponent * 10 + (*p - '0');
        }

        if (exponentDigits == 0)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }

    if (p != last)
        return std::nullopt;

    // from_chars takes a minus but no plus.
    const auto* start = *first == '+' ? first + 1 : first;
    double value = 0.0;
    const auto result = std::from_chars (start, last, value);
    if (result.ptr != last)
        return std::nullopt;

    if (result.ec == std::errc::result_out_of_range)
    {
        // Out of range either way: beyond the largest double (no finite value stands for
        // it), or below the smallest (rounded to zero).
        if (decimalMagnitude (mantissa, mantissaEnd, exponent) > 0)
            return std::nullopt;
        return negative ? -0.0 : 0.0;
    }

    if (result.ec != std::errc() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::optional<double> NumberForm::readAttributeNumber (const juce::String& text)
{
    if (text.isEmpty() || text.length() > TextLimits::maximumAttributeNumberLength)
        return std::nullopt;

    // Non-ASCII characters are refused by readDecimal as any other letter.
    const auto* utf8 = text.toRawUTF8();
    return readDecimal (utf8, utf8 + text.getNumBytesAsUTF8());
}

juce::String NumberForm::frameworkText (double value)
{
    if (! std::isfinite (value))
        return {};

    // With a point: the framework reads "-0" as +0.
    if (value == 0.0)
        return std::signbit (value) ? "-0.0" : "0.0";

    char text[64] = {};
    auto result = std::to_chars (text, text + sizeof (text), value);
    juce::String shortest (text, (size_t) (result.ptr - text));
    if (frameworkReadsExactly (shortest, value))
        return shortest;

    // The framework reads at most 18 significant digits (counting zeros behind the point)
    // and no exponent below its smallest: the shortest scientific form has at most 17 and
    // a first digit that is not zero, and a value below that exponent (a subnormal double)
    // is written as a fraction behind it, with fewer digits the smaller it is.
    result = std::to_chars (text, text + sizeof (text), value, std::chars_format::scientific);
    const std::string_view scientific (text, (size_t) (result.ptr - text));
    const auto e = scientific.find ('e');
    const auto exponent = std::stoi (std::string (scientific.substr (e + 1)));
    if (exponent >= frameworkSmallestExponent)
        return juce::String (text, (size_t) (result.ptr - text));

    std::string digits;
    for (const auto c : scientific.substr (0, e))
        if (isDigit (c))
            digits += c;

    const auto zeros = (size_t) (frameworkSmallestExponent - 1 - exponent);
    const auto shifted = std::string (value < 0.0 ? "-" : "") + "0." + std::string (zeros, '0') + digits + "e"
                         + std::to_string (frameworkSmallestExponent);
    jassert (frameworkReadsExactly (shifted, value));
    return shifted;
}

std::string NumberForm::jsonDouble (double value)
{
    if (! std::isfinite (value))
        return {};

    // The shortest text that reads back as the same double; scientific where the plain
    // form would have more digits than the reader takes on either side of the point.
    char text[64] = {};
    auto result = std::to_chars (text, text + sizeof (text) - 3, value);
    const auto* point = std::find (text, result.ptr, '.');
    const bool isScientific = std::find (text, result.ptr, 'e') != result.ptr;
    const auto integerDigits = point - text - (value < 0.0 ? 1 : 0);
    const auto fractionDigits = point == result.ptr ? 0 : result.ptr - point - 1;

    if (! isScientific && (integerDigits > TextLimits::maximumIntegerDigits || fractionDigits > TextLimits::maximumFractionDigits))
        result = std::to_chars (text, text + sizeof (text) - 3, value, std::chars_format::scientific);

    // A point or an exponent keeps it a double when read again (3.0, not the integer 3).
    if (std::find (text, result.ptr, '.') == result.ptr && std::find (text, result.ptr, 'e') == result.ptr)
    {
        *result.ptr++ = '.';
        *result.ptr++ = '0';
    }

    return { text, (size_t) (result.ptr - text) };
}

std::string NumberForm::jsonInteger (juce::int64 value)
{
    char text[24] = {};
    const auto result = std::to_chars (text, text + sizeof (text), value);
    const auto digits = (result.ptr - text) - (value < 0 ? 1 : 0);
    if (digits > TextLimits::maximumIntegerDigits)
        return {};

    return { text, (size_t) (result.ptr - text) };
}
