#include "NameLabel.h"
#include "QoLookAndFeel.h"

#include <cmath>

namespace
{
// A single-line text editor keeps this many pixels free after its text.
constexpr int editorRightEdgeSpace = 2;
} // namespace

NameLabel::NameLabel (int maximumLengthToAccept)
    : maximumLength (maximumLengthToAccept)
{
}

void NameLabel::setCoveredEnds (int left, int right)
{
    if (left == coveredLeft && right == coveredRight)
        return;

    coveredLeft = left;
    coveredRight = right;
    fitEditor();
    repaint();
}

float NameLabel::getMinimumFontHeight() const
{
    const auto room = (float) juce::jmax (0, getWidth() - coveredLeft - coveredRight);
    return QoLookAndFeel::fontFittingWidth (getFont(), { juce::String::repeatedString ("W", maximumLength) }, room)
        .getHeight();
}

juce::Font NameLabel::fontFitting (const juce::Font& wanted, const juce::String& text, float room) const
{
    const auto fitted = QoLookAndFeel::fontFittingWidth (wanted, { text }, room);
    return fitted.getHeight() < getMinimumFontHeight() ? fitted.withHeight (getMinimumFontHeight()) : fitted;
}

NameLabel::Layout NameLabel::layoutFor (const juce::String& text) const
{
    const auto width = getWidth();
    const auto roomLeft = juce::jmin (coveredLeft, width);
    const auto roomRight = juce::jmax (roomLeft, width - coveredRight);
    const auto room = (float) (roomRight - roomLeft);

    const auto fitted = fontFitting (getFont(), text, room);

    // Centred on the label where the room allows, else pushed away from the covered end
    // just as far as it takes; the area is the widest one centred on the text.
    const auto textWidth = juce::jmin (room, fitted.getStringWidthFloat (text));
    const auto centre = juce::jlimit ((float) roomLeft + 0.5f * textWidth, (float) roomRight - 0.5f * textWidth,
                                      0.5f * (float) width);
    const auto halfWidth = juce::jmin (centre - (float) roomLeft, (float) roomRight - centre);
    const auto left = juce::jmax (roomLeft, (int) std::floor (centre - halfWidth));
    const auto right = juce::jmin (roomRight, (int) std::ceil (centre + halfWidth));

    return { fitted, { left, 0, right - left, getHeight() } };
}

void NameLabel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));

    if (! isBeingEdited())
    {
        const auto layout = layoutFor (getText());
        g.setColour (findColour (textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
        g.setFont (layout.font);
        // One line, never squeezed: a name too long for the smallest font ends in an ellipsis.
        g.drawFittedText (getText(), layout.area, getJustificationType(), 1, 1.0f);
    }

    g.setColour (findColour (outlineColourId));
    g.drawRect (getLocalBounds());
}

void NameLabel::resized()
{
    juce::Label::resized();
    fitEditor();
}

juce::TextEditor* NameLabel::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    textEditor->setInputRestrictions (maximumLength);
    textEditor->setIndents (0, 0);
    textEditor->onTextChange = [this] { fitEditor(); };
    return textEditor;
}

void NameLabel::editorShown (juce::TextEditor* textEditor)
{
    juce::Label::editorShown (textEditor);
    fitEditor();
}

void NameLabel::fitEditor()
{
    auto* textEditor = getCurrentTextEditor();
    if (textEditor == nullptr)
        return;

    // The editor's text area is the layout's area; the editor keeps a little space after
    // its text, which the border gives back where the label's right end is not covered.
    const auto text = textEditor->getText();
    const auto layout = layoutFor (text);
    const auto rightBorder = getWidth() - layout.area.getRight() - editorRightEdgeSpace;
    textEditor->setBorder ({ 0, layout.area.getX(), 0, juce::jmax (0, rightBorder) });

    // A longer name read from the file keeps the smallest font and scrolls in its editor.
    const auto textRoom = (float) (layout.area.getWidth() + juce::jmin (0, rightBorder));
    const auto fitted = fontFitting (layout.font, text, textRoom);
    if (textEditor->getFont() != fitted)
        textEditor->applyFontToAllText (fitted);
}
