/*
 * Draws the plugin's controls, choosing a style for each component by its component ID string,
 * such as "txt", "s_icn", "pwr", "cabcb" or "bdsl". Icons are glyphs of an icon font, and bold
 * text is imitated by drawing regular, wider-spaced text twice, a little apart. Sizes follow the
 * component's height, so outlines, fonts and text room scale together; fontFittingWidth and
 * outlinedTextWidth shrink text so it stays within outlines. Tooltip drawing and tooltip bounds
 * share one layout helper, so the window fits the text it shows.
 */
#include "editor/QoLookAndFeel.h"

#include "processor/constants/LookConstants.h"

namespace
{
bool hasId (const juce::Component& component, const char* id)
{
    // Component IDs act as style tags throughout this look; an exact, case-sensitive match decides
    // which branch a component gets.
    return component.getComponentID() == id;
}

juce::PathStrokeType roundedStroke (float thickness)
{
    // Round joints and caps, for tracks, knob arcs and lines whose ends should look soft.
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::PathStrokeType openArrowStroke (float thickness)
{
    // Mitered joints and flat butt ends, for chevrons and the busy spinner, whose ends should stop
    // square.
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}

void strokeLine (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness)
{
    juce::Path line;
    line.startNewSubPath (x1, y1);
    line.lineTo (x2, y2);
    g.strokePath (line, roundedStroke (thickness));
}

void fillDot (juce::Graphics& g, float centreX, float centreY, float diameter)
{
    // Centred on the point: marks a value whose line has no length with a round dot of the line's
    // thickness.
    g.fillEllipse (centreX - diameter * 0.5f, centreY - diameter * 0.5f, diameter, diameter);
}

/** Bold weight drawn from the regular text face: the text is drawn twice, the second time
    shifted right by this share of the font height, and every letter is spaced wider by the
    same share so the thicker strokes keep their gaps. */
constexpr float boldStrokeShare = 0.05f;

juce::Font boldSpacedFont (float height)
{
    // Default typeface at the given height; the extra kerning is the same 0.05 share as the bold
    // shift, so 10-high text gains 0.5 pixel per letter.
    return juce::Font (height).withExtraKerningFactor (boldStrokeShare);
}

/** The text in bold, fitted on one line into area (which keeps room for the shift). */
void drawBoldFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height)
{
    const auto shift = boldStrokeShare * height;
    g.setFont (boldSpacedFont (height));

    // Both passes use the area less the shift, and the second is moved right by the shift, so
    // together they stay inside area: at height 10 the shift is 0.5 pixel. A scale of 1.0 forbids
    // squeezing, so text that is too long is shortened instead.
    for (const auto offset : { 0.0f, shift })
        g.drawFittedText (text, area.withTrimmedRight (shift).translated (offset, 0.0f).getSmallestIntegerContainer(),
                          juce::Justification::centred, 1, 1.0f);
}

/** A tooltip's text laid out the way drawTooltip draws it. */
juce::TextLayout tooltipLayout (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, boldSpacedFont (QoLookAndFeel::tooltipFontHeight), colour);

    juce::TextLayout layout;
    // Lines are balanced within tooltipMaxWidth, so a long tip wraps into lines of similar length
    // rather than one full line and a short rest.
    layout.createLayoutWithBalancedLineLengths (attributed, QoLookAndFeel::tooltipMaxWidth);
    return layout;
}

/** Pressed buttons use the "on" text colour of the button itself. */
juce::Colour buttonTextColour (const juce::Button& button, bool isDown)
{
    return button.findColour (isDown ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
}
} // namespace

// The icon font is built once at height 14; every use sets its own height from the component it
// draws.
QoLookAndFeel::QoLookAndFeel()
    : iconFont (juce::Font (IconTypeface.get()).withHeight (14.0f)),
      powerGlyph (IconGlyphs::power)
{
}

