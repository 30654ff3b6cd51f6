#include <gtest/gtest.h>
#include "disk/JsonReader.h"
#include "disk/JsonWriter.h"
#include "disk/TextLimits.h"
#include "processor/StageModeDocument.h"
#include "support/JsonTrees.h"
#include "support/StageModeFiles.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
/** A tree of any value a var can hold, with what the reader must read from its text: the
    same tree, but with null for what JSON has no value for (undefined, NaN, infinity), an
    int for an int64 small enough, and U+FFFD for a character UTF-8 cannot hold. writable
    is false when the tree holds something the reader has no form for at all. */
struct RandomTree
{
    juce::var tree, expected;
    bool writable = true;
};

class TreeMaker
{
public:
    explicit TreeMaker (juce::Random& r) : random (r) {}

    /** An array or an object; now and then inside a chain of arrays that reaches the
        nesting limit or passes it. */
    RandomTree container (int depth)
    {
        auto made = random.nextBool() ? array (depth) : object (depth);
        const int chain = depth == 0 && random.nextInt (8) == 0 ? TextLimits::maximumNesting - 3 + random.nextInt (4) : 0;
        for (int i = 0; i < chain; ++i)
        {
            made.tree = juce::Array<juce::var> { made.tree };
            made.expected = juce::Array<juce::var> { made.expected };
        }

        if (depth == 0 && nesting (made.tree) > TextLimits::maximumNesting)
            made.writable = false;
        return made;
    }

private:
    /** Levels of arrays and objects, the outermost one included. */
    static int nesting (const juce::var& value)
    {
        int deepest = 0;
        if (const auto* array = value.getArray())
        {
            for (const auto& element : *array)
                deepest = std::max (deepest, nesting (element));
            return deepest + 1;
        }
        if (auto* object = value.getDynamicObject())
        {
            for (const auto& property : object->getProperties())
                deepest = std::max (deepest, nesting (property.value));
            return deepest + 1;
        }
        return 0;
    }

    /** An integer as the reader gives it back: an int below 2^31 in magnitude. */
    static RandomTree integer (juce::int64 v)
    {
        const bool small = v > std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
        RandomTree made { v, small ? juce::var ((int) v) : juce::var (v) };
        made.writable = juce::String (v).trimCharactersAtStart ("-").length() <= TextLimits::maximumIntegerDigits;
        return made;
    }

    RandomTree array (int depth)
    {
        RandomTree made { juce::Array<juce::var>(), juce::Array<juce::var>() };
        for (int i = random.nextInt (5); --i >= 0;)
        {
            const auto element = value (depth + 1);
            made.tree.append (element.tree);
            made.expected.append (element.expected);
            made.writable = made.writable && element.writable;
        }
        return made;
    }

    RandomTree object (int depth)
    {
        auto* tree = new juce::DynamicObject();
        auto* expected = new juce::DynamicObject();
        RandomTree made { tree, expected };
        for (int i = random.nextInt (5); --i >= 0;)
        {
            // Keys are valid text here (two invalid ones would read back as one name).
            const auto key = random.nextInt (30) == 0 ? juce::String() : "k" + validText();
            if (key.isNotEmpty() && tree->getProperties().contains (key)) // hasProperty overlooks a method
                continue;
            const auto element = value (depth + 1);
            if (key.isEmpty())
            {
                made.writable = false;
                tree->setProperty (juce::Identifier(), element.tree);
                continue;
            }
            tree->setProperty (key, element.tree);
            expected->setProperty (key, element.expected);
            made.writable = made.writable && element.writable;
        }
        return made;
    }

