/*
 * Tests the bottom bar (BottomBarComponent) and its level meters (MeterComponent) against one
 * QoPluginAudioProcessor per test. Meters are painted straight into an offscreen 200 × 8 image and
 * measured by scanning its middle row for non-background pixels, so fill widths map directly to
 * fractions of the dB range. Other tests check control-to-parameter bindings, exact layout at 910
 * × 122, track colours set on paint, and the screenshot. The screenshot is taken only while Ctrl
 * is held and only from a bar inside an editor. Because the PNG appears only after messages run,
 * those tests pump the message loop. The last test runs under a private home whose path the
 * framework cannot hold and checks that nothing at all gets created.
 */
#include <gtest/gtest.h>

#include "editor/BottomBarComponent.h"
#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"
#include "support/MessagePump.h"
#include "support/ProcessorFixture.h"
#include "support/ScopedPrivateHome.h"

#include <sys/stat.h>

namespace
{
// With 200 px, each pixel is 0.2 dB of the −40…0 dB scale: half the width is −20 dB.
constexpr int meterWidth = 200;
constexpr int meterHeight = 8;

/** Paints a meter of 200 × 8 pixels from the processor's current levels. */
juce::Image paintMeter (MeterComponent& meter)
{
    // Sizing first makes paint lay out against these bounds.
    meter.setSize (meterWidth, meterHeight);

    // filledWidth counts pixels that differ from BackgroundColour, so this measure relies on paint
    // filling the background itself; transparent pixels it left untouched would count as filled.
    juce::Image image (juce::Image::ARGB, meterWidth, meterHeight, true);
    juce::Graphics g (image);
    meter.paint (g);
    return image;
}

/** Sets the meter's level in the processor, then paints it. */
juce::Image paintMeter (MeterComponent& meter, float level)
{
    // Writes the processor's level slot that this meter reads, so the next paint shows that level.
    meter.processor.meterLevels[meter.channel] = level;
    return paintMeter (meter);
}

/** Number of pixels from the left, on the middle row, that differ from the background. */
int filledWidth (const juce::Image& image, int clipWidth = 0)
{
    // Stops at the first background pixel on row 4. clipWidth excludes the rightmost clip block,
    // so a lit block is not counted as fill.
    int x = 0;
    while (x < image.getWidth() - clipWidth && image.getPixelAt (x, meterHeight / 2) != BackgroundColour)
        ++x;
    return x;
}

// Allows 1 per channel for blending and rounding and ignores alpha.
void expectSameColour (juce::Colour actual, juce::Colour expected)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 1) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 1) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 1) << actual.toDisplayString (true);
}

/** Smallest editor that holds a bar, as the real editor does. */
struct TestEditor final : juce::AudioProcessorEditor
{
    // The bar sits in the lower half (set in resized), and the upper half shows PanelColour, which
    // the screenshot test samples.
    explicit TestEditor (QoPluginAudioProcessor& p) : juce::AudioProcessorEditor (p), bar (p)
    {
        addAndMakeVisible (bar);
        setSize (240, 120);
    }

    void paint (juce::Graphics& g) override { g.fillAll (PanelColour); }
    void resized() override { bar.setBounds (0, 60, 240, 60); }

    BottomBarComponent bar;
};

// Finds only files directly on the desktop that match the screenshot name pattern.
juce::Array<juce::File> screenshotsOn (const juce::File& desktop)
{
    return desktop.findChildFiles (juce::File::findFiles, false, "VESKA_screenshot_*.png");
}
} // namespace

// Gives each test its own processor, so meter levels and parameters never carry over between
// tests.
class BottomBarTest : public ::testing::Test
{
protected:
    QoPluginAudioProcessor processor;
};