//==============================================================================
void QoLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool, bool isDown)
{
    // Only outlined text buttons ("txt", "stxt") get a background; every other button draws none
    // here.
    if (! hasId (button, "txt") && ! hasId (button, "stxt"))
        return;

    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto inset = 0.075f * h;
    // Example for an 80 × 20 button: inset 1.5, outline 77 × 17, corner radius 4, stroke 1.5, so
    // the stroke's outer edge lies 0.0375 h and its inner edge 0.1125 h inside each side.
    const juce::Rectangle<float> outline (inset, inset, juce::jmax (0.0f, w - 0.15f * h), juce::jmax (0.0f, 0.85f * h));

    // Outline and text take the same colour, so pressing the button recolours both.
    g.setColour (buttonTextColour (button, isDown));
    g.drawRoundedRectangle (outline, 0.2f * h, 0.075f * h);
}

void QoLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    const auto h = (float) button.getHeight();

    // Icon buttons take the icon font at 0.9 ("icn") or 0.63 ("s_icn") of their height; text
    // buttons take the current font at 0.7 ("txt") or 0.64 ("stxt") of the height, shrunk until
    // the text fits inside the outline; any other ID keeps the current font.
    if (hasId (button, "icn"))
        g.setFont (iconFont.withHeight (0.9f * h));
    else if (hasId (button, "s_icn"))
        g.setFont (iconFont.withHeight (0.63f * h));
    else if (hasId (button, "txt") || hasId (button, "stxt"))
        g.setFont (fontFittingWidth (g.getCurrentFont().withHeight ((hasId (button, "txt") ? 0.7f : 0.64f) * h),
                                     { button.getButtonText() }, outlinedTextWidth (button)));

    // The text is then centred on one line over the whole button and never squeezed.
    g.setColour (buttonTextColour (button, isDown));
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                      juce::Justification::centred, 1, 1.0f);
}

float QoLookAndFeel::outlinedTextWidth (const juce::Button& button)
{
    // The outline's stroke ends 0.1125 h inside each end, and its anti-aliased edge lights
    // every pixel it reaches. One column of background pixels after that, and the letters
    // only beyond it, keep the text visibly apart from the outline on screen; letters are
    // narrower than their advance, so the advance may fill what is left.
    const auto strokePixels = std::ceil (0.1125f * (float) button.getHeight());
    // Example for 80 × 20: 0.1125 × 20 = 2.25, rounded up to 3 stroke pixels, leaves 80 − 2 × 4 =
    // 72 pixels for the text; the result never drops below zero.
    return juce::jmax (0.0f, (float) button.getWidth() - 2.0f * (strokePixels + 1.0f));
}

juce::Font QoLookAndFeel::fontFittingWidth (juce::Font font, const juce::StringArray& texts, float maxWidth)
{
    // The widest of all the texts decides, so texts shown in turn in one place can share a font
    // size.
    float widest = 0.0f;
    for (const auto& text : texts)
        widest = juce::jmax (widest, font.getStringWidthFloat (text));

    // The font is returned unchanged when everything fits, and for empty or zero-width text, which
    // avoids a division by zero. Example: height 14, widest text 120, room 100 gives 14 × 0.98 ×
    // 100 / 120 ≈ 11.4.
    if (widest <= maxWidth || widest <= 0.0f)
        return font;

    // Widths grow in proportion to the height; the small margin covers rounding of the
    // glyph positions at the new height.
    return font.withHeight (font.getHeight() * 0.98f * maxWidth / widest);
}

void QoLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto h = (float) button.getHeight();
    const bool isPower = hasId (button, "pwr");

    // Glyphs are 0.7 of the button height by default, 0.63 for "s_icn" and 0.85 for "b_icn".
    float heightFactor = 0.7f;
    if (hasId (button, "s_icn"))
        heightFactor = 0.63f;
    else if (hasId (button, "b_icn"))
        heightFactor = 0.85f;

    g.setFont (iconFont.withHeight (heightFactor * h));
    // Only the toggle state changes the colour: the tick colour when on, the tick-disabled colour
    // when off; highlight and press are not shown.
    g.setColour (button.findColour (button.getToggleState() ? juce::ToggleButton::tickColourId
                                                            : juce::ToggleButton::tickDisabledColourId));
    // "pwr" buttons show the power glyph whatever their own text is.
    g.drawFittedText (isPower ? powerGlyph : button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                      juce::Justification::centred, 1);
}

void QoLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                 bool ticked, bool, bool, bool)
{
    // The ring sits 4 pixels inside the box on each side with a 1-pixel line; sizes are held at
    // zero for boxes under 8 pixels.
    const juce::Rectangle<float> ring (x + 4.0f, y + 4.0f, juce::jmax (0.0f, w - 8.0f), juce::jmax (0.0f, h - 8.0f));

    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawEllipse (ring, 1.0f);

    if (ticked)
    {
        // The dot is inset by 0.28 of the ring width: a 24-pixel box gives a 16-pixel ring, an
        // inset of 4.48 and a dot of about 7 pixels.
        const auto inset = 0.28f * juce::jmax (0.0f, w - 8.0f);
        const juce::Rectangle<float> dot (ring.getX() + inset, ring.getY() + inset,
                                          juce::jmax (0.0f, ring.getWidth() - 2.0f * inset),
                                          juce::jmax (0.0f, ring.getHeight() - 2.0f * inset));
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (dot);
    }
}

//==============================================================================
void QoLookAndFeel::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) {}

// Both text-editor hooks draw nothing, so an editor shows whatever lies behind it and has no frame
// of its own.
void QoLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

//==============================================================================
juce::String QoLookAndFeel::fileRowText (const juce::String& fullPath)
{
    // Cuts after the last separator of either kind, so both Windows and other paths work; with no
    // separator both searches give −1 and the whole path stays.
    const auto separator = juce::jmax (fullPath.lastIndexOfChar ('/'), fullPath.lastIndexOfChar ('\\'));
    auto name = fullPath.substring (separator + 1);

    // Only the last extension goes: "Room.Large.wav" becomes "ROOM.LARGE", and a name whose only
    // dot comes first becomes empty.
    const auto dot = name.lastIndexOfChar ('.');
    if (dot >= 0)
        name = name.substring (0, dot);

    return name.toUpperCase();
}

void QoLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                        const juce::String&, juce::Image*, const juce::String&, const juce::String&,
                                        bool, bool, int, juce::DirectoryContentsDisplayComponent&)
{
    // A row shows only the file name in upper case, without folder or extension, at 0.8 of the row
    // height; icon, size, date and selection are not drawn.
    g.setFont (g.getCurrentFont().withHeight (0.8f * (float) height));
    g.setColour (findColour (juce::DirectoryContentsDisplayComponent::textColourId));
    g.drawFittedText (fileRowText (file.getFullPathName()), 0, 0, width, height, juce::Justification::centredLeft, 1);
}

void QoLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                juce::DirectoryContentsDisplayComponent* fileListComponent,
                                                juce::FilePreviewComponent*, juce::ComboBox*, juce::TextEditor*,
                                                juce::Button*)
{
    // Only the file list is placed, filling the whole browser; the other parts handed in get no
    // bounds here. The dynamic_cast skips a list that is not a Component.
    if (fileListComponent != nullptr)
        if (auto* listAsComponent = dynamic_cast<juce::Component*> (fileListComponent))
            listAsComponent->setBounds (0, 0, browser.getWidth(), browser.getHeight());
}

//==============================================================================
void QoLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                              bool isOpen, bool)
{
    g.setColour (findColour (juce::DirectoryContentsDisplayComponent::textColourId));
    // The sign uses the box height as its font size, but the box it is drawn in is held to 0.9 of
    // that height, rounded down: a 10-high box draws in 9 pixels.
    g.setFont (g.getCurrentFont().withHeight (area.getHeight()));
    g.drawText (isOpen ? "-" : "+",
                juce::roundToInt (area.getX()), juce::roundToInt (area.getY()), juce::roundToInt (area.getWidth()),
                juce::jmin (juce::roundToInt (area.getHeight()), (int) (0.9f * area.getHeight())),
                juce::Justification::centredLeft, false);
}

//==============================================================================
void QoLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tipPosition,
                                const juce::Rectangle<float>& body)
{
    // The arrow base is at most 15 pixels and at most a fifth of the body's width and height: a
    // 100 × 40 body gets 8.
    const auto arrowBaseWidth = juce::jmin (15.0f, 0.2f * body.getWidth(), 0.2f * body.getHeight());

    juce::Path bubble;
    // The bubble is drawn half a pixel inside the body, with corners of 5, within an area widened
    // to take in the tip; it is filled only, with no outline.
    bubble.addBubble (body.reduced (0.5f),
                      body.getUnion (juce::Rectangle<float> (tipPosition.x, tipPosition.y, 1.0f, 1.0f)),
                      tipPosition, 5.0f, arrowBaseWidth);

    g.setColour (BackgroundColour);
    g.fillPath (bubble);
}