    RandomTree value (int depth)
    {
        switch (random.nextInt (depth < 6 ? 12 : 10))
        {
            case 0:
            {
                auto made = integer (random.nextInt());
                made.tree = (int) made.tree; // held as an int, as the framework's own values are
                return made;
            }
            case 1:
            {
                // Any number of digits, up to the largest 64-bit integers.
                const auto digits = 1 + random.nextInt (19);
                auto v = digits == 19 ? random.nextInt64() : random.nextInt64() % (juce::int64) std::pow (10.0, digits);
                if (random.nextInt (10) == 0)
                    v = random.nextBool() ? std::numeric_limits<juce::int64>::max() : std::numeric_limits<juce::int64>::min();
                return integer (v);
            }
            case 2:
            {
                const auto bits = (juce::uint64) random.nextInt64();
                double v = 0.0;
                std::memcpy (&v, &bits, sizeof (v));
                return { v, std::isfinite (v) ? juce::var (v) : juce::var() };
            }
            case 3: { const auto v = random.nextDouble() * 40.0 - 20.0; return { v, v }; }
            case 4: { const bool v = random.nextBool(); return { v, v }; }
            case 5: return { juce::var(), juce::var() };
            case 6: return { juce::var::undefined(), juce::var() };
            case 7:
            {
                RandomTree made;
                made.writable = false;
                if (random.nextBool())
                    made.tree = juce::var (juce::MemoryBlock ("abc", 3));
                else
                    made.tree = juce::var (juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var(); }));
                return made;
            }
            case 8: case 9:
            {
                juce::String tree, expected;
                for (int i = random.nextInt (8); --i >= 0;)
                {
                    const auto c = character();
                    tree += juce::String::charToString (c);
                    const bool holdable = c != 0 && (c < 0xd800 || c > 0xdfff) && c <= 0x10ffff;
                    expected += juce::String::charToString (holdable ? c : (juce::juce_wchar) 0xfffd);
                }
                return { tree, expected };
            }
            default: return container (depth);
        }
    }

    /** Any character a string can hold: controls, quotes, backslashes, surrogate halves
        (a text decoded from bytes that are not UTF-8 holds them) and values past U+10FFFF. */
    juce::juce_wchar character()
    {
        switch (random.nextInt (8))
        {
            case 0: return (juce::juce_wchar) (1 + random.nextInt (0x1f));
            case 1: return (juce::juce_wchar) "\"\\/'"[random.nextInt (4)];
            case 2: return (juce::juce_wchar) (0xd800 + random.nextInt (0x800));
            case 3: return (juce::juce_wchar) (0x10000 + random.nextInt (0x100000));
            case 4: return (juce::juce_wchar) (0x110000 + random.nextInt (0x2f0000));
            case 5: return (juce::juce_wchar) (0x80 + random.nextInt (0xd800 - 0x80));
            default: return (juce::juce_wchar) (0x20 + random.nextInt (0x5f));
        }
    }

    juce::String validText()
    {
        juce::String text;
        for (int i = random.nextInt (6); --i >= 0;)
        {
            auto c = character();
            if (c == 0 || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
                c = 'x';
            text += juce::String::charToString (c);
        }
        return text;
    }

    juce::Random& random;
};

juce::var readBack (const juce::String& text)
{
    return JsonReader::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

TEST (JsonWriter, escapesOnlyWhatJsonNeedsAndKeepsUnicodeRaw)
{
    struct Case { juce::String value; const char* written; };
    const Case cases[] {
        { "say \"hi\"", R"("say \"hi\"")" },
        { "C:\\gig", R"("C:\\gig")" },
        { juce::String::fromUTF8 ("\b\t\n\f\r"), R"("\b\t\n\f\r")" },
        { juce::String::charToString (1) + juce::String::charToString (7) + juce::String::charToString (0x1f), R"("\u0001\u0007\u001f")" },
        { juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8 / \x7f"), "\"Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8 / \x7f\"" },
    };

    for (const auto& c : cases)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("k", c.value);
        const juce::var document (object.release());

        const auto text = JsonWriter::toText (document);
        EXPECT_EQ (text, juce::String::fromUTF8 ("{\r\n  \"k\": ") + juce::String::fromUTF8 (c.written) + "\r\n}");
        EXPECT_EQ (juce::JSON::parse (text)["k"].toString(), c.value) << c.written;
    }
}

