/*
 * Checks the shared look constants: the three typefaces load with their family names and are built
 * once, the two text faces draw real outlines for Latin and other letters, the icon face holds 49
 * icons on consecutive code points, and the panel colours and dynamic-target names and colours
 * match fixed values. Glyphs are compared by the text of their outline paths, so two characters
 * count as one drawing when those texts are equal.
 */
#include <gtest/gtest.h>

#include "processor/constants/LookConstants.h"

namespace
{
// Gives an empty path's text when the character maps to no glyph or to more than one, which the
// tests below count as a failure.
juce::String outlineOf (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    juce::Path path;
    if (glyphs.size() == 1)
        typeface.getOutlineForGlyph (glyphs[0], path);

    return path.toString();
}
} // namespace

TEST (LookConstants, TypefacesReportTheirFamiliesAndAreMadeOnce)
{
    EXPECT_EQ (DisplayTypeface->getName(), "Riviera");
    EXPECT_EQ (TextTypeface->getName(), "VDS");
    EXPECT_EQ (IconTypeface->getName(), "VESKA Icons");
    // Two calls handing back the same pointer show that the typeface is made once and shared.
    EXPECT_EQ (DisplayTypeface.get(), DisplayTypeface.get());
    EXPECT_NE (DisplayTypeface.get(), TextTypeface.get());
}

TEST (LookConstants, TextFontsDrawLatinLettersNotTheMissingGlyph)
{
    for (const auto* typeface : { &DisplayTypeface, &TextTypeface })
    {
        auto face = typeface->get();
        // The outline of code point 0xE000 serves as the face's missing-glyph drawing, which no
        // tested letter may match.
        const auto missing = outlineOf (*face, 0xE000);

        // Non-ASCII letters are given as UTF-8 bytes; spaces are skipped since they have no
        // outline.
        for (auto character : juce::String (juce::CharPointer_UTF8 ("VESKA Gain 0123 \xc3\xa4\xc3\xa9\xc3\x9f#")))
        {
            if (character == ' ')
                continue;
            const auto outline = outlineOf (*face, character);
            EXPECT_FALSE (outline.isEmpty()) << face->getName() << " " << (int) character;
            EXPECT_NE (outline, missing) << face->getName() << " " << (int) character;
        }
    }
}

TEST (LookConstants, EveryIconGlyphIsOneCodePointWithARealOutline)
{
    auto face = IconTypeface.get();
    const auto missing = outlineOf (*face, 0xE000);
    std::set<juce::String> outlines;

    ASSERT_EQ (IconGlyphs::all.size(), 49u);

    for (size_t i = 0; i < IconGlyphs::all.size(); ++i)
    {
        const auto& glyph = IconGlyphs::all[i];
        ASSERT_EQ (glyph.length(), 1);
        // Icon i must sit at 0xF101 + i, so index 2 is 0xF103, the code point the named check
        // below expects for power.
        EXPECT_EQ (glyph[0], (juce::juce_wchar) (0xF101 + i));

        const auto outline = outlineOf (*face, glyph[0]);
        EXPECT_FALSE (outline.isEmpty()) << std::hex << (int) glyph[0];
        EXPECT_NE (outline, missing) << std::hex << (int) glyph[0];
        outlines.insert (outline);
    }

    // One pictogram per role: the eight spare code points share the plain glyph, the
    // 41 used ones are all different from it and from each other.
    EXPECT_EQ (outlines.size(), 42u);

    const std::pair<const juce::String*, juce::juce_wchar> named[] {
        { &IconGlyphs::comp, 0xF101 }, { &IconGlyphs::power, 0xF103 }, { &IconGlyphs::close, 0xF109 },
        { &IconGlyphs::lowPass, 0xF10C }, { &IconGlyphs::timeDivision, 0xF11C }, { &IconGlyphs::bpm, 0xF11E },
        { &IconGlyphs::highPass, 0xF123 }, { &IconGlyphs::channel2, 0xF12C }, { &IconGlyphs::channel1, 0xF12E },
        { &IconGlyphs::spillOver, 0xF130 }, { &IconGlyphs::questionMark, 0xF131 },
    };

    for (const auto& [glyph, codePoint] : named)
        EXPECT_EQ ((*glyph)[0], codePoint);
}

TEST (LookConstants, ColoursAndDynamicTargets)
{
    EXPECT_EQ (PanelShadeColour.getARGB(), 0xFF252526u);
    EXPECT_EQ (PanelShadeColour, PanelColour.darker (0.3f));
    EXPECT_EQ (ShadowColour.getARGB(), 0x800F0F0Fu);

    const std::pair<const char*, juce::Colour> targets[] {
        { "CH1 GAIN", AccentGreen }, { "CH1 VOLUME", AccentGreen }, { "CH2 GAIN", AccentOrange },
        { "CH2 VOLUME", AccentOrange }, { "OD DRIVE", OverdriveCardColour }, { "OD LEVEL", OverdriveCardColour },
        { "CHR LEVEL", ChorusCardColour }, { "PHR LEVEL", PhaserCardColour }, { "DLY LEVEL", DelayCardColour },
        { "REV LEVEL", ReverbCardColour },
    };

    // The names and colours tables share one order, so entry i of each belongs to the same target.
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_STREQ (DynamicTargetNames[i], targets[i].first);
        EXPECT_EQ (DynamicTargetColours[i], targets[i].second) << i;
    }
}
