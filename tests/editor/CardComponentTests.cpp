/*
 * Checks the shared effect-card base through two small subclasses that build their controls the
 * way the effect cards do, then read back layout, child components, colours and parameter links.
 * TestCard opens up the protected control members with using-declarations so the tests can inspect
 * them. SwitchCard records what its mode and switch callbacks see. Parameter changes go through
 * test::setParameter, and the tests then read the controls back. All layout numbers assume a 210 ×
 * 154 card.
 */
#include <gtest/gtest.h>

#include "editor/CardComponent.h"
#include "editor/EditorCallbacks.h"
#include "processor/ParameterIds.h"
#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"
#include "support/MessagePump.h"
#include "support/ProcessorFixture.h"

namespace
{
/** A card built like the effect cards: title, colour, power switch, then the rest. */
class TestCard final : public CardComponent
{
public:
    // numKnobs must stay between 0 and 3, because each knob takes the parameter id at its own
    // index in knobIds.
    TestCard (QoPluginAudioProcessor& p, int numKnobs, bool withSpillover) : CardComponent (p)
    {
        setCardTitle ("TEST");
        cardColour = DelayCardColour;
        // The power switch is bound to isDelayOn, which the recolouring test flips to turn the
        // whole card on and off.
        addPowerToggle (ParameterIds::isDelayOn);

        // Knobs bind in this order, so knob 0 follows delayLevel, the parameter the percent-text
        // test moves.
        const char* knobIds[] = { ParameterIds::delayLevel, ParameterIds::delayFeedback, ParameterIds::reverbLevel };
        for (int i = 0; i < numKnobs; ++i)
            addKnob ("KNOB" + juce::String (i), IconGlyphs::levelAlt, knobIds[i], 0.0f, 1.0f, 0.01f,
                     percentValueText, [] {});

        // The spillover toggle becomes a child only when it is asked for here;
        // OnlyBuiltControlsAreChildren checks that it stays parentless otherwise.
        if (withSpillover)
            addSpilloverToggle (ParameterIds::isDelaySpillOverOn);
    }

    using CardComponent::knobLabels;
    using CardComponent::knobs;
    using CardComponent::modeSliders;
    using CardComponent::powerToggle;
    using CardComponent::spilloverToggle;
    using CardComponent::switchButtons;
    using CardComponent::titleLabel;
};

class CardComponentTest : public ::testing::Test
{
protected:
    void SetUp() override { test::switchEverythingOff (processor); }

    QoPluginAudioProcessor processor;
};

TEST_F (CardComponentTest, KnobsShareTheWidthInEqualColumnsUnderATitleRow)
{
    // One row per knob count: the expected label and knob rectangles for each knob, left to right.
    struct Case
    {
        int numKnobs;
        std::vector<juce::Rectangle<int>> labels, knobs;
    };

    // A 210 × 154 card, the Home page size at 910 × 700.
    const Case cases[] = {
        { 1, { { 0, 120, 210, 30 } }, { { 66, 42, 77, 77 } } },
        { 3,
          { { 0, 120, 70, 30 }, { 70, 120, 70, 30 }, { 140, 120, 70, 30 } },
          { { -3, 42, 77, 77 }, { 66, 42, 77, 77 }, { 136, 42, 77, 77 } } },
    };

    // Each column is the card width divided by the knob count, 70 pixels for three. The 77-pixel
    // knob is centred in its column, so the first one starts at 35 − 38.5, about −3, just past the
    // card's left edge.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numKnobs);
        TestCard card (processor, c.numKnobs, false);
        card.setBounds (0, 0, 210, 154);

        // The title row spans the full width at 38 pixels high. Its font is 0.175 of the card
        // height, 26.95 here.
        EXPECT_EQ (card.titleLabel.getBounds(), juce::Rectangle<int> (0, 0, 210, 38));
        EXPECT_NEAR (card.titleLabel.getFont().getHeight(), 154.0f * 0.175f, 1.0e-4f);
        EXPECT_EQ (card.powerToggle.getBounds(), juce::Rectangle<int> (171, 0, 38, 38));
        // The spillover toggle is placed in the bottom-right corner even when it was never added
        // as a child.
        EXPECT_EQ (card.spilloverToggle.getBounds(), juce::Rectangle<int> (171, 115, 38, 38));

        // ASSERT stops the case before the loop indexes knobs or knobLabels past their size.
        ASSERT_EQ (card.knobs.size(), c.numKnobs);
        for (int i = 0; i < c.numKnobs; ++i)
        {
            EXPECT_EQ (card.knobLabels[i]->getBounds(), c.labels[(size_t) i]) << "knob " << i;
            EXPECT_EQ (card.knobs[i]->getBounds(), c.knobs[(size_t) i]) << "knob " << i;
        }
    }
}