// The meter is linear in dB from −40 at the left edge to 0 at the right. For example, 0.1 is −20
// dB and fills 200 · 20 / 40 = 100 px, and −10 dB fills 150 px. Zero, negative, NaN and anything
// at or below −40 dB fill nothing, and none of them light the clip block.
TEST_F (BottomBarTest, MeterSpansMinusFortyToZeroDecibelsAndIgnoresInvalidLevels)
{
    MeterComponent meter (processor, 2, false);

    struct Case
    {
        float level;
        int expectedFill;
    };
    // Fill widths are compared within 1 px because dB conversion and pixel edges round.
    const Case cases[] {
        { 0.0f, 0 },
        { -0.5f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { 0.001f, 0 },                                          // −60 dB
        { juce::Decibels::decibelsToGain (-40.0f), 0 },
        { 0.1f, meterWidth / 2 },                               // −20 dB
        { juce::Decibels::decibelsToGain (-10.0f), meterWidth * 3 / 4 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (filledWidth (paintMeter (meter, c.level)), c.expectedFill, 1) << "level " << c.level;

    EXPECT_FALSE (meter.clipVisible);
}

// Only coloured meters blend green over CompCardColour below −10 dB; at −5 dB they are plain
// green. Uncoloured meters stay green at every level.
TEST_F (BottomBarTest, InputMetersBlendGreenOverBlueBelowMinusTenDecibels)
{
    MeterComponent input (processor, 0, true);
    MeterComponent output (processor, 3, false);

    // −25 dB: green at alpha byte round(0.45 · 255) = 115 over the blue.
    const auto blend = CompCardColour.overlaidWith (AccentGreen.withAlpha ((juce::uint8) 115));
    // Pixel 10 lies inside the fill at −25 dB (75 px wide).
    expectSameColour (paintMeter (input, juce::Decibels::decibelsToGain (-25.0f)).getPixelAt (10, 4), blend);
    expectSameColour (paintMeter (input, juce::Decibels::decibelsToGain (-5.0f)).getPixelAt (10, 4), AccentGreen);
    expectSameColour (paintMeter (output, juce::Decibels::decibelsToGain (-25.0f)).getPixelAt (10, 4), AccentGreen);
    // −39 dB fills only 5 px, so pixel 1 is sampled to stay inside the fill.
    expectSameColour (paintMeter (output, juce::Decibels::decibelsToGain (-39.0f)).getPixelAt (1, 4), AccentGreen);
}

// Any level at or above 1.0, over full scale included, lights an orange block at the right end and
// fills green up to it. The block stays for a count of paints or until a mouse press.
TEST_F (BottomBarTest, FullScaleLightsTheClipBlockFor280PaintsOrUntilClicked)
{
    MeterComponent meter (processor, 0, true);
    // 3.4 % of 200 is 6.8, truncated to a 6 px block.
    const auto clipWidth = (int) (meterWidth * 0.034f);

    for (const auto level : { 1.0f, 3.0f })
    {
        const auto image = paintMeter (meter, level);
        EXPECT_TRUE (meter.clipVisible);
        EXPECT_EQ (filledWidth (image, clipWidth), meterWidth - clipWidth);
        expectSameColour (image.getPixelAt (meterWidth - 1, 4), AccentOrange);
        expectSameColour (image.getPixelAt (meterWidth - clipWidth - 1, 4), AccentGreen);
    }

    // The block stays for 280 paints counted from the last one at 0 dBFS.
    paintMeter (meter, 1.0f);
    // Counting: the paint at 1.0 is paint 1, this loop adds paints 2 to 279, and paint 280 below
    // still draws the block but clears clipVisible, so paint 281 shows background.
    for (int paints = 1; paints < 280 - 1; ++paints)
        paintMeter (meter, 0.5f);
    EXPECT_TRUE (meter.clipVisible);
    expectSameColour (paintMeter (meter, 0.5f).getPixelAt (meterWidth - 1, 4), AccentOrange);
    EXPECT_FALSE (meter.clipVisible);
    EXPECT_EQ (paintMeter (meter, 0.5f).getPixelAt (meterWidth - 1, 4), BackgroundColour);

    paintMeter (meter, 1.0f);
    ASSERT_TRUE (meter.clipVisible);
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // Builds a click by hand with the meter as both event and originating component, so mouseDown
    // runs without a window.
    meter.mouseDown (juce::MouseEvent (mouse, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &meter, &meter, now, {}, now, 1, false));
    EXPECT_FALSE (meter.clipVisible);
}

// The four meters read processor channels 0 to 3, and only the first two are coloured; each
// meter's fill follows its own slot. The bar runs a timer at meterIntervalMs.
TEST_F (BottomBarTest, MetersReadTheirOwnChannelOfTheProcessor)
{
    BottomBarComponent bar (processor);
    const bool coloured[] { true, true, false, false };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (bar.meters[(size_t) i].channel, i);
        EXPECT_EQ (bar.meters[(size_t) i].coloured, coloured[i]);
    }

    // 0.1 is −20 dB, so half the width; 1.0 lights the clip block; 0.0 fills nothing.
    processor.meterLevels[0] = processor.meterLevels[1] = 0.1f;
    processor.meterLevels[2] = 1.0f;
    processor.meterLevels[3] = 0.0f;
    EXPECT_NEAR (filledWidth (paintMeter (bar.meters[0])), meterWidth / 2, 1);
    EXPECT_NEAR (filledWidth (paintMeter (bar.meters[1])), meterWidth / 2, 1);
    paintMeter (bar.meters[2]);
    EXPECT_TRUE (bar.meters[2].clipVisible);
    EXPECT_EQ (filledWidth (paintMeter (bar.meters[3])), 0);
    EXPECT_FALSE (bar.meters[3].clipVisible);
    // The running timer is what drives repeated meter paints in the bar.
    EXPECT_TRUE (bar.isTimerRunning());
    EXPECT_EQ (bar.getTimerInterval(), BottomBarComponent::meterIntervalMs);
}

// Exact bounds at the default bar size of 910 × 122.
TEST_F (BottomBarTest, LayoutAtTheDefaultEditorSize)
{
    BottomBarComponent bar (processor);
    bar.setSize (910, 122);

    // The meter pairs mirror each other (910 − 10 − 210 = 690). The screenshot button has exactly
    // the maker label's bounds, and the version label spans the bottom 18 px.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] {
        { &bar.meters[0], { 10, 34, 210, 7 } },
        { &bar.meters[1], { 10, 42, 210, 7 } },
        { &bar.meters[2], { 690, 34, 210, 7 } },
        { &bar.meters[3], { 690, 42, 210, 7 } },
        { &bar.gateToggle, { 10, 65, 41, 41 } },
        { &bar.lowCutToggle, { 690, 65, 41, 41 } },
        { &bar.highCutToggle, { 859, 65, 41, 41 } },
        { &bar.gateThresholdSlider, { 57, 78, 163, 14 } },
        { &bar.lowCutSlider, { 737, 78, 58, 14 } },
        { &bar.highCutSlider, { 795, 78, 58, 14 } },
        { &bar.inputLabel, { 230, 83, 172, 35 } },
        { &bar.outputLabel, { 508, 83, 172, 35 } },
        { &bar.inputGainSlider, { 284, 20, 63, 63 } },
        { &bar.outputGainSlider, { 562, 20, 63, 63 } },
        { &bar.makerLabel, { 273, 46, 364, 76 } },
        { &bar.screenshotButton, { 273, 46, 364, 76 } },
        { &bar.versionLabel, { 0, 104, 910, 18 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // The maker font is 0.4 of the bar height; the input and output label fonts are 0.6 of their
    // 35 px label height.
    EXPECT_FLOAT_EQ (bar.makerLabel.getFont().getHeight(), 0.4f * 122.0f);
    EXPECT_FLOAT_EQ (bar.inputLabel.getFont().getHeight(), 0.6f * 35.0f);

    // The screenshot button lies on top of the maker name.
    EXPECT_GT (bar.getIndexOfChildComponent (&bar.screenshotButton), bar.getIndexOfChildComponent (&bar.makerLabel));
}

// Ranges, steps and value texts of the five sliders, plus the bindings of sliders and toggles to
// their parameters.
TEST_F (BottomBarTest, ControlsAreBoundToTheirParametersWithTheirRangesAndTexts)
{
    BottomBarComponent bar (processor);

    struct Case
    {
        juce::Slider* slider;
        const char* parameterId;
        double minimum, maximum, interval;
        double value;
        const char* text;
    };
    // Texts differ per control: the gate shows whole dB (−72.5 gives "-72 dB"), low cut shows
    // whole Hz, high cut shows kHz with one decimal, and the gains show one decimal of dB.
    const Case cases[] {
        { &bar.gateThresholdSlider, "gateThreshold", -90, -40, 0.5, -72.5, "-72 dB" },
        { &bar.lowCutSlider, "lowCutFreq", 50, 150, 1, 60, "60 Hz" },
        { &bar.highCutSlider, "highCutFreq", 6000, 20000, 1, 16000, "16.0 kHz" },
        { &bar.inputGainSlider, "inputGaindB", -20, 20, 0.5, 0, "0.0 dB" },
        { &bar.outputGainSlider, "outputGaindB", -20, 20, 0.5, -3.5, "-3.5 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameterId);
        EXPECT_EQ (c.slider->getMinimum(), c.minimum);
        EXPECT_EQ (c.slider->getMaximum(), c.maximum);
        EXPECT_EQ (c.slider->getInterval(), c.interval);
        EXPECT_EQ (c.slider->getTextFromValue (c.value), c.text);

        // Control to parameter, and parameter (host, preset) to control.
        c.slider->setValue (c.value, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.parameterId)->load(), (float) c.value);
        // The minimum differs from each case value, so the slider has to move to pass.
        test::setParameter (processor, c.parameterId, (float) c.minimum);
        EXPECT_EQ (c.slider->getValue(), c.minimum);
    }

    // The component IDs are checked as they stand.
    EXPECT_EQ (bar.lowCutSlider.getComponentID(), "cpslL");
    EXPECT_EQ (bar.highCutSlider.getComponentID(), "cpslR");
    EXPECT_EQ (bar.inputGainSlider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);

    const std::pair<juce::ToggleButton*, const char*> toggles[] {
        { &bar.gateToggle, "isGateOn" }, { &bar.lowCutToggle, "isLowCutOn" }, { &bar.highCutToggle, "isHighCutOn" }
    };
    // Each switch is set off first so that turning it on is a real change that notifies the
    // parameter.
    for (const auto& [toggle, parameterId] : toggles)
    {
        test::setParameter (processor, parameterId, 0.0f);
        EXPECT_FALSE (toggle->getToggleState());
        toggle->setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (processor.parameters.getRawParameterValue (parameterId)->load(), 1.0f) << parameterId;
    }
    EXPECT_EQ (bar.gateToggle.getTooltip(), "Noise Gate");
    EXPECT_EQ (bar.lowCutToggle.getTooltip(), "Low Cut");
}

// paint sets each filter slider's track to InactiveColour while its switch is off and to
// TextColour while it is on.
TEST_F (BottomBarTest, SliderTracksTurnGreyWhileTheirSwitchIsOff)
{
    BottomBarComponent bar (processor);
    // A tiny image only gives paint a Graphics to draw into; its pixels are never read.
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);

    const std::pair<juce::Slider*, const char*> cases[] {
        { &bar.gateThresholdSlider, "isGateOn" },
        { &bar.lowCutSlider, "isLowCutOn" },
        { &bar.highCutSlider, "isHighCutOn" },
    };

    for (const auto& [slider, switchId] : cases)
    {
        test::setParameter (processor, switchId, 0.0f);
        bar.paint (g);
        EXPECT_EQ (slider->findColour (juce::Slider::trackColourId), InactiveColour) << switchId;

        test::setParameter (processor, switchId, 1.0f);
        bar.paint (g);
        EXPECT_EQ (slider->findColour (juce::Slider::trackColourId), TextColour) << switchId;
    }
}

// Leftover screenshots are deleted first so the file count proves exactly one shot.
TEST_F (BottomBarTest, ScreenshotWithCtrlWritesOnePngOnTheDesktop)
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    ASSERT_TRUE (desktop.createDirectory());
    // Only desktop files matching the screenshot pattern are removed.
    for (auto& old : screenshotsOn (desktop))
        old.deleteFile();

    TestEditor editor (processor);
    auto& bar = editor.bar;

    // Without Ctrl a click does nothing.
    bar.screenshotButton.triggerClick();
    test::pumpMessages (50);
    EXPECT_TRUE (screenshotsOn (desktop).isEmpty());

    // Calls modifierKeysChanged directly to stand in for holding Ctrl.
    bar.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    bar.screenshotButton.triggerClick();
    // The PNG is written only after messages run, so the loop is pumped until the file appears.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return screenshotsOn (desktop).size() == 1; }));

    const auto file = screenshotsOn (desktop).getFirst();
    EXPECT_TRUE (file.getFileNameWithoutExtension().fromLastOccurrenceOf ("_", false, false).containsOnly ("0123456789"));

    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (image.isValid());
    // 600 × 300 is the 240 × 120 editor scaled by 2.5. Pixel (300, 40) maps to editor point (120,
    // 16), above the bar, so it is opaque PanelColour, while both corners are transparent.
    EXPECT_EQ (image.getWidth(), 600);
    EXPECT_EQ (image.getHeight(), 300);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (599, 299).getAlpha(), 0);
    expectSameColour (image.getPixelAt (300, 40), PanelColour);
    EXPECT_EQ (image.getPixelAt (300, 40).getAlpha(), 255);

    // Releasing Ctrl stops further shots; a bar outside an editor never writes.
    bar.modifierKeysChanged (juce::ModifierKeys());
    // Neither call may add a file: Ctrl is released on the first bar, and the second bar has no
    // editor.
    bar.saveScreenshot();
    BottomBarComponent loose (processor);
    loose.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    loose.saveScreenshot();
    EXPECT_EQ (screenshotsOn (desktop).size(), 1);
    file.deleteFile();
}

// A home folder named in Latin-1 (a path the framework cannot hold as it is): the bar says,
// in orange in the version's place, why nothing is saved, and takes no screenshot, neither
// on that Desktop nor where the framework's reading of its name would lead.
TEST (BottomBarWithoutDataFolder, SaysWhyInOrangeAndSavesNoScreenshot)
{
    // Redirects the home folder to a scratch one whose name is not valid for the framework's path
    // handling, for this test's scope only.
    const test::ScopedPrivateHome home ("veska-latin1-home", "Jos\xe9");
    ASSERT_TRUE (home.isValid());
    ASSERT_EQ (::mkdir ((home.getHome() + "/Desktop").c_str(), 0700), 0);
    // A snapshot of everything under the private home, compared at the end to prove nothing was
    // written.
    const auto before = home.everythingMade();

    {
        // Processor and editor live in an inner scope, so anything written while they are
        // destroyed is also caught by the final comparison.
        QoPluginAudioProcessor processor;
        TestEditor editor (processor);
        auto& bar = editor.bar;
        ASSERT_TRUE (processor.dataFolderNotice.isNotEmpty());
        EXPECT_TRUE (bar.dataFolderNotice.isVisible());
        EXPECT_EQ (bar.dataFolderNotice.getText(), processor.dataFolderNotice);
        EXPECT_EQ (bar.dataFolderNotice.findColour (juce::Label::textColourId), AccentOrange);
        EXPECT_EQ (bar.dataFolderNotice.getBounds(), bar.versionLabel.getBounds());
        EXPECT_FALSE (bar.versionLabel.isVisible());

        bar.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
        bar.saveScreenshot();
    }

    // The Desktop made above stays the only addition, so the Ctrl screenshot wrote nothing
    // anywhere.
    EXPECT_EQ (home.everythingMade(), before);
}
