#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A label for a name the user types, such as a stage-mode scene or slot name, whose ends
    other controls may cover (a switch, arrow buttons). The name is drawn on one line in
    the room between the covered ends, centred on the label wherever the room allows, in
    the label's font or a smaller one where the name would not fit at that size; while it
    is typed its editor keeps to the same room and font.

    Its editor accepts at most maximumLength characters, and the font never shrinks below
    the size at which that many of the widest letter ("W") fit, so every name that can be
    typed is drawn whole. A longer name that arrives from elsewhere (a file) is drawn at
    that smallest size, cut short with an ellipsis; its text stays as it is, and its editor
    shows it at that size too, scrolling along it. Message thread. */
class NameLabel final : public juce::Label
{
public:
    explicit NameLabel (int maximumLength);

    /** Widths at the label's left and right end that other controls cover; the name is
        kept clear of them. */
    void setCoveredEnds (int left, int right);

    int getMaximumLength() const noexcept { return maximumLength; }

    /** Where text is drawn, and in which font. */
    struct Layout
    {
        juce::Font font;
        juce::Rectangle<int> area;
    };

    /** The layout of text on this label at its present size and font. */
    Layout layoutFor (const juce::String& text) const;

    /** The smallest font height a name is drawn with at the present size and font. */
    float getMinimumFontHeight() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::TextEditor* createEditorComponent() override;
    void editorShown (juce::TextEditor*) override;
    void fitEditor();
    /** The wanted font, made smaller where text does not fit room, but never below the
        smallest font a name is drawn with (a longer name is cut short, or scrolls while it
        is typed). */
    juce::Font fontFitting (const juce::Font& wanted, const juce::String& text, float room) const;

    const int maximumLength;
    int coveredLeft = 0;
    int coveredRight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameLabel)
};
