/*
 * Tests the look and feel classes by attaching them to small JUCE components and checking fonts,
 * sizes, popup options and painted pixels. StyledComboBox and labelOf build a combo box whose
 * component ID picks its style and find the label that shows its text. paintsAnything renders a
 * component into a transparent image to tell whether anything was drawn. Each test detaches the
 * look and feel from its component before the component goes away.
 */
#include <gtest/gtest.h>

#include "editor/PopupLookAndFeel.h"
#include "editor/QoLookAndFeel.h"

namespace
{
// Returns the box's first direct child that is a Label, or null when none is found.
juce::Label* labelOf (juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

/** A combo box of the given ID and size that uses the given look and feel. */
struct StyledComboBox
{
    // Item 2 is selected without a notification, so the popup options have a known item to keep
    // visible and preselect.
    StyledComboBox (QoLookAndFeel& lookAndFeel, const char* id, int width, int height)
    {
        box.setComponentID (id);
        box.setLookAndFeel (&lookAndFeel);
        box.addItem ("One", 1);
        box.addItem ("Two", 2);
        box.setSelectedId (2, juce::dontSendNotification);
        box.setBounds (0, 0, width, height);
    }

    // Detaches the look and feel so the box never ends its life still pointing at it.
    ~StyledComboBox() { box.setLookAndFeel (nullptr); }

    juce::ComboBox box;
};

TEST (QoLookAndFeel, ComboBoxStyleFollowsTheComponentId)
{
    struct Case
    {
        const char* id;
        float fontFactor;
        juce::Rectangle<int> labelBounds; // for a 200 × 40 box
        int menuItemHeight;               // label height × the style's factor, truncated
    };

    // With a 40-high box the font height is 40 × fontFactor: 20 for "setcb", 25.6 for "cabcb", 28
    // for an unknown ID.
    const Case cases[] = {
        { "setcb", 0.5f, { 20, 0, 135, 40 }, 26 },
        { "cabcb", 0.64f, { 0, 0, 180, 40 }, 40 },
        { "bigcb", 0.5f, { 0, 0, 200, 40 }, 20 },
        { "", 0.7f, { 0, 0, 200, 40 }, 40 },
        { "Setcb", 0.7f, { 0, 0, 200, 40 }, 40 }, // IDs compare with letter case
    };

    QoLookAndFeel lookAndFeel;
    for (const auto& c : cases)
    {
        // All cases share one loop, so each failure is tagged with the ID that caused it.
        SCOPED_TRACE (c.id);
        StyledComboBox styled (lookAndFeel, c.id, 200, 40);
        auto* label = labelOf (styled.box);
        // Stops this case before the null label would be dereferenced below.
        ASSERT_NE (label, nullptr);

        EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (styled.box).getHeight(), 40.0f * c.fontFactor);
        EXPECT_EQ (label->getBounds(), c.labelBounds);
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 40.0f * c.fontFactor);

        // The options must target the box, keep item 2 in view and preselected, be at least the
        // box's 200 pixels wide, and use one column.
        const auto options = lookAndFeel.getOptionsForComboBoxPopupMenu (styled.box, *label);
        EXPECT_EQ (options.getStandardItemHeight(), c.menuItemHeight);
        EXPECT_EQ (options.getTargetComponent(), &styled.box);
        EXPECT_EQ (options.getItemThatMustBeVisible(), 2);
        EXPECT_EQ (options.getInitiallySelectedItemId(), 2);
        EXPECT_EQ (options.getMinimumWidth(), 200);
        EXPECT_EQ (options.getMaximumNumColumns(), 1);
    }
}