TEST_F (CardComponentTest, OnlyBuiltControlsAreChildren)
{
    TestCard card (processor, 1, false);
    EXPECT_EQ (card.spilloverToggle.getParentComponent(), nullptr);
    EXPECT_EQ (card.powerToggle.getParentComponent(), &card);
    EXPECT_EQ (card.powerToggle.getComponentID(), "pwr");

    TestCard withSpillover (processor, 1, true);
    EXPECT_EQ (withSpillover.spilloverToggle.getParentComponent(), &withSpillover);
    EXPECT_EQ (withSpillover.spilloverToggle.getComponentID(), "s_icn");
    EXPECT_EQ (withSpillover.spilloverToggle.getButtonText(), IconGlyphs::spillOver);
    EXPECT_EQ (withSpillover.spilloverToggle.getTooltip(), "Spillover");
}

TEST_F (CardComponentTest, PowerStateRecoloursTheCardOnPaint)
{
    TestCard card (processor, 2, false);
    card.setBounds (0, 0, 210, 154);
    juce::Image image (juce::Image::ARGB, 210, 154, true);

    // The power switch keeps the card colour, at half opacity while off.
    EXPECT_EQ (card.powerToggle.findColour (juce::ToggleButton::tickColourId), DelayCardColour);
    // An alpha of 0x80 is about half of 0xFF, which gives the dimmed colour the switch shows while
    // off.
    EXPECT_EQ (card.powerToggle.findColour (juce::ToggleButton::tickDisabledColourId),
               DelayCardColour.withAlpha ((juce::uint8) 0x80));

    // The sequence off, on, off checks that the recolouring works in both directions, not just
    // once.
    for (const bool on : { false, true, false })
    {
        SCOPED_TRACE (on);
        test::setParameter (processor, ParameterIds::isDelayOn, on ? 1.0f : 0.0f);
        EXPECT_EQ (card.powerToggle.getToggleState(), on);

        juce::Graphics g (image);
        // The colours below are only updated while painting, so the card is painted into a
        // throwaway image first.
        card.paintEntireComponent (g, false);

        const auto text = on ? TextColour : InactiveColour;
        const auto glyph = on ? DelayCardColour : BackgroundColour;
        EXPECT_EQ (card.titleLabel.findColour (juce::Label::textColourId), text);
        for (int i = 0; i < card.knobs.size(); ++i)
        {
            EXPECT_EQ (card.knobLabels[i]->findColour (juce::Label::textColourId), text);
            EXPECT_EQ (card.knobs[i]->findColour (juce::Slider::rotarySliderFillColourId), text);
            // The knob's thumb glyph switches between the card colour and the background colour,
            // while the fill uses the text colour.
            EXPECT_EQ (card.knobs[i]->findColour (juce::Slider::thumbColourId), glyph);
        }
    }
}

TEST_F (CardComponentTest, KnobsFollowTheirParameterWithPercentTexts)
{
    TestCard card (processor, 1, false);
    auto& knob = *card.knobs[0];

    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.getName(), IconGlyphs::levelAlt);
    EXPECT_NEAR (knob.getInterval(), 0.01, 1.0e-6);

    test::setParameter (processor, ParameterIds::delayLevel, 0.56f);
    EXPECT_NEAR (knob.getValue(), 0.56, 1.0e-6);
    // percentValueText shows the 0–1 value as a whole percentage, so 0.56 reads "56 %".
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "56 %");

    // Turning the knob sets the parameter, snapped to the knob's step.
    knob.setValue (0.234, juce::sendNotificationSync);
    // The knob's interval is 0.01, so 0.234 is snapped to 0.23 before it reaches the parameter.
    EXPECT_NEAR (processor.parameters.getRawParameterValue (ParameterIds::delayLevel)->load(), 0.23f, 1.0e-6f);
}

