#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace test
{
/** A software renderer that also notes each glyph it draws: the ink of its outline in the
    image's pixels and the font it was drawn with (whose horizontal scale shows squeezing). */
class GlyphRecorder final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Glyph
    {
        juce::Rectangle<float> ink;
        juce::Font font;
        int glyphNumber;
    };

    explicit GlyphRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        const auto& font = stack->font;
        juce::Path outline;
        font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);

        const auto height = font.getHeight();
        const auto toImage = stack->transform.getTransformWith (
            juce::AffineTransform::scale (height * font.getHorizontalScale(), height).followedBy (transform));

        if (! outline.isEmpty())
            glyphs.push_back ({ outline.getBoundsTransformed (toImage), font, glyphNumber });

        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    std::vector<Glyph> glyphs;
};

/** The text that paint (g) draws into an image of the given size: its glyphs, their ink
    together, and the narrowest horizontal scale among them (below 1 means squeezed). */
struct DrawnText
{
    std::vector<GlyphRecorder::Glyph> glyphs;
    juce::Rectangle<float> ink;
    float narrowestScale = 1.0f;
};

template <typename Paint>
DrawnText recordText (int width, int height, Paint&& paint)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        paint (g);
    }

    DrawnText drawn;
    drawn.glyphs = recorder.glyphs;
    for (const auto& glyph : drawn.glyphs)
    {
        drawn.ink = drawn.ink.isEmpty() ? glyph.ink : drawn.ink.getUnion (glyph.ink);
        drawn.narrowestScale = juce::jmin (drawn.narrowestScale, glyph.font.getHorizontalScale());
    }
    return drawn;
}

/** The characters the drawn glyphs show, in drawing order: for each glyph the first
    printable ASCII character its font draws with that glyph ('?' when none does). White
    space draws no glyph, so it never appears. */
inline juce::String textOf (const DrawnText& drawn)
{
    juce::String text;
    for (const auto& glyph : drawn.glyphs)
    {
        auto typeface = glyph.font.getTypefacePtr();
        juce::juce_wchar shown = '?';
        for (juce::juce_wchar character = '!'; character <= '~'; ++character)
        {
            juce::Array<int> numbers;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (juce::String::charToString (character), numbers, offsets);
            if (numbers.size() == 1 && numbers[0] == glyph.glyphNumber)
            {
                shown = character;
                break;
            }
        }
        text += juce::String::charToString (shown);
    }
    return text;
}

/** The text a component paints, in its own coordinates. */
inline DrawnText recordText (juce::Component& component)
{
    return recordText (component.getWidth(), component.getHeight(),
                       [&] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
}
} // namespace test
