/*
 * Tests the dynamic-control overlay panel: how its sliders, switches and labels connect to the
 * processor's parameters, how it colours itself, where its controls sit, and how its scrolling
 * list fits at every editor size. The fixture builds the panel at 890 × 404, so its pixel
 * expectations follow from that size. Controls are moved with synchronous notifications, so their
 * attachments have written the parameter before valueOf reads it. Colours are read only after
 * paintPanel, because painting is what sets them. The last test opens the whole editor under a
 * fixed display height.
 */
#include <gtest/gtest.h>

#include "editor/DynControlComponent.h"
#include "editor/QoPluginAudioProcessorEditor.h"
#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"
#include "support/ComponentChildren.h"
#include "support/DataFolderFixture.h"
#include "support/OpenEditor.h"
#include "support/ProcessorFixture.h"
#include "support/ScopedDisplayHeight.h"

#include <optional>

namespace
{
// The id must name a parameter in the processor's tree, since the returned pointer is used
// directly.
float valueOf (QoPluginAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// Paints into a transparent ARGB image of the panel's size, only so that paint runs and updates
// the child colours; the image is then discarded.
void paintPanel (DynControlComponent& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paint (g);
}
} // namespace

class DynControlPanelTest : public ::testing::Test
{
protected:
    // Setting the size here lays the panel out before any test reads bounds.
    DynControlPanelTest()
    {
        // The overlay's size in an editor of 910 × 700.
        panel.setSize (890, 404);
    }