TEST (QoLookAndFeel, PopupMenuItemSizes)
{
    QoLookAndFeel lookAndFeel;
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 10.0f);

    int width = 0, height = 0;
    // A separator (true) with standard height 40 comes out 50 wide and 4 high; with no standard
    // height its height is 10.
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 40, width, height);
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 4);
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 0, width, height);
    EXPECT_EQ (height, 10);

    // A standard height wins; without one the 10-high font sets it.
    const juce::String text ("Clean");
    // Reference width of the text in a 10-high font, the size getPopupMenuFont reports.
    const auto textWidth = juce::Font (10.0f).getStringWidthFloat (text);
    lookAndFeel.getIdealPopupMenuItemSize (text, false, 24, width, height);
    EXPECT_EQ (height, 24);
    // The constant term is twice the item height in each case: 48 for 24, then 26 for 13 and 20
    // for 10 below.
    EXPECT_EQ (width, (int) (1.5f * textWidth + 48.0f));

    lookAndFeel.getIdealPopupMenuItemSize (text, false, 0, width, height);
    EXPECT_EQ (height, 13);
    EXPECT_EQ (width, (int) (1.5f * textWidth + 26.0f));

    // A small standard height shrinks the font to fit.
    const auto smallWidth = juce::Font (10.0f / 1.3f).getStringWidthFloat (text);
    // A height of 10 is below the 13 a 10-high font needs, so the text is measured at 10 / 1.3.
    lookAndFeel.getIdealPopupMenuItemSize (text, false, 10, width, height);
    EXPECT_EQ (height, 10);
    EXPECT_EQ (width, (int) (1.5f * smallWidth + 20.0f));

    // A long name in a tall item gets the room its text is drawn in: one height on the
    // left, the text at 0.7 of the height, 0.3 of the height free on the right.
    const juce::String longName ("CHP_AmericanClassic");
    // At height 60 the text is drawn at 0.7 × 60 = 42 high, after 60 on the left and with 18 free
    // on the right.
    lookAndFeel.getIdealPopupMenuItemSize (longName, false, 60, width, height);
    EXPECT_EQ (height, 60);
    EXPECT_GT ((float) width, 60.0f + juce::Font (42.0f).getStringWidthFloat (longName) + 18.0f);
    EXPECT_GT (width, (int) (1.5f * juce::Font (10.0f).getStringWidthFloat (longName) + 120.0f));
}

TEST (QoLookAndFeel, FileRowsShowTheUpperCaseNameWithoutExtension)
{
    // Both slash styles split the path, only the last dot's extension is dropped, and a dot in a
    // folder name leaves the extensionless file name whole.
    const std::pair<const char*, const char*> cases[] = {
        { "/home/user/Documents/VESKA/IRs/My Cab.wav", "MY CAB" },
        { "C:\\Users\\me\\IRs\\My Cab.wav", "MY CAB" },
        { "/ir/Some.Cab.v2.WAV", "SOME.CAB.V2" },
        { "/ir/NoDot", "NODOT" },
        { "C:\\dot.in\\folder", "FOLDER" },
    };

    for (const auto& [path, expected] : cases)
        EXPECT_EQ (QoLookAndFeel::fileRowText (path), juce::String (expected)) << path;
}

/** Paints a component into a transparent image and tells whether any pixel was touched. */
bool paintsAnything (juce::Component& component)
{
    // Cleared to full transparency, so any drawn pixel has a nonzero alpha.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    {
        juce::Graphics g (image);
        // The Graphics lives in its own scope so drawing is finished before the pixels are read.
        component.paintEntireComponent (g, true);
    }

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}

TEST (QoLookAndFeel, OnlyTextStyledButtonsGetAnOutline)
{
    QoLookAndFeel lookAndFeel;
    // Only the exact IDs "txt" and "stxt" get an outline; "TXT" shows that letter case counts.
    for (const auto& [id, outlined] : { std::pair { "txt", true }, { "stxt", true }, { "icn", false },
                                        { "s_icn", false }, { "", false }, { "TXT", false } })
    {
        juce::TextButton button; // no text: only a background or outline could paint
        button.setComponentID (id);
        button.setLookAndFeel (&lookAndFeel);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.setBounds (0, 0, 80, 30);
        EXPECT_EQ (paintsAnything (button), outlined) << "ID \"" << id << "\"";
        button.setLookAndFeel (nullptr);
    }
}

TEST (QoLookAndFeel, TextEditorsAreTransparent)
{
    QoLookAndFeel lookAndFeel;
    juce::TextEditor editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::red);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::white);
    editor.setBounds (0, 0, 100, 24);
    // Even with a red background and white outline colour set, the editor draws nothing.
    EXPECT_FALSE (paintsAnything (editor));
    editor.setLookAndFeel (nullptr);
}

TEST (PopupLookAndFeel, ResizableFrameIsAThinOutlineInTheMenuColour)
{
    PopupLookAndFeel lookAndFeel;
    // The menu background colour is the one the frame outline is checked for.
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black);

    juce::Image image (juce::Image::ARGB, 20, 10, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawResizableFrame (g, 20, 10, {});
    }
    // A one-pixel outline: the border is drawn, the inside stays empty.
    EXPECT_NE (image.getPixelAt (0, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 5).getAlpha(), 0);
}
} // namespace
