/*
 * Tests that StandaloneLookAndFeel outlines only buttons with the component IDs "stxt" and "txt",
 * in the pressed or released text colour with the inside left clear, and draws their text in that
 * same colour. Each case draws one button onto a fresh transparent image and then reads its
 * pixels.
 */
#include <gtest/gtest.h>

#include "standalone/StandaloneLookAndFeel.h"

namespace
{
// Pure red and pure blue, so any drawn pixel can be told apart as the pressed or the released
// colour.
const juce::Colour onColour { 0xFFFF0000 };
const juce::Colour offColour { 0xFF0000FF };

/** Draws a 100 × 40 button's background and text onto a transparent image. */
juce::Image drawButton (const juce::String& componentId, bool isDown, bool withText)
{
    StandaloneLookAndFeel lookAndFeel;
    juce::TextButton button (withText ? "UNMUTE INPUT" : "");
    button.setComponentID (componentId);
    button.setColour (juce::TextButton::textColourOnId, onColour);
    button.setColour (juce::TextButton::textColourOffId, offColour);
    button.setSize (100, 40);

    // Cleared to transparent, so every pixel the look and feel does not touch keeps alpha 0.
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    juce::Graphics g (image);
    lookAndFeel.drawButtonBackground (g, button, juce::Colours::green, true, isDown);
    if (withText)
        lookAndFeel.drawButtonText (g, button, true, isDown);
    return image;
}

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

TEST (StandaloneLookAndFeel, outlinesOnlyTextButtonsInTheirPressedOrReleasedTextColour)
{
    // The outline runs 0.075 × h in from the edge, 3 pixels thick at h = 40: its top edge
    // crosses the middle column at y = 4.
    struct Case { const char* id; bool down; juce::Colour outline; };
    for (const auto& c : { Case { "stxt", true, onColour }, Case { "stxt", false, offColour },
                           Case { "txt", true, onColour }, Case { "txt", false, offColour } })
    {
        const auto image = drawButton (c.id, c.down, false);
        // Alpha is set to full before comparing, as a smoothed edge may leave the pixel partly
        // transparent while its colour is still the outline's.
        EXPECT_EQ (image.getPixelAt (50, 4).withAlpha (1.0f), c.outline) << c.id << " down " << c.down;
        EXPECT_EQ (image.getPixelAt (50, 20).getAlpha(), 0) << "the inside stays clear";
    }

    for (const char* id : { "icn", "pwr", "" })
        EXPECT_TRUE (isBlank (drawButton (id, true, false))) << "no background for \"" << id << "\"";
}

TEST (StandaloneLookAndFeel, textTakesTheSameColourAsTheOutline)
{
    for (const bool down : { true, false })
    {
        // "icn" gets no background, so every fully opaque pixel comes from the text alone.
        const auto image = drawButton ("icn", down, true);
        bool sawText = false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() == 255)
                {
                    EXPECT_EQ (pixel, down ? onColour : offColour);
                    sawText = true;
                }
        // Keeps the test from passing when no pixel at all is fully opaque.
        EXPECT_TRUE (sawText) << "down " << down;
    }
}
