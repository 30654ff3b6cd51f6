/*
 * Tests the amp panel (AmpComponent) against a real QoPluginAudioProcessor. Each test builds a
 * fresh processor and panel. It drives parameters through test::setParameter and controls through
 * setValue or setToggleState with synchronous notification, so both directions of the binding can
 * be checked right after the call. Expected colours are read only after test::paintOnce, and the
 * channel-switch test paints again after flipping, so the panel's recolouring is tied to painting
 * rather than to the parameter change itself. Layout is checked as exact pixel bounds at 1000 ×
 * 400.
 */
#include <gtest/gtest.h>

#include "editor/AmpComponent.h"
#include "processor/ParameterIds.h"
#include "processor/constants/LookConstants.h"
#include "support/ComponentChildren.h"
#include "support/ProcessorFixture.h"

namespace
{
// Colour expected on the value labels and knob fills of a channel that is not playing, and on both
// channels while the amp is off.
const juce::Colour grey { 0xFF888888 };
} // namespace

// Both directions of every binding: a parameter write must move its control, and a control change
// sent with sendNotificationSync must reach the parameter before the call returns.
TEST (AmpComponent, everyControlFollowsItsParameterAndMovesIt)
{
    QoPluginAudioProcessor processor;
    AmpComponent panel (processor);

    // Each value lies on its slider's step (0.01 for gains, 0.5 dB for volumes and tone, as the
    // next test shows), so snapping leaves it unchanged and the comparison can be near-exact.
    struct Case { int slider; const char* id; float fromParameter; double fromSlider; };
    const Case cases[] = {
        { 0, ParameterIds::gain1, 0.25f, 0.75 },   { 1, ParameterIds::volume1, -6.0f, 4.5 },
        { 2, ParameterIds::gain2, 0.8f, 0.1 },     { 3, ParameterIds::volume2, 12.0f, -12.0 },
        { 4, ParameterIds::treble1, -9.0f, 3.5 },  { 5, ParameterIds::middle1, 2.5f, -1.0 },
        { 6, ParameterIds::bass1, 9.0f, 0.5 },     { 7, ParameterIds::treble2, -4.5f, 6.0 },
        { 8, ParameterIds::middle2, 1.0f, -8.5 },  { 9, ParameterIds::bass2, -0.5f, 7.5 },
    };

    for (const auto& c : cases)
    {
        auto& slider = panel.sliders[(size_t) c.slider];
        test::setParameter (processor, c.id, c.fromParameter);
        // Slider and raw parameter share plain units (fraction for gain, dB otherwise), so they
        // compare without conversion; the tolerance covers the parameter's float storage.
        EXPECT_NEAR (slider.getValue(), c.fromParameter, 1.0e-4) << c.id;

        slider.setValue (c.fromSlider, juce::sendNotificationSync);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.fromSlider, 1.0e-4) << c.id;
    }

    // The case holds a reference so the loop tests the panel's own buttons, not copies of them.
    struct SwitchCase { juce::ToggleButton& button; const char* id; };
    for (const auto& [button, id] : { SwitchCase { panel.powerSwitch, ParameterIds::isAmpOn },
                                      SwitchCase { panel.channelSwitch, ParameterIds::ch1orCh2 } })
    {
        // Switching the parameter on first makes the later setToggleState (false) a real change;
        // JUCE only notifies listeners when the toggle state actually changes.
        test::setParameter (processor, id, 1.0f);
        EXPECT_TRUE (button.getToggleState()) << id;
        button.setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), 0.0f) << id;
    }
}

