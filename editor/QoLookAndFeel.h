#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of every control in the editor and the standalone device panels.

    One instance serves many kinds of control: the drawing is picked by the control's
    component ID, compared exactly:
      - toggles: "pwr" (power glyph), "s_icn", "b_icn", anything else (icon text);
      - text buttons: "icn", "s_icn" (icon glyphs), "txt", "stxt" (outlined text), anything
        else (plain text, no background);
      - linear sliders: "bdsl" (bipolar), "cpslL", "cpslR" (capsules), anything else (track);
      - combo boxes: "setcb" (device settings), "cabcb" (impulse responses), "bigcb" (slot
        presets), anything else (text only).
    Rotary sliders all share one knob, with the slider's component name (an icon glyph)
    in its middle.

    Every panel owns its own instance, sets it on itself and clears it again before the
    instance is destroyed. The constructor sets no colours: owners set the ids they use.
    Message thread only. */
class QoLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    QoLookAndFeel();

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isHighlighted, bool isDown) override;

    //==============================================================================
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    //==============================================================================
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon,
                             const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

    //==============================================================================
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area,
                                   juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;

    //==============================================================================
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tipPosition,
                     const juce::Rectangle<float>& body) override;

    //==============================================================================
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    //==============================================================================
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    //==============================================================================
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    //==============================================================================
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    /** Sized for the text drawTooltip draws: bold, tooltipFontHeight high, lines balanced
        within tooltipMaxWidth. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;

    //==============================================================================
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    //==============================================================================
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    //==============================================================================
    /** The text a file-browser row shows for a file: the name after the last "/" or "\\"
        and before its last dot (the whole name when it has no dot), in upper case. */
    static juce::String fileRowText (const juce::String& fullPath);

    /** font, made smaller when needed so that the widest of texts is at most maxWidth
        wide; never larger than it was. */
    static juce::Font fontFittingWidth (juce::Font font, const juce::StringArray& texts, float maxWidth);

    /** The width the text of an outlined ("txt", "stxt") button may take: inside the
        outline, with a gap to it at either end. */
    static float outlinedTextWidth (const juce::Button& button);

    static constexpr float tooltipFontHeight = 14.0f;
    static constexpr float tooltipMaxWidth = 400.0f;

private:
    juce::Font iconFont;
    juce::String powerGlyph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QoLookAndFeel)
};