class SwitchCard final : public CardComponent
{
public:
    explicit SwitchCard (QoPluginAudioProcessor& p) : CardComponent (p)
    {
        setCardTitle ("SWITCHES");
        cardColour = ChorusCardColour;
        // A 0 to 2 mode knob in steps of 1. Its callback records the integer value it sees on each
        // call.
        addModeKnob (ParameterIds::isChorusMonoStereo, 0.0f, 2.0f, 1.0f, [this]
        {
            modeSeen.push_back ((int) modeSliders[0]->getValue());
        });
        // A switch with its component ID, tooltip, off/on texts and off/on colours. Its callback
        // counts how often it runs.
        addSwitchButton (ParameterIds::isDelayMonoStereo, "b_icn", "Mono/Stereo", "off", "on",
                         juce::Colours::grey, juce::Colours::white, [this] { ++clicks; });
        addPowerToggle (ParameterIds::isChorusOn);
    }

    using CardComponent::modeSliders;
    using CardComponent::switchButtons;

    // Each mode value the mode callback has seen, in order.
    std::vector<int> modeSeen;
    // How many times the switch callback has run, including the run at construction.
    int clicks = 0;
};

TEST_F (CardComponentTest, SwitchesAndModesFollowParameterChangesFromElsewhere)
{
    // Both parameters are set before the card is built, so its constructor picks up 1 rather than
    // the off state.
    test::setParameter (processor, ParameterIds::isChorusMonoStereo, 1.0f);
    test::setParameter (processor, ParameterIds::isDelayMonoStereo, 1.0f);

    SwitchCard card (processor);
    auto& button = *card.switchButtons[0];

    // Both functions ran once at construction, with the current values.
    EXPECT_EQ (card.modeSeen, std::vector<int> { 1 });
    EXPECT_EQ (button.getButtonText(), "on");
    // The construction run already counts as one click, so each later change adds one to the
    // count.
    EXPECT_EQ (card.clicks, 1);
    EXPECT_EQ (button.getComponentID(), "b_icn");
    EXPECT_EQ (button.getTooltip(), "Mono/Stereo");
    EXPECT_EQ (button.findColour (juce::ToggleButton::tickColourId), juce::Colours::white);
    EXPECT_EQ (button.findColour (juce::ToggleButton::tickDisabledColourId), juce::Colours::grey);
    EXPECT_FALSE (button.getWantsKeyboardFocus());

    // A preset, automation or remote action moves them at once.
    test::setParameter (processor, ParameterIds::isDelayMonoStereo, 0.0f);
    EXPECT_EQ (button.getButtonText(), "off");
    EXPECT_EQ (card.clicks, 2);

    test::setParameter (processor, ParameterIds::isChorusMonoStereo, 2.0f);
    EXPECT_EQ (card.modeSeen, (std::vector<int> { 1, 2 }));

    // A click sets the parameter and updates the text.
    button.triggerClick();
    // Rather than checking the toggle state at once, the test keeps pumping messages until the
    // button shows it is on, with 2000 as the limit.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return button.getToggleState(); }, 2000));
    EXPECT_EQ (processor.parameters.getRawParameterValue (ParameterIds::isDelayMonoStereo)->load(), 1.0f);
    EXPECT_EQ (button.getButtonText(), "on");

    // The mode slider is a child that never gets a size.
    card.setBounds (0, 0, 437, 154);
    // Resizing the card lays out the visible controls but leaves the mode slider with empty
    // bounds.
    EXPECT_TRUE (card.modeSliders[0]->getBounds().isEmpty());
}
} // namespace