//==============================================================================
void QoLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void QoLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool isActive,
                                       bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                       const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const int w = juce::jmax (0, area.getWidth());
    const int h = juce::jmax (0, area.getHeight());

    juce::Colour textColour;
    // Only an item that is both highlighted and active gets the highlight fill and text colour; a
    // highlighted disabled item looks like any other.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area);
        textColour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        textColour = findColour (juce::PopupMenu::textColourId);
    }

    g.setColour (textColour);
    g.setFont (g.getCurrentFont().withHeight (0.7f * (float) h));

    if (isTicked)
    {
        // The tick is a dot 0.3 h wide at 0.35 h from the drawing origin, both cut to whole
        // pixels: a 20-high item gets a 6-pixel dot at 7, 7.
        const auto diameter = (float) (int) (0.3f * (float) h);
        const auto corner = (float) (int) (0.35f * (float) h);
        g.fillEllipse (corner, corner, diameter, diameter);
    }

    int textWidth = w;
    if (hasSubMenu)
    {
        // The chevron is sized from the menu font's ascent, not the item height: it gets 1.8
        // ascents at the right, is 0.6 ascent wide and one ascent tall, and is centred on the
        // item's height.
        const auto ascent = getPopupMenuFont().getAscent();
        const int arrowWidth = juce::jmin (w, (int) (1.8f * ascent));
        const auto x0 = (float) (area.getX() + w - arrowWidth);
        const auto cy = (float) (area.getY() + h / 2);

        juce::Path chevron;
        chevron.startNewSubPath (x0, cy - ascent * 0.5f);
        chevron.lineTo (x0 + 0.6f * ascent, cy);
        chevron.lineTo (x0, cy + ascent * 0.5f);
        g.strokePath (chevron, openArrowStroke (2.0f));

        textWidth = w - arrowWidth;
    }

    // A gap of one height on the left and 0.3 h on the right, each cut down when the item is too
    // narrow: 200 × 20 gives 20 and 6, leaving 174 pixels for the text.
    const int leftGap = juce::jmin (textWidth, h);
    const int rightGap = juce::jmin (textWidth - leftGap, (int) (0.3f * (float) h));
    g.drawFittedText (text, area.getX() + leftGap, area.getY(), textWidth - leftGap - rightGap, h,
                      juce::Justification::centredLeft, 1);
}

juce::Font QoLookAndFeel::getPopupMenuFont()
{
    // A fixed 10-high font for every menu, used as the starting size for item sizes and for the
    // chevron.
    return juce::Font (10.0f);
}

void QoLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight)
{
    // Separators are 50 wide and a tenth of the standard item height tall, or 10 when no standard
    // height is set.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    // The font is kept within 1/1.3 of a set item height: with 10-pixel items the 10-high font
    // drops to about 7.7.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    // Without a set height an item is 1.3 font heights tall, 13 for the 10-high font.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.3f);
    idealWidth = (int) (1.5f * font.getStringWidthFloat (text) + 2.0f * (float) idealHeight);

    // Items draw their text at 0.7 of their height, after a gap of one height on the left
    // and with 0.3 of the height free on the right: a long name in a tall item needs more
    // than the rule above gives it.
    const auto drawnTextWidth = font.withHeight (0.7f * (float) idealHeight).getStringWidthFloat (text);
    const auto h = (float) idealHeight;
    // Example: a 20-high item whose text is 100 pixels wide at height 14 needs ceil(20 + 100 + 6)
    // + 1 = 127 pixels, matching the gaps used in drawPopupMenuItem.
    idealWidth = juce::jmax (idealWidth, (int) std::ceil (h + drawnTextWidth + std::floor (0.3f * h)) + 1);
}