TEST (JsonWriter, formatsNestingAndOtherValues)
{
    const auto document = juce::JSON::parse (R"({"a": {"b": 1, "c": [true, null], "d": {}}, "e": []})");
    EXPECT_EQ (JsonWriter::toText (document),
               "{\r\n  \"a\": {\r\n    \"b\": 1,\r\n    \"c\": [\r\n      true,\r\n      null\r\n    ],\r\n"
               "    \"d\": {\r\n    }\r\n  },\r\n  \"e\": []\r\n}");

    // Values without a JSON number or literal are null; an integer longer than the reader
    // takes leaves nothing to write (the framework wrote its 19 digits).
    const juce::Array<juce::var> values { juce::var::undefined(), std::nan (""), (juce::int64) -999999999999999999LL, false };
    EXPECT_EQ (JsonWriter::toText (values), "[\r\n  null,\r\n  null,\r\n  -999999999999999999,\r\n  false\r\n]");
    EXPECT_EQ (JsonWriter::toText (juce::Array<juce::var> { (juce::int64) 1000000000000000000LL }), juce::String());
}

// Whatever tree the program holds, the writer writes text its reader takes, reading back as
// the tree (values JSON has no form for as null), or it writes nothing: an integer the reader
// refuses, a nameless property, nesting past the limit, a method, binary data.
TEST (JsonWriter, everyTreeIsWrittenAsTextTheReaderReadsBackTheSameOrNotAtAll)
{
    juce::Random random (20261216);
    TreeMaker maker (random);
    int written = 0, refused = 0;

    for (int round = 0; round < 20000; ++round)
    {
        const auto made = maker.container (0);
        const auto text = JsonWriter::toText (made.tree);

        if (! made.writable)
        {
            ASSERT_TRUE (text.isEmpty()) << "round " << round << ": " << text.substring (0, 300);
            ++refused;
            continue;
        }

        ++written;
        const auto reread = readBack (text);
        ASSERT_TRUE (test::isSameTree (reread, made.expected)) << "round " << round << ": " << text.substring (0, 300);
        ASSERT_EQ (JsonWriter::toText (reread), text) << "round " << round;
    }

    EXPECT_GT (written, 10000);
    EXPECT_GT (refused, 1000);
}

// The trees the program builds itself: the shipped document, an earlier release's after its
// upgrade, and every edit the stage mode makes, with names of any characters.
TEST (JsonWriter, theStageModeDocumentsTheProgramBuildsReadBackAsTheyAre)
{
    auto document = StageModeDocument::parse (test::defaultStageModeText());
    ASSERT_TRUE (StageModeDocument::isUsable (document));

    const juce::String names[] {
        juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8 Lead"), "SAY \"HI\" \\ NOW", juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac"),
        "tab\there\r\nline", juce::String::charToString (1) + "\x7f", juce::String::fromUTF8 ("\xf4\x8f\xbf\xbf"),
        juce::String::repeatedString ("W", 256), {},
    };

    int edits = 0;
    for (const auto& name : names)
    {
        const auto scene = edits % StageModeDocument::numScenes;
        ASSERT_TRUE (StageModeDocument::setSceneText (document, scene, "name", name));
        ASSERT_TRUE (StageModeDocument::setSceneText (document, scene, StageModeDocument::slotNameKey (edits % StageModeDocument::numSlots), name));
        ASSERT_TRUE (StageModeDocument::setSceneText (document, scene, StageModeDocument::slotPresetKey (edits % StageModeDocument::numSlots), name));
        StageModeDocument::setEntryText (document, "MIDI", "tuner", "CC ON " + juce::String (edits));
        StageModeDocument::setEntryText (document, "OSC", "tuner", "/" + name);
        ++edits;

        const auto text = JsonWriter::toText (document);
        const auto reread = readBack (text);
        ASSERT_TRUE (StageModeDocument::isUsable (reread)) << name;
        EXPECT_TRUE (test::isSameTree (reread, document)) << name;
        EXPECT_EQ (StageModeDocument::getSceneText (reread, scene, "name"), name);
    }

    // The whole document of an earlier release, upgraded as each start does.
    auto earlier = StageModeDocument::parse (test::defaultStageModeText());
    for (const auto* object : { "MIDI", "OSC" })
        for (const auto* added : { "chorus", "phaser", "dyn_control", "tap_tempo" })
            earlier[object].getDynamicObject()->removeProperty (added);
    ASSERT_EQ (StageModeDocument::upgrade (earlier), 2);
    EXPECT_TRUE (test::isSameTree (readBack (JsonWriter::toText (earlier)), earlier));
}