    QoPluginAudioProcessor processor;
    // Declared after processor, so the processor already exists when the panel is built from it.
    DynControlComponent panel { processor };
};

TEST_F (DynControlPanelTest, RowSlidersReachTheirTargetsValuesWithTheirRangesAndTexts)
{
    struct Case
    {
        int row;
        double minimum, maximum, interval;
        double value;
        const char* text;
    };
    // Rows 0, 2 and 9 are 0–1 percentages in steps of 0.01, and rows 1 and 3 are ±12 dB in steps
    // of 0.5. 0.999 shows as "100 %", so the text rounds to whole percent.
    const Case cases[] {
        { 0, 0, 1, 0.01, 0.25, "25 %" },
        { 1, -12, 12, 0.5, -3, "-3.0 dB" },
        { 2, 0, 1, 0.01, 0.999, "100 %" },
        { 3, -12, 12, 0.5, 12, "12.0 dB" },
        { 9, 0, 1, 0.01, 0.5, "50 %" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("row " + juce::String (c.row));
        const auto row = (size_t) c.row;

        // The rhythm and lead sliders of a row share the same range, step, text and ID.
        for (auto* slider : { &panel.rhythmSliders[row], &panel.leadSliders[row] })
        {
            EXPECT_EQ (slider->getMinimum(), c.minimum);
            EXPECT_EQ (slider->getMaximum(), c.maximum);
            EXPECT_EQ (slider->getInterval(), c.interval);
            EXPECT_EQ (slider->getTextFromValue (c.value), c.text);
            // Only the half-decibel rows carry the "bdsl" component ID.
            EXPECT_EQ (slider->getComponentID(), c.interval == 0.5 ? "bdsl" : "");
        }

        // Rhythm goes to the minimum and lead to the maximum, so each slider is shown to write its
        // own parameter rather than a shared one.
        panel.rhythmSliders[row].setValue (c.minimum, juce::sendNotificationSync);
        panel.leadSliders[row].setValue (c.maximum, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (valueOf (processor, "dynRhytmVal_" + juce::String (c.row)), (float) c.minimum);
        EXPECT_FLOAT_EQ (valueOf (processor, "dynLeadVal_" + juce::String (c.row)), (float) c.maximum);

        // A preset or the host moves the slider through its attachment.
        test::setParameter (processor, "dynLeadVal_" + juce::String (c.row), (float) c.minimum);
        EXPECT_EQ (panel.leadSliders[row].getValue(), c.minimum);
    }

    // Volume rows move in half-decibel steps.
    panel.rhythmSliders[1].setValue (-3.2, juce::sendNotificationSync);
    // −3.2 snaps to the nearest half step, −3.0.
    EXPECT_FLOAT_EQ (valueOf (processor, "dynRhytmVal_1"), -3.0f);
}

TEST_F (DynControlPanelTest, SwitchesAndSideSlidersReachTheDynamicControl)
{
    for (int row = 0; row < DynControlComponent::numTargets; ++row)
    {
        auto& toggle = panel.targetToggles[(size_t) row];
        EXPECT_EQ (panel.targetLabels[(size_t) row].getText(), DynamicTargetNames[(size_t) row]);
        EXPECT_EQ (toggle.getComponentID(), "pwr");
        toggle.setToggleState (true, juce::sendNotificationSync);
        // Each target switch writes isDynOn_N, and the processor's targetEnabled flag follows at
        // once.
        EXPECT_EQ (valueOf (processor, "isDynOn_" + juce::String (row)), 1.0f);
        EXPECT_TRUE (processor.dynamicControl.targetEnabled[(size_t) row].load());
        toggle.setToggleState (false, juce::sendNotificationSync);
        EXPECT_FALSE (processor.dynamicControl.targetEnabled[(size_t) row].load());
    }

    // The master switch sets isDynControlOn, and dynamicControl.isEnabled follows it.
    panel.masterToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (valueOf (processor, "isDynControlOn"), 0.0f);
    EXPECT_FALSE (processor.dynamicControl.isEnabled());

    panel.balanceSlider.setValue (0.8, juce::sendNotificationSync);
    panel.smoothSlider.setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (valueOf (processor, "dynBal"), 0.8f);
    EXPECT_FLOAT_EQ (valueOf (processor, "dynSmooth"), 0.3f);

    // The percentages match twice the distance from 0.5: 0.75 gives 50 % lead and 0.2 gives 60 %
    // rhythm.
    const std::pair<double, const char*> balanceTexts[] { { 0.5, "Balanced" }, { 0.75, "50% Lead" }, { 0.2, "60% Rhytm" } };
    for (const auto& [value, text] : balanceTexts)
        EXPECT_EQ (panel.balanceSlider.getTextFromValue (value), text);
    EXPECT_EQ (panel.smoothSlider.getTextFromValue (0.505), "50 %");
    EXPECT_EQ (panel.balanceSlider.getInterval(), 0.01);
    EXPECT_EQ (panel.balanceSlider.getSliderStyle(), juce::Slider::LinearVertical);
}

TEST_F (DynControlPanelTest, ColoursFollowTheMasterSwitchAndTheEnabledRows)
{
    test::setParameter (processor, "isDynControlOn", 0.0f);
    test::setParameter (processor, "isDynOn_4", 0.0f);
    paintPanel (panel);

    for (auto* header : { &panel.balanceLabel, &panel.rhythmHeader, &panel.leadHeader, &panel.smoothLabel, &panel.paramHeader })
        EXPECT_EQ (header->findColour (juce::Label::textColourId), InactiveColour) << header->getText();
    EXPECT_EQ (panel.balanceSlider.findColour (juce::Slider::trackColourId), InactiveColour);
    EXPECT_EQ (panel.smoothSlider.findColour (juce::Slider::trackColourId), InactiveColour);
    EXPECT_EQ (panel.viewport.getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId), InactiveColour);
    // A row whose switch is off keeps its colour at about half alpha instead of going grey like
    // the headers.
    EXPECT_EQ (panel.leadSliders[4].findColour (juce::Slider::trackColourId), OverdriveCardColour.withAlpha ((juce::uint8) 0x80));
    EXPECT_EQ (panel.targetLabels[4].findColour (juce::Label::textColourId), InactiveColour);

    // The switches' clicks repaint the panel, which recolours at once.
    panel.masterToggle.setToggleState (true, juce::sendNotificationSync);
    panel.targetToggles[4].setToggleState (true, juce::sendNotificationSync);
    paintPanel (panel);

    EXPECT_EQ (panel.rhythmHeader.findColour (juce::Label::textColourId), TextColour);
    EXPECT_EQ (panel.smoothSlider.findColour (juce::Slider::trackColourId), TextColour);
    EXPECT_EQ (panel.viewport.getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId), TextColour);
    EXPECT_EQ (panel.rhythmSliders[4].findColour (juce::Slider::trackColourId), OverdriveCardColour);
    EXPECT_EQ (panel.targetLabels[4].findColour (juce::Label::textColourId), TextColour);
    // Only row 4 was switched on here, so row 5's label keeps the inactive colour.
    EXPECT_EQ (panel.targetLabels[5].findColour (juce::Label::textColourId), InactiveColour);
}

TEST_F (DynControlPanelTest, CloseButtonHidesTheOverlay)
{
    juce::Component owner;
    // The panel gets a parent so that hiding it changes a real visibility state.
    owner.addAndMakeVisible (panel);

    // The click handler is called directly, without simulating a mouse event.
    panel.closeButton.onClick();
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (panel.closeButton.getTooltip(), "Close");
    owner.removeChildComponent (&panel);
}

TEST_F (DynControlPanelTest, LayoutOfTheOverlay)
{
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] {
        { &panel.closeButton, { 13, 13, 33, 33 } },
        { &panel.masterToggle, { 844, 13, 33, 33 } },
        { &panel.balanceLabel, { 775, 364, 115, 40 } },
        { &panel.smoothLabel, { 0, 364, 115, 40 } },
        { &panel.balanceSlider, { 823, 59, 18, 305 } },
        { &panel.smoothSlider, { 48, 59, 18, 305 } },
        { &panel.viewport, { 115, 59, 660, 327 } },
        { &panel.leadHeader, { 538, 13, 237, 33 } },
        { &panel.rhythmHeader, { 301, 13, 237, 33 } },
        { &panel.paramHeader, { 169, 13, 132, 33 } },
        { &panel.targetToggles[2], { 0, 132, 54, 66 } },
        { &panel.targetLabels[2], { 54, 132, 132, 66 } },
        { &panel.rhythmSliders[2], { 210, 155, 189, 19 } },
        { &panel.leadSliders[2], { 447, 155, 189, 19 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // Ten rows of 66 pixels give the 660-pixel content height. Row 2's toggle therefore starts at
    // 2 × 66 = 132, and its 19-pixel sliders sit near the middle of the row, at 155.
    EXPECT_EQ (panel.rowsContent.getWidth(), 650);
    EXPECT_EQ (panel.rowsContent.getHeight(), 660);
    // 0.01181 × 890 is about 10.5 pixels.
    EXPECT_FLOAT_EQ (panel.cornerSize, 0.01181f * 890.0f);
}

// The list scrolls up and down only: at any size of the editor its rows fit beside the
// vertical scroll bar, with every slider whole.
TEST (DynControlPanel, theListNeverScrollsSidewaysAtAnyEditorSize)
{
    test::installShippedContent();
    // An 800 × 600 screen whose panel leaves 574 pixels: 0.86 of them make the editor
    // 640 × 493, below its smallest size.
    std::optional<test::ScopedDisplayHeight> smallScreen (574);
    QoPluginAudioProcessor processor;
    test::OpenEditor opened (processor);
    auto& editor = opened.get();
    auto& panel = *test::childrenOfType<DynControlComponent> (editor).at (0);

    // The list fits when the content is no wider than the viewport's visible width, and every lead
    // slider, the rightmost column, ends inside the content. The sideways bar must be hidden and
    // the vertical one shown, since the 660-pixel list is taller than the view.
    const auto scrollsOnlyVertically = [&]
    {
        auto rowsFit = panel.rowsContent.getWidth() <= panel.viewport.getMaximumVisibleWidth();
        for (const auto& slider : panel.leadSliders)
            rowsFit = rowsFit && slider.getRight() <= panel.rowsContent.getWidth();
        return rowsFit && ! panel.viewport.getHorizontalScrollBar().isVisible()
               && panel.viewport.getVerticalScrollBar().isVisible();
    };
    // On failure, prints the editor size, the content and list widths, and whether the sideways
    // bar is shown.
    const auto expectOnlyVerticalScrolling = [&]
    {
        EXPECT_TRUE (scrollsOnlyVertically())
            << editor.getWidth() << " x " << editor.getHeight() << ": rows " << panel.rowsContent.getWidth() << " wide in a list of "
            << panel.viewport.getMaximumVisibleWidth() << ", sideways bar " << panel.viewport.getHorizontalScrollBar().isVisible();
    };

    ASSERT_EQ (editor.getWidth(), 640);
    ASSERT_EQ (editor.getHeight(), 493);
    expectOnlyVerticalScrolling();
    // The small display is released before the roomy one is set up, so the two scoped heights do
    // not overlap.
    smallScreen.reset();

    const test::ScopedDisplayHeight roomyDisplay (2000);
    editor.setSize (QoPluginAudioProcessorEditor::minimumWidth, QoPluginAudioProcessorEditor::minimumHeight);
    expectOnlyVerticalScrolling();

    // Every height, down to far below what any screen forces; the first that fails is shown.
    for (int height = QoPluginAudioProcessorEditor::maximumHeight; height >= 300; --height)
    {
        // The width follows the editor's aspect ratio, truncated to an integer.
        editor.setSize ((int) (height * QoPluginAudioProcessorEditor::aspectRatio), height);
        // Only the first failing height is reported, and then the sweep stops, so one failure
        // gives one message.
        if (! scrollsOnlyVertically())
        {
            expectOnlyVerticalScrolling();
            break;
        }
    }
}