//==============================================================================
void QoLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                  juce::ComboBox& box)
{
    // Only "setcb" and "cabcb" boxes get an arrow, and only "setcb" a filled pill behind it; other
    // boxes draw nothing here and show only their label.
    const bool isSettings = hasId (box, "setcb");
    const bool isCabinet = hasId (box, "cabcb");

    if (isSettings)
    {
        // 0xB2 is alpha 178 of 255, about 70 percent; a corner radius of half the height makes
        // both ends round.
        g.setColour (BackgroundColour.withAlpha ((juce::uint8) 0xB2));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, (float) height * 0.5f);
    }

    if (! isSettings && ! isCabinet)
        return;

    // Example for a 200 × 30 "setcb" box: the arrow runs from 158, 11 down to 165, 20 and up to
    // 172, 11; a "cabcb" arrow is 15 wide and starts 20 from the right.
    const int mid = height / 2;
    const int left = isSettings ? width - 45 : width - 20;
    const int arrowWidth = isSettings ? 20 : 15;
    const int rise = isSettings ? 4 : 2;
    const int drop = isSettings ? 5 : 3;

    juce::Path arrow;
    arrow.startNewSubPath ((float) (left + 3), (float) (mid - rise));
    arrow.lineTo ((float) (left + arrowWidth / 2), (float) (mid + drop));
    arrow.lineTo ((float) (left + arrowWidth - 3), (float) (mid - rise));

    g.setColour (box.findColour (juce::ComboBox::textColourId));
    g.strokePath (arrow, openArrowStroke (2.0f));
}

juce::Font QoLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Font height as a share of the box height: 0.5 for "bigcb" and "setcb", 0.64 for "cabcb", 0.7
    // otherwise.
    float factor = 0.7f;
    if (hasId (box, "bigcb") || hasId (box, "setcb"))
        factor = 0.5f;
    else if (hasId (box, "cabcb"))
        factor = 0.64f;

    return juce::Font ((float) box.getHeight() * factor, juce::Font::plain);
}

void QoLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label keeps clear of the arrow: for "cabcb" it stops 20 before the right edge, and for
    // "setcb" it runs from x 20 to 45 before the right edge; in both cases it ends where the
    // arrow's area starts.
    if (hasId (box, "cabcb"))
        label.setBounds (0, 0, box.getWidth() - 20, box.getHeight());
    else if (hasId (box, "setcb"))
        label.setBounds (20, 0, box.getWidth() - 65, box.getHeight());
    else
        label.setBounds (0, 0, box.getWidth(), box.getHeight());

    // Setting the font here keeps the label in step with getComboBoxFont after every layout.
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options QoLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Menu items are the label's height times 1 by default, 0.5 for "bigcb" and 0.65 for "setcb";
    // the label is as high as the box, so a 40-high "bigcb" lists 20-high items.
    float factor = 1.0f;
    if (hasId (box, "bigcb"))
        factor = 0.5f;
    else if (hasId (box, "setcb"))
        factor = 0.65f;

    // The menu opens at the box, at least as wide as it, in one column, scrolled to the selected
    // item and starting with it selected.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withInitiallySelectedItem (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight ((int) ((float) label.getHeight() * factor));
}

void QoLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    const auto colour = findColour (juce::ComboBox::textColourId);
    // The hint text takes 65 percent of the text colour's alpha: a full 255 becomes 166.
    const auto alpha = juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * 0.65f));
    g.setColour (colour.withAlpha ((juce::uint8) alpha));

    const auto font = label.getLookAndFeel().getLabelFont (label);
    g.setFont (font);

    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // As many lines as whole font heights fit the label's inner area, and at least one.
    const auto lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
    g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(), lines,
                      label.getMinimumHorizontalScale());
}

