#include <gtest/gtest.h>
#include "disk/JsonReader.h"
#include "disk/NumberForm.h"
#include "disk/TextLimits.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>

namespace
{
bool isSameDouble (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}

std::optional<double> read (const std::string& text)
{
    return NumberForm::readDecimal (text.data(), text.data() + text.size());
}

/** A finite double of any bit pattern: every exponent, subnormals and both zeros alike. */
double randomFiniteDouble (juce::Random& random)
{
    for (;;)
    {
        const auto bits = (juce::uint64) random.nextInt64();
        double value = 0.0;
        std::memcpy (&value, &bits, sizeof (value));
        if (std::isfinite (value))
            return value;
    }
}

/** Doubles whose texts the framework's reader gets wrong when written naively: the edges of
    the range, subnormals, zeros, and values with 17 significant digits. */
const double edgeValues[] {
    0.0, -0.0, 0.41, -0.41, 1.0, 20.0, -20.0, 0.1, 1e-5, 1e22, 123456789012345678.0,
    std::numeric_limits<double>::min(), -std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
    std::numeric_limits<double>::lowest(), std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
    2.2250738585072009e-308, 1.2345678901234567e-310, 9.8813129168249309e-324, 0.30000000000000004, 0.00012345678901234568,
};
} // namespace

TEST (NumberForm, aNumberIsReadAsTheNearestDoubleAndOnlyOneBeyondTheLargestHasNoValue)
{
    struct Case { const char* text; std::optional<double> value; };
    const Case cases[] {
        // What the framework's reader gets wrong: here each is the value it stands for.
        { "0e400", 0.0 }, { "-0e400", -0.0 }, { "0.0000000000000000001e19", 1.0 }, { "0E+367", 0.0 },
        { "4100000000000000000000000e-25", 0.41 }, { "0.00000000000000000000000041e24", 0.41 },
        { "+1.5", 1.5 }, { "-2.5", -2.5 }, { ".5", 0.5 }, { "5.", 5.0 }, { "007", 7.0 },
        { "1e-400", 0.0 }, { "-1e-400", -0.0 }, { "4.9e-324", 4.9e-324 }, { "1.7976931348623157e308", std::numeric_limits<double>::max() },

        // No finite value, or another form.
        { "1e400", std::nullopt }, { "-1e400", std::nullopt }, { "2e308", std::nullopt }, { "1e99999", std::nullopt },
        { "", std::nullopt }, { "-", std::nullopt }, { ".", std::nullopt }, { "e5", std::nullopt }, { "1e", std::nullopt },
        { "1e+", std::nullopt }, { "1.2.3", std::nullopt }, { "--1", std::nullopt }, { "+-1", std::nullopt },
        { " 1", std::nullopt }, { "1 ", std::nullopt }, { "nan", std::nullopt }, { "inf", std::nullopt },
        { "0x10", std::nullopt }, { "1,5", std::nullopt }, { "1e5.0", std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto value = read (c.text);
        ASSERT_EQ (value.has_value(), c.value.has_value()) << c.text;
        if (value.has_value())
        {
            EXPECT_TRUE (isSameDouble (*value, *c.value)) << c.text << " read as " << *value;
        }
    }

    // The attribute form: the same, up to its length.
    const auto longest = "0." + std::string ((size_t) TextLimits::maximumAttributeNumberLength - 3, '0') + "1";
    EXPECT_TRUE (NumberForm::readAttributeNumber (longest).has_value());
    EXPECT_FALSE (NumberForm::readAttributeNumber (longest + "1").has_value());
    EXPECT_FALSE (NumberForm::readAttributeNumber (juce::String::fromUTF8 ("\xd9\xa1")).has_value()) << "an Arabic-Indic one";
}

// The parameter tree reads a value with the framework's reader (String::getDoubleValue, as
// var and XmlElement::getDoubleAttribute do): the text handed to it must give exactly the
// double that was judged, for every finite double, and so must the state's own reader.
TEST (NumberForm, theFrameworksReaderReadsTheTextItIsHandedAsExactlyTheValue)
{
    juce::Random random (20261214);
    int differentWhenWrittenAsTheShortest = 0;

    const auto check = [&] (double value)
    {
        const auto text = NumberForm::frameworkText (value);
        if (! isSameDouble (text.getDoubleValue(), value))
            return ::testing::AssertionFailure() << text << " reads as " << text.getDoubleValue();
        if (! isSameDouble (static_cast<double> (juce::var (text)), value))
            return ::testing::AssertionFailure() << text << " reads as another value through var";

        // And the state's own reader takes it back as the same value (a saved state holds it).
        const auto own = NumberForm::readAttributeNumber (text);
        if (! own.has_value() || ! isSameDouble (*own, value))
            return ::testing::AssertionFailure() << text << " is not read back by the state's reader";

        char shortest[64] = {};
        const auto end = std::to_chars (shortest, shortest + sizeof (shortest), value).ptr;
        if (! isSameDouble (juce::String (shortest, (size_t) (end - shortest)).getDoubleValue(), value))
            ++differentWhenWrittenAsTheShortest;
        return ::testing::AssertionSuccess();
    };

    for (const auto value : edgeValues)
        EXPECT_TRUE (check (value)) << value;

    for (int i = 0; i < 200000; ++i)
        ASSERT_TRUE (check (randomFiniteDouble (random)));

    // The framework misreads the shortest form of every subnormal: the shifted form is needed.
    EXPECT_GT (differentWhenWrittenAsTheShortest, 0);
    std::cout << "[ NOTE ] " << differentWhenWrittenAsTheShortest << " of the doubles tried read otherwise from their shortest text\n";

    EXPECT_EQ (NumberForm::frameworkText (std::numeric_limits<double>::infinity()), juce::String());
    EXPECT_EQ (NumberForm::frameworkText (std::nan ("")), juce::String());
}

// Whatever the JSON writer makes of a number, the JSON reader takes, as the same value.
TEST (NumberForm, jsonNumbersAreWrittenInFormsTheReaderTakesOrNotAtAll)
{
    juce::Random random (20261215);
    const auto readsBack = [] (double value)
    {
        const auto text = "[" + NumberForm::jsonDouble (value) + "]";
        const auto tree = JsonReader::parse (text.data(), text.size());
        return tree.isArray() && tree[0].isDouble() && isSameDouble (static_cast<double> (tree[0]), value);
    };

    for (const auto value : edgeValues)
        EXPECT_TRUE (readsBack (value)) << value;
    for (int i = 0; i < 200000; ++i)
        ASSERT_TRUE (readsBack (randomFiniteDouble (random)));

    EXPECT_EQ (NumberForm::jsonDouble (std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ (NumberForm::jsonDouble (std::nan ("")), "");

    // Integers: as digits while the reader takes them, else not at all.
    struct Case { juce::int64 value; const char* text; };
    const Case integers[] {
        { 0, "0" }, { -1, "-1" }, { 999999999999999999LL, "999999999999999999" }, { -999999999999999999LL, "-999999999999999999" },
        { 1000000000000000000LL, "" }, { -1000000000000000000LL, "" }, { std::numeric_limits<juce::int64>::max(), "" },
        { std::numeric_limits<juce::int64>::min(), "" },
    };
    for (const auto& c : integers)
    {
        EXPECT_EQ (NumberForm::jsonInteger (c.value), c.text) << c.value;
        if (*c.text != 0)
        {
            const auto text = "[" + NumberForm::jsonInteger (c.value) + "]";
            EXPECT_EQ (static_cast<juce::int64> (JsonReader::parse (text.data(), text.size())[0]), c.value);
        }
    }
}
