/*
 * Tests the tuner panel against a real processor. Each test writes the reference-pitch parameter
 * and the processor's detected pitch, refreshes the panel, then checks its labels, colours, marker
 * geometry, timer polling, button steps and fixed layout. The fixture gives the panel a fixed size
 * first, so every bounds-based expectation depends on that size. Message-pump helpers let
 * timer-driven and parameter-driven updates land before the assertions read them.
 */
#include <gtest/gtest.h>

#include "editor/TunerComponent.h"
#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"
#include "support/MessagePump.h"
#include "support/ProcessorFixture.h"

#include <cmath>

namespace
{
/** The frequency that lies a number of cents away from the reference pitch. */
double pitchAt (double reference, double cents)
{
    // There are 1200 cents per octave, so 100 cents multiplies by 2^(1/12): pitchAt(440, 100) is
    // about 466.16 Hz, and 1200 cents exactly doubles the reference.
    return reference * std::pow (2.0, cents / 1200.0);
}
} // namespace

class TunerPanelTest : public ::testing::Test
{
protected:
    TunerPanelTest()
    {
        // Every expected rectangle in the geometry and layout tests is derived from this 890 by
        // 154 size.
        tuner.setSize (890, 154);
    }

    /** Shows the display for a detected pitch (Hz) at a reference pitch (Hz). */
    void show (double detected, float reference = 440.0f)
    {
        // The reference is written before the detected pitch so that updateTunerDisplay reads both
        // new values in a single refresh.
        test::setParameter (processor, "tunerPitch", reference);
        processor.tuner.detectedPitch = detected;
        tuner.updateTunerDisplay();
    }

    QoPluginAudioProcessor processor;
    // Declared after processor because members are built in declaration order and the panel is
    // given the processor when it is constructed.
    TunerComponent tuner { processor };
};

TEST_F (TunerPanelTest, NamesTheNearestNoteAndItsDeviationFromTheReference)
{
    struct Case
    {
        float reference;
        double detected;
        const char* note;
        bool sharp;
        const char* cents; // not checked when null
        bool inTune;
    };
    // 82.4 Hz sits just below E at 82.41 Hz, hence -0.1 cents. The cases at plus or minus 3.0 and
    // 3.05 cents bracket the in-tune window, which turns the ring and marker green.
    const Case cases[] {
        { 440, 110.0, "A", false, "+0.0", true },
        { 440, 82.4, "E", false, "-0.1", true },
        { 440, pitchAt (440, 100 + 10), "A", true, "+10.0", false },    // A#
        { 440, pitchAt (440, -100 + 2.5), "G", true, "+2.5", true },    // one below A wraps to G#
        { 440, pitchAt (440, -1300 - 12.5), "G", true, "-12.5", false },
        { 440, pitchAt (440, 300 + 3.0), "C", false, "+3.0", true },
        { 440, pitchAt (440, 300 - 3.0), "C", false, "-3.0", true },
        { 440, pitchAt (440, 300 + 3.05), "C", false, nullptr, false },
        { 440, pitchAt (440, -3.05), "A", false, nullptr, false },
        { 440, pitchAt (440, 1200 * 2 + 700 + 49), "E", false, "+49.0", false },
        { 432, 432.0 / 4.0, "A", false, "+0.0", true },
        { 445, pitchAt (445, 200 - 20), "B", false, "-20.0", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.detected) + " Hz at " + juce::String (c.reference));
        show (c.detected, c.reference);

        EXPECT_EQ (tuner.sphere.noteLabel.getText(), c.note);
        // A sharp note is reported as its natural letter plus a separate "#" label.
        EXPECT_EQ (tuner.sphere.sharpLabel.getText(), c.sharp ? "#" : "");
        if (c.cents != nullptr)
        {
            EXPECT_EQ (tuner.centsLabel.getText(), c.cents);
        }
        EXPECT_EQ (tuner.sphere.ringColour, c.inTune ? AccentGreen : TextColour);
        EXPECT_EQ (tuner.sphere.markerColour, c.inTune ? AccentGreen : AccentOrange);
    }
}

TEST_F (TunerPanelTest, MarkerSlidesByPixelsPerCentFromTheMiddle)
{
    auto& sphere = tuner.sphere;
    ASSERT_EQ (sphere.getBounds(), juce::Rectangle<int> (80, 44, 729, 77));
    // With a sphere height of 77, the marker width is 77 - 12.32 = 64.68, and pixelsPerCent works
    // out to (546.75 - 64.68) * 0.01, about 4.82.
    const auto marker = 77.0f - 4.0f * 0.04f * 77.0f;
    EXPECT_FLOAT_EQ (sphere.markerBounds.getWidth(), marker);
    EXPECT_FLOAT_EQ (sphere.pixelsPerCent, (0.75f * 729.0f - marker) * 0.01f);

    for (const auto cents : { -49.9, -12.5, 0.0, 20.0, 49.9 })
    {
        show (pitchAt (440, cents));
        // The marker centre is measured from the sphere's horizontal middle (364.5), so 20 cents
        // should land about 96.4 px to the right.
        EXPECT_NEAR (sphere.markerBounds.getCentreX() - 729.0f * 0.5f, cents * sphere.pixelsPerCent, 1.0e-3) << cents;
    }
}