//==============================================================================
void QoLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;
    const auto valueColour = slider.findColour (juce::Slider::trackColourId);

    // All four horizontal styles share one drawing; every other style is drawn as a vertical
    // track.
    const bool horizontal = style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
                         || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
    // "bdsl" sliders are bipolar: the value bar starts at the track's centre instead of its low
    // end.
    const bool bipolar = hasId (slider, "bdsl");

    if (horizontal)
    {
        const auto cy = fy + fh * 0.5f;
        const bool capsuleLeft = hasId (slider, "cpslL");
        const bool capsuleRight = hasId (slider, "cpslR");

        // Capsule sliders have one flat end, the end their value starts from: the right end for
        // "cpslL", the left for "cpslR".
        if (capsuleLeft || capsuleRight)
        {
            const auto thickness = 0.95f * fh;
            const auto valueThickness = 0.7f * thickness;

            g.setColour (BackgroundColour);
            strokeLine (g, fx, cy, fx + fw, cy, thickness);

            // A square over the rounded cap makes the end that the value starts from flat.
            const auto flatCentreX = capsuleLeft ? fx + fw + 1.0f : fx - 1.0f;
            g.fillRect (flatCentreX - thickness * 0.5f, cy - thickness * 0.5f, thickness, thickness);

            const auto startX = capsuleLeft ? fx + fw : fx;
            g.setColour (valueColour);
            strokeLine (g, startX, cy, sliderPos, cy, valueThickness);

            // At its start the value line has no length, so a dot of the value thickness marks it.
            if (juce::approximatelyEqual (sliderPos, startX))
                fillDot (g, startX, cy, valueThickness);

            // A value-coloured square of the value thickness is filled 1 pixel outside the flat
            // end, on its outer side.
            const auto squareX = capsuleLeft ? fx + fw + 1.0f : fx - 1.0f - valueThickness;
            g.fillRect (squareX, cy - valueThickness * 0.5f, valueThickness, valueThickness);
            return;
        }

        // Plain horizontal tracks use the same thicknesses, with round ends at both sides.
        const auto valueThickness = 0.95f * 0.7f * fh;
        g.setColour (BackgroundColour);
        strokeLine (g, fx, cy, fx + fw, cy, 0.95f * fh);

        const auto startX = bipolar ? fx + fw * 0.5f : fx;
        g.setColour (valueColour);
        strokeLine (g, startX, cy, sliderPos, cy, valueThickness);

        if (juce::approximatelyEqual (sliderPos, startX))
            fillDot (g, startX, cy, valueThickness);

        return;
    }

    // Vertical tracks take their thickness from the width; the value grows up from the bottom, or
    // from the centre when bipolar.
    const auto cx = fx + fw * 0.5f;
    const auto valueThickness = 0.95f * 0.7f * fw;
    g.setColour (BackgroundColour);
    strokeLine (g, cx, fy + fh, cx, fy, 0.95f * fw);

    const auto startY = bipolar ? fy + fh * 0.5f : fy + fh;
    g.setColour (valueColour);
    strokeLine (g, cx, startY, cx, sliderPos, valueThickness);

    // Only bipolar vertical sliders get the start dot.
    if (bipolar && juce::approximatelyEqual (sliderPos, startY))
        fillDot (g, cx, startY, valueThickness);
}

void QoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                      juce::Slider& slider)
{
    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;

    g.setColour (BackgroundColour);
    g.fillEllipse (fx, fy, fw, fh);

    // The inner disc is 0.7 of the width and centred, filled with a gradient from the shade colour
    // at 0, 0 to the panel colour at the knob's lower right corner.
    const int innerDiameter = (int) (0.7f * fw);
    const int innerOffset = (width - innerDiameter) / 2;
    g.setGradientFill (juce::ColourGradient (PanelShadeColour, 0.0f, 0.0f, PanelColour, fx + fw, fy + fh, false));
    g.fillEllipse ((float) (x + innerOffset), (float) (y + innerOffset), (float) innerDiameter, (float) innerDiameter);

    // Example for a 50-pixel knob: radius 25 − 3.75 = 21.25 with a 5-pixel stroke, so the arc
    // covers 18.75 to 23.75, between the inner disc's edge at 17.5 and the rim at 25.
    const auto radius = 0.5f * juce::jmin (fw, fh) - 0.075f * fw;
    // The arc grows from the start angle in proportion to the value: empty at 0, reaching the end
    // angle at 1.
    const auto endAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    juce::Path arc;
    arc.addCentredArc (fx + fw * 0.5f, fy + fh * 0.5f, radius, radius, 0.0f, rotaryStartAngle, endAngle, true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    g.strokePath (arc, roundedStroke (0.1f * fw));

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    // The slider's name is drawn in the icon font at 0.44 of the height, so it shows as a glyph of
    // that font.
    g.setFont (iconFont.withHeight (0.44f * fh));
    g.drawFittedText (slider.getName(), x, y, width, height, juce::Justification::centred, 1);
}

//==============================================================================
void QoLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (BackgroundColour);

    // The text face has no bold cut of its own: the second, shifted pass makes the strokes bold.
    const auto layout = tooltipLayout (text, findColour (juce::TooltipWindow::textColourId));
    // The text is laid out in the width less the shift, then drawn again moved right by it, so the
    // second pass ends at the window's edge.
    const auto shift = boldStrokeShare * tooltipFontHeight;
    const juce::Rectangle<float> area ((float) width - shift, (float) height);
    layout.draw (g, area);
    layout.draw (g, area.translated (shift, 0.0f));
}