// Value texts, step snapping, slider styles and the glyph names carried by the knobs.
TEST (AmpComponent, knobsAndSlidersSnapToTheirStepsAndShowTheirValueTexts)
{
    QoPluginAudioProcessor processor;
    AmpComponent panel (processor);

    struct Case { int slider; double value; const char* text; };
    // Gain sliders 0 and 2 show whole percent with the fraction dropped, not rounded: 0.999 gives
    // 99.9, shown as "99 %". Volume and tone sliders show one decimal and "dB".
    const Case cases[] = {
        { 0, 0.505, "50 %" },  { 0, 1.0, "100 %" }, { 0, 0.999, "99 %" }, { 2, 0.0, "0 %" },
        { 1, -12.0, "-12.0 dB" }, { 3, 0.0, "0.0 dB" }, { 4, -3.5, "-3.5 dB" }, { 9, 9.0, "9.0 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (panel.sliders[(size_t) c.slider].getTextFromValue (c.value), c.text) << c.slider << " at " << c.value;

    // setValue snaps to the nearest step: 3.3 dB becomes 3.5 on volume 1, −2.2 becomes −2.0 on
    // middle 1 (both 0.5 dB steps), and 0.333 becomes 0.33 on gain 1.
    panel.sliders[1].setValue (3.3, juce::sendNotificationSync);
    EXPECT_EQ (panel.sliders[1].getValue(), 3.5);
    panel.sliders[5].setValue (-2.2, juce::sendNotificationSync);
    EXPECT_EQ (panel.sliders[5].getValue(), -2.0);
    panel.sliders[0].setValue (0.333, juce::sendNotificationSync);
    EXPECT_NEAR (panel.sliders[0].getValue(), 0.33, 1.0e-9);

    // The first numKnobs sliders are rotary knobs and the rest horizontal tone sliders; none has a
    // text box.
    for (int i = 0; i < AmpComponent::numSliders; ++i)
    {
        EXPECT_EQ (panel.sliders[(size_t) i].getSliderStyle(),
                   i < AmpComponent::numKnobs ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearHorizontal) << i;
        EXPECT_EQ (panel.sliders[(size_t) i].getTextBoxPosition(), juce::Slider::NoTextBox) << i;
    }
    // A slider's name holds an icon glyph from IconGlyphs.
    EXPECT_EQ (panel.sliders[0].getName(), IconGlyphs::gain);
    EXPECT_EQ (panel.sliders[3].getName(), IconGlyphs::volume);
}

// Colours for all four combinations of amp power and playing channel.
TEST (AmpComponent, thePlayingChannelIsLitAndEverythingDimsWhileTheAmpIsOff)
{
    QoPluginAudioProcessor processor;
    AmpComponent panel (processor);

    // ch1Text and ch2Text apply to the value labels and the knob and track fills; the Title fields
    // apply to labels 0 and 6; the Thumb fields apply to slider thumbs.
    struct Case
    {
        const char* name;
        bool ampOn, channel2;
        juce::Colour ch1Text, ch2Text, ch1Title, ch2Title, ch1Thumb, ch2Thumb, channelTick, channelTickOff;
        juce::String channelGlyph;
        juce::Colour power;
    };
    // While off, every label, fill and thumb dims, but the channel glyph and power colour still
    // follow the channel (green for 1, orange for 2). While on, the playing channel gets
    // TextColour and its accent on title and thumbs; the other channel stays grey and
    // BackgroundColour. The channel switch tick is orange and its off tick green in both on
    // states.
    const Case cases[] = {
        { "off, channel 1", false, false, grey, grey, BackgroundColour, BackgroundColour, BackgroundColour, BackgroundColour,
          BackgroundColour, BackgroundColour, IconGlyphs::channel1, AccentGreen },
        { "off, channel 2", false, true, grey, grey, BackgroundColour, BackgroundColour, BackgroundColour, BackgroundColour,
          BackgroundColour, BackgroundColour, IconGlyphs::channel2, AccentOrange },
        { "on, channel 1", true, false, TextColour, grey, AccentGreen, BackgroundColour, AccentGreen, BackgroundColour,
          AccentOrange, AccentGreen, IconGlyphs::channel1, AccentGreen },
        { "on, channel 2", true, true, grey, TextColour, BackgroundColour, AccentOrange, BackgroundColour, AccentOrange,
          AccentOrange, AccentGreen, IconGlyphs::channel2, AccentOrange },
    };

    for (const auto& c : cases)
    {
        test::setParameter (processor, ParameterIds::isAmpOn, c.ampOn ? 1.0f : 0.0f);
        test::setParameter (processor, ParameterIds::ch1orCh2, c.channel2 ? 1.0f : 0.0f);
        test::paintOnce (panel);

        // Labels 1 to 5 belong to channel 1 and labels 7 to 11 to channel 2; labels 0 and 6 are
        // the channel titles, checked below.
        for (int i = 1; i < 6; ++i)
        {
            EXPECT_EQ (panel.labels[(size_t) i].findColour (juce::Label::textColourId), c.ch1Text) << c.name << " label " << i;
            EXPECT_EQ (panel.labels[(size_t) (i + 6)].findColour (juce::Label::textColourId), c.ch2Text) << c.name << " label " << i + 6;
        }
        EXPECT_EQ (panel.labels[0].findColour (juce::Label::textColourId), c.ch1Title) << c.name;
        EXPECT_EQ (panel.labels[6].findColour (juce::Label::textColourId), c.ch2Title) << c.name;

        // Sliders 0, 1, 4, 5 and 6 are channel 1's gain, volume, treble, middle and bass. For
        // channel 2 (2, 3, 7, 8, 9), only track and thumb are checked.
        for (const int i : { 0, 1, 4, 5, 6 })
        {
            EXPECT_EQ (panel.sliders[(size_t) i].findColour (juce::Slider::rotarySliderFillColourId), c.ch1Text) << c.name << " slider " << i;
            EXPECT_EQ (panel.sliders[(size_t) i].findColour (juce::Slider::trackColourId), c.ch1Text) << c.name << " slider " << i;
            EXPECT_EQ (panel.sliders[(size_t) i].findColour (juce::Slider::thumbColourId), c.ch1Thumb) << c.name << " slider " << i;
        }
        for (const int i : { 2, 3, 7, 8, 9 })
        {
            EXPECT_EQ (panel.sliders[(size_t) i].findColour (juce::Slider::trackColourId), c.ch2Text) << c.name << " slider " << i;
            EXPECT_EQ (panel.sliders[(size_t) i].findColour (juce::Slider::thumbColourId), c.ch2Thumb) << c.name << " slider " << i;
        }

        EXPECT_EQ (panel.channelSwitch.findColour (juce::ToggleButton::tickColourId), c.channelTick) << c.name;
        EXPECT_EQ (panel.channelSwitch.findColour (juce::ToggleButton::tickDisabledColourId), c.channelTickOff) << c.name;
        EXPECT_EQ (panel.channelSwitch.getButtonText(), c.channelGlyph) << c.name;
        EXPECT_EQ (panel.powerSwitch.findColour (juce::ToggleButton::tickColourId), c.power) << c.name;
        // The power switch's disabled tick is its tick colour at alpha byte 0x80.
        EXPECT_EQ (panel.powerSwitch.findColour (juce::ToggleButton::tickDisabledColourId), c.power.withAlpha ((juce::uint8) 0x80)) << c.name;
    }
}

// Parameters are set before the panel is built, so it starts on channel 1 with the amp on.
TEST (AmpComponent, clickingTheChannelSwitchFlipsTheChannelAndRelightsThePanel)
{
    QoPluginAudioProcessor processor;
    test::setParameter (processor, ParameterIds::isAmpOn, 1.0f);
    test::setParameter (processor, ParameterIds::ch1orCh2, 0.0f);
    AmpComponent panel (processor);
    test::paintOnce (panel);
    EXPECT_EQ (panel.channelSwitch.getButtonText(), IconGlyphs::channel1);

    // What a mouse click does: flip the toggle and notify its listeners.
    panel.channelSwitch.setToggleState (! panel.channelSwitch.getToggleState(), juce::sendNotificationSync);
    // The flip reaches the parameter at once, but the glyph and colours below change only after
    // the next paint.
    EXPECT_EQ (processor.parameters.getRawParameterValue (ParameterIds::ch1orCh2)->load(), 1.0f);

    test::paintOnce (panel);
    EXPECT_EQ (panel.channelSwitch.getButtonText(), IconGlyphs::channel2);
    EXPECT_EQ (panel.labels[6].findColour (juce::Label::textColourId), AccentOrange);
    EXPECT_EQ (panel.labels[0].findColour (juce::Label::textColourId), BackgroundColour);
    EXPECT_EQ (panel.sliders[7].findColour (juce::Slider::thumbColourId), AccentOrange);
    EXPECT_EQ (panel.sliders[4].findColour (juce::Slider::thumbColourId), BackgroundColour);
}

// Exact bounds at 1000 × 400, in which channel 2 mirrors channel 1 about x = 500.
TEST (AmpComponent, layoutAt1000By400)
{
    QoPluginAudioProcessor processor;
    AmpComponent panel (processor);
    panel.setSize (1000, 400);

    // Both switches are centred on x = 500: 478 + 43 / 2 and 461 + 78 / 2.
    EXPECT_EQ (panel.powerSwitch.getBounds(), juce::Rectangle<int> (478, 25, 43, 43));
    EXPECT_EQ (panel.channelSwitch.getBounds(), juce::Rectangle<int> (461, 178, 78, 78));

    // The right-hand knobs mirror the left: 1000 − 36 − 152 = 812 and 1000 − 268 − 152 = 580.
    const int knobX[] = { 36, 268, 812, 580 }; // gain 1, volume 1, gain 2, volume 2
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel.sliders[(size_t) i].getBounds(), juce::Rectangle<int> (knobX[i], 28, 152, 152)) << i;

    EXPECT_EQ (panel.labels[1].getBounds(), juce::Rectangle<int> (36, 180, 152, 60));
    EXPECT_EQ (panel.labels[8].getBounds(), juce::Rectangle<int> (580, 180, 152, 60));

    // Tone rows are 46 px apart, matching the label height. Each 15 px slider sits 15 px below its
    // row top. Channel 1 sliders start where their labels end (161 + 104 = 265); channel 2 labels
    // start where their sliders end (543 + 192 = 735).
    const int rowY[] = { 257, 303, 349 };
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ (panel.labels[(size_t) (3 + row)].getBounds(), juce::Rectangle<int> (161, rowY[row], 104, 46)) << row;
        EXPECT_EQ (panel.sliders[(size_t) (4 + row)].getBounds(), juce::Rectangle<int> (265, rowY[row] + 15, 192, 15)) << row;
        EXPECT_EQ (panel.labels[(size_t) (9 + row)].getBounds(), juce::Rectangle<int> (735, rowY[row], 104, 46)) << row;
        EXPECT_EQ (panel.sliders[(size_t) (7 + row)].getBounds(), juce::Rectangle<int> (543, rowY[row] + 15, 192, 15)) << row;
    }

    // Each title spans the three 46 px rows (138 px) beside its tone labels, and its font is 0.55
    // of that height: 3 · 46 · 0.55 = 75.9.
    EXPECT_EQ (panel.labels[0].getBounds(), juce::Rectangle<int> (0, 257, 161, 138));
    EXPECT_EQ (panel.labels[6].getBounds(), juce::Rectangle<int> (839, 257, 161, 138));
    EXPECT_FLOAT_EQ (panel.labels[0].getFont().getHeight(), 3.0f * 46.0f * 0.55f);
    EXPECT_FLOAT_EQ (panel.labels[3].getFont().getHeight(), 32.0f);
}