TEST_F (TunerPanelTest, NoPitchShowsAnEmptyDisplay)
{
    // Each of these values counts as no pitch, including 19.99 Hz, zero, negative values and NaN.
    for (const auto detected : { 0.0, 1.0, 19.99, -440.0, std::nan ("") })
    {
        // A real note is shown first so the test proves that blanking clears the previous state.
        show (110.0);
        show (detected);
        EXPECT_TRUE (tuner.sphere.noteLabel.getText().isEmpty()) << detected;
        EXPECT_TRUE (tuner.sphere.sharpLabel.getText().isEmpty());
        EXPECT_TRUE (tuner.centsLabel.getText().isEmpty());
        EXPECT_EQ (tuner.sphere.ringColour, TextColour);
        EXPECT_EQ (tuner.sphere.markerColour.getAlpha(), 0);
    }
}

TEST_F (TunerPanelTest, PollsOnlyWhileShownAndKeepsTheLastNoteWhenHidden)
{
    tuner.setVisible (true);
    EXPECT_TRUE (tuner.isTimerRunning());
    EXPECT_EQ (tuner.getTimerInterval(), TunerComponent::pollIntervalMs);

    processor.tuner.detectedPitch = 110.0;
    // While visible, the label only changes on the timer, so messages are pumped until the polled
    // note appears.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return tuner.sphere.noteLabel.getText() == "A"; }));

    tuner.setVisible (false);
    EXPECT_FALSE (tuner.isTimerRunning());
    processor.tuner.detectedPitch = 82.4;
    // Pumping while hidden gives any timer a chance to fire; the label staying "A" shows that none
    // did.
    test::pumpMessages (120);
    EXPECT_EQ (tuner.sphere.noteLabel.getText(), "A");

    tuner.setVisible (true);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return tuner.sphere.noteLabel.getText() == "E"; }));
}

TEST_F (TunerPanelTest, PitchButtonsStepTheReferenceWithinItsRange)
{
    struct Case
    {
        float start;
        juce::TextButton* button;
        float expected;
    };
    // The last two cases start at the range ends, 445 and 432, so stepping outward must leave the
    // value unchanged.
    const Case cases[] {
        { 440, &tuner.higherButton, 441 },
        { 440, &tuner.lowerButton, 439 },
        { 445, &tuner.higherButton, 445 },
        { 432, &tuner.lowerButton, 432 },
    };

    for (const auto& c : cases)
    {
        test::setParameter (processor, "tunerPitch", c.start);
        tuner.buttonClicked (c.button);
        test::pumpMessages (30);
        EXPECT_NEAR (processor.parameters.getRawParameterValue ("tunerPitch")->load(), c.expected, 1.0e-3) << c.start;

        // The reference label follows the parameter at the next paint.
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (image);
        tuner.paint (g);
        EXPECT_EQ (tuner.referenceLabel.getText(), juce::String ((int) c.expected));
    }

    EXPECT_EQ (tuner.lowerButton.getTooltip(), "Lower Pitch");
    EXPECT_EQ (tuner.higherButton.getComponentID(), "s_icn");
}

TEST_F (TunerPanelTest, MuteSwitchIsBoundToTheTunerMute)
{
    test::setParameter (processor, "isTunerMuted", 1.0f);
    EXPECT_TRUE (tuner.muteButton.getToggleState());

    // Synchronous notification makes the button write the parameter before the next line reads it.
    tuner.muteButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("isTunerMuted")->load(), 0.0f);
    EXPECT_EQ (tuner.muteButton.getTooltip(), "Mute");
    EXPECT_EQ (tuner.muteButton.findColour (juce::ToggleButton::tickColourId), AccentOrange);
}

TEST_F (TunerPanelTest, LayoutOnTheTunerPage)
{
    // The reference label spans 770 to 890, underneath both step buttons. The sphere fills the gap
    // between the minus and plus labels, from 80 to 809.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] {
        { &tuner.titleLabel, { 0, 0, 890, 38 } },
        { &tuner.referenceLabel, { 770, 0, 120, 38 } },
        { &tuner.lowerButton, { 770, 0, 38, 38 } },
        { &tuner.higherButton, { 852, 0, 38, 38 } },
        { &tuner.muteButton, { 0, 0, 38, 38 } },
        { &tuner.minusLabel, { 0, 41, 80, 80 } },
        { &tuner.plusLabel, { 809, 41, 80, 80 } },
        { &tuner.centsLabel, { 0, 124, 885, 30 } },
        { &tuner.sphere, { 80, 44, 729, 77 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // The bar is centred vertically in the sphere: 44 + 77 / 2 - 1.5 = 81.
    EXPECT_EQ (tuner.scaleBar, juce::Rectangle<int> (80, 81, 729, 3));
    // The disc is centred horizontally in the sphere: 80 + 729 / 2 - 77 / 2 = 406.
    EXPECT_EQ (tuner.centreDisc, juce::Rectangle<float> (406.0f, 44.0f, 77.0f, 77.0f));
}