juce::Rectangle<int> QoLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    // Sized for the bold 14-high text drawn above, with the framework's margins.
    const auto layout = tooltipLayout (tipText, juce::Colours::black);
    // Width: the layout plus the shift, rounded up, plus 14; height: the layout rounded up, plus
    // 6.
    const auto w = (int) std::ceil (layout.getWidth() + boldStrokeShare * tooltipFontHeight) + 14;
    const auto h = (int) std::ceil (layout.getHeight()) + 6;

    // Right of the parent's centre the tip opens w + 12 to the left of the pointer, else 24 to its
    // right; below the centre it opens h + 6 above, else 6 below; the result is then pushed inside
    // parentArea.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

//==============================================================================
void QoLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const auto h = header.getHeight();
    // A 2-pixel line along the header's bottom, or the full height of a header lower than that.
    const auto lineHeight = juce::jmin (h, 2);
    g.setColour (header.findColour (juce::TableHeaderComponent::outlineColourId));
    g.fillRect (0, h - lineHeight, header.getWidth(), lineHeight);
}

void QoLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                           const juce::String& columnName, int, int width, int height, bool, bool, int)
{
    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    // Column names are bold at half the header height, centred and never squeezed; sort state is
    // not drawn.
    drawBoldFittedText (g, columnName, juce::Rectangle<float> ((float) width, (float) height), 0.5f * (float) height);
}

//==============================================================================
void QoLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double,
                                     const juce::String&)
{
    // The progress value plays no part: the bar always shows the spinner.
    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRect (0, 0, width, height);

    // A busy spinner whatever the progress: an arc that grows, then shrinks, while it turns.
    const auto diameter = 0.38f * (float) height;
    const auto area = juce::Rectangle<float> (diameter, diameter).withCentre ({ (float) width * 0.5f, (float) height * 0.5f });

    // The millisecond counter divided by 10 gives one degree per 10 ms, a full cycle every 3.6
    // seconds.
    const auto rotation = (float) ((juce::Time::getMillisecondCounter() / 10) % 360);
    const auto turn = rotation / 360.0f;
    auto start = rotation;
    auto end = rotation + 22.5f;

    // First quarter: a 22.5° arc; second quarter: the end runs ahead until the arc spans 337.5°;
    // second half: the end holds while the start catches up. Example: at 135° (turn 0.375) the end
    // is 135 + 22.5 + 157.5 = 315.
    if (turn >= 0.25f && turn < 0.5f)
    {
        end = rotation + 22.5f + 315.0f * (4.0f * turn - 1.0f);
    }
    else if (turn >= 0.5f)
    {
        end = rotation + 22.5f + 315.0f;
        // At turn 0.5 the start is still at rotation; as the turn nears 1 it nears end − 22.5, the
        // short arc again.
        start = end - 22.5f - 315.0f * (1.0f - (2.0f * turn - 1.0f));
    }

    juce::Path arc;
    arc.addCentredArc (area.getCentreX(), area.getCentreY(), diameter * 0.5f, diameter * 0.5f, 0.0f,
                       juce::degreesToRadians (start), juce::degreesToRadians (end), true);
    // The whole arc is then turned about its centre by 2.25π times the turn, 405° over one cycle.
    arc.applyTransform (juce::AffineTransform::rotation (turn * 2.25f * juce::MathConstants<float>::pi,
                                                         area.getCentreX(), area.getCentreY()));

    g.setColour (bar.findColour (juce::ProgressBar::foregroundColourId));
    // An 8-pixel stroke with flat ends.
    g.strokePath (arc, openArrowStroke (8.0f));
}
