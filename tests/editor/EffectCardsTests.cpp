/*
 * Tests that each effect card binds its switches and knobs to the processor's parameters in both
 * directions, formats its values, and lays out its controls. The helpers find a card's children by
 * type: rotary sliders are the knobs, the labels after the first are the captions, toggles are
 * found by component ID or by tooltip, and the first text button is the routing button. Each test
 * builds a fresh processor, sets parameters through the fixture, builds a card on it, and then
 * reads the card's controls or changes them and reads the parameter back. Changes that reach the
 * card asynchronously are awaited by pumping messages until a condition holds.
 */
#include <gtest/gtest.h>

#include "editor/ChorusComponent.h"
#include "editor/CompComponent.h"
#include "editor/DelayComponent.h"
#include "editor/OverdriveComponent.h"
#include "editor/PhaserComponent.h"
#include "editor/ReverbComponent.h"
#include "processor/ParameterIds.h"
#include "processor/constants/LookConstants.h"
#include "support/ComponentChildren.h"
#include "support/HostSideListener.h"
#include "support/MessagePump.h"
#include "support/ProcessorFixture.h"

#include <functional>

namespace
{
// Reads the parameter's current raw value from the processor's value tree state. The id must
// exist, because the returned pointer is dereferenced without a check.
float valueOf (QoPluginAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

/** The knobs of a card: its rotary sliders, in the order they were added. */
std::vector<juce::Slider*> knobsOf (juce::Component& card)
{
    // Keeps only RotaryVerticalDrag sliders, so a slider of any other style never shifts the knob
    // indices that the tests and DelayComponent's knob constants rely on.
    auto sliders = test::childrenOfType<juce::Slider> (card);
    sliders.erase (std::remove_if (sliders.begin(), sliders.end(),
                                   [] (auto* slider) { return slider->getSliderStyle() != juce::Slider::RotaryVerticalDrag; }),
                   sliders.end());
    return sliders;
}

/** The card's labels without the title: the knob captions, in knob order. */
std::vector<juce::Label*> captionsOf (juce::Component& card)
{
    // The first label is taken to be the title, matching the title check in the first test. This
    // needs the card to have at least one label.
    auto labels = test::childrenOfType<juce::Label> (card);
    labels.erase (labels.begin());
    return labels;
}

// Returns the first toggle that matches, or nullptr, so callers can also assert that a switch is
// absent.
juce::ToggleButton* toggleWith (juce::Component& card, const std::function<bool (juce::ToggleButton&)>& matches)
{
    for (auto* toggle : test::childrenOfType<juce::ToggleButton> (card))
        if (matches (*toggle))
            return toggle;
    return nullptr;
}

// The power switch is found by its component ID "pwr", not by a tooltip.
juce::ToggleButton* powerToggleOf (juce::Component& card)
{
    return toggleWith (card, [] (auto& toggle) { return toggle.getComponentID() == "pwr"; });
}

// The whole tooltip must match exactly; a tooltip that only contains the text does not count.
juce::ToggleButton* toggleWithTooltip (juce::Component& card, const juce::String& tooltip)
{
    return toggleWith (card, [&] (auto& toggle) { return toggle.getTooltip() == tooltip; });
}

// front() needs at least one TextButton child, so use this only on cards with a routing button.
juce::TextButton& modeButtonOf (juce::Component& card)
{
    return *test::childrenOfType<juce::TextButton> (card).front();
}
} // namespace

// Table-driven over all six cards. For each one it checks the title, then for each listed knob its
// caption, glyph name, percent text and two-way binding, then the power switch, then whether a
// spillover switch is shown.
TEST (EffectCards, eachCardBindsItsSwitchesAndKnobsToItsOwnParameters)
{
    // One processor serves every case; each case writes only its own card's parameter ids.
    QoPluginAudioProcessor processor;

    struct Case
    {
        const char* title;
        // A factory, so each card is built only when its case runs and is destroyed at the end of
        // that iteration.
        std::function<std::unique_ptr<juce::Component> ()> make;
        const char* power;
        std::vector<const char*> knobIds;
        std::vector<juce::String> captions;
        std::vector<juce::String> glyphs;
        // nullptr marks a card that must show no spillover switch.
        const char* spillOver;
    };

    using namespace ParameterIds;
    namespace G = IconGlyphs;
    // knobIds, captions and glyphs run in parallel: entry i of each describes the card's i-th
    // rotary slider.
    const Case cases[] = {
        { "COMPRESSOR", [&] { return std::make_unique<CompComponent> (processor); }, isCompOn, { compCompression },
          { "COMPRESSION" }, { G::comp }, nullptr },
        { "OVERDRIVE", [&] { return std::make_unique<OverdriveComponent> (processor); }, isOverdriveOn,
          { odDrive, odTone, odLevel }, { "DRIVE", "TONE", "LEVEL" }, { G::gain, G::treble, G::volume }, nullptr },
        { "CHORUS", [&] { return std::make_unique<ChorusComponent> (processor); }, isChorusOn,
          { chorusLevel, chorusRate, chorusDepth }, { "LEVEL", "RATE", "DEPTH" }, { G::levelAlt, G::rate, G::depth }, nullptr },
        { "PHASER", [&] { return std::make_unique<PhaserComponent> (processor); }, isPhaserOn,
          { phaserLevel, phaserRate, phaserDepth }, { "LEVEL", "RATE", "DEPTH" }, { G::levelAlt, G::rate, G::depth }, nullptr },
        { "DELAY", [&] { return std::make_unique<DelayComponent> (processor); }, isDelayOn,
          { delayLevel, delayFeedback }, { "LEVEL", "FEEDBACK" }, { G::levelAlt, G::feedback }, isDelaySpillOverOn },
        { "REVERB", [&] { return std::make_unique<ReverbComponent> (processor); }, isReverbOn, { reverbLevel },
          { "LEVEL" }, { G::levelAlt }, isReverbSpillOverOn },
    };

    for (const auto& c : cases)
    {
        auto card = c.make();
        EXPECT_EQ (test::childrenOfType<juce::Label> (*card).front()->getText(), c.title);

        const auto knobs = knobsOf (*card);
        const auto captions = captionsOf (*card);
        // GE rather than EQ: a card may have more knobs than its case lists, and only the listed
        // ones are checked.
        ASSERT_GE (knobs.size(), c.knobIds.size()) << c.title;
        for (size_t i = 0; i < c.knobIds.size(); ++i)
        {
            const auto id = c.knobIds[i];
            EXPECT_EQ (captions[i]->getText(), c.captions[i]) << c.title << " " << id;
            EXPECT_EQ (knobs[i]->getName(), c.glyphs[i]) << c.title << " " << id;
            // 0.56 must read "56 %" and 0.999 must read "100 %", so the knobs round rather than
            // truncate.
            EXPECT_EQ (knobs[i]->getTextFromValue (0.56), "56 %") << c.title << " " << id;
            EXPECT_EQ (knobs[i]->getTextFromValue (0.999), "100 %") << c.title << " " << id;

            // Parameter to knob: a value set on the processor must show on the knob within 1e-6.
            test::setParameter (processor, id, 0.37f);
            EXPECT_NEAR (knobs[i]->getValue(), 0.37, 1.0e-6) << c.title << " " << id;
            // Knob to parameter: 0.804 snaps to 0.80 on the 0.01 step, so the parameter must read
            // 0.8.
            knobs[i]->setValue (0.804, juce::sendNotificationSync); // snaps to the knob's step of 0.01
            EXPECT_NEAR (valueOf (processor, id), 0.8f, 1.0e-6f) << c.title << " " << id;
        }

        auto* power = powerToggleOf (*card);
        ASSERT_NE (power, nullptr) << c.title;
        // The power switch must follow the parameter to on, then write 0 when it is turned off
        // synchronously.
        test::setParameter (processor, c.power, 1.0f);
        EXPECT_TRUE (power->getToggleState()) << c.title;
        power->setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (valueOf (processor, c.power), 0.0f) << c.title;

        auto* spillOver = toggleWithTooltip (*card, "Spillover");
        // The switch counts only if it is found and visible, and that must agree with whether the
        // case names a spillover id.
        EXPECT_EQ (spillOver != nullptr && spillOver->isVisible(), c.spillOver != nullptr) << c.title;
        if (spillOver != nullptr && c.spillOver != nullptr)
        {
            EXPECT_EQ (spillOver->getButtonText(), IconGlyphs::spillOver);
            // Flipping whatever the current state is keeps the check independent of the initial
            // value. The parameter must then be nonzero exactly when the toggle is on.
            spillOver->setToggleState (! spillOver->getToggleState(), juce::sendNotificationSync);
            EXPECT_EQ (valueOf (processor, c.spillOver) != 0.0f, spillOver->getToggleState()) << c.title;
        }
    }
}

// For chorus and phaser, clicking the routing button steps the mode parameter 0, 1, 2 and back to
// 0. The tooltip and glyph follow each step, and they also follow values written on the processor
// side.
TEST (EffectCards, routingButtonCyclesThroughTheThreeModesAndFollowsRemoteChanges)
{
    QoPluginAudioProcessor processor;

    struct Case { const char* name; std::function<std::unique_ptr<ModulationCardComponent> ()> make; const char* modeId; };
    const Case cases[] = {
        { "chorus", [&] { return std::make_unique<ChorusComponent> (processor); }, ParameterIds::isChorusMonoStereo },
        { "phaser", [&] { return std::make_unique<PhaserComponent> (processor); }, ParameterIds::isPhaserMonoStereo },
    };
    // Index i is mode value i, for both the tooltip and the glyph tables.
    const juce::String tooltips[] = { "Mono-Pre", "Mono-Post", "Stereo-Post" };
    const juce::String glyphs[] = { IconGlyphs::modulationPre, IconGlyphs::modulationPost, IconGlyphs::delayStereo };

    for (const auto& c : cases)
    {
        // The mode is reset to 0 before the card is built, so its first state is index 0 even
        // though the processor was used before.
        test::setParameter (processor, c.modeId, 0.0f);
        auto card = c.make();
        auto& button = modeButtonOf (*card);
        EXPECT_EQ (button.getTooltip(), tooltips[0]) << c.name;
        EXPECT_EQ (button.getButtonText(), glyphs[0]) << c.name;

        for (int click = 1; click <= 3; ++click)
        {
            // Clicks 1, 2 and 3 expect modes 1, 2 and 0: the third click wraps around.
            const int expected = click % 3;
            // onClick is called directly. The parameter changes asynchronously, which is why the
            // next check pumps messages.
            button.onClick();
            // The int cast truncates the float parameter before comparing it with the expected
            // mode.
            EXPECT_TRUE (test::pumpMessagesUntil ([&] { return (int) valueOf (processor, c.modeId) == expected; }))
                << c.name << " click " << click;
            EXPECT_EQ (button.getTooltip(), tooltips[expected]) << c.name << " click " << click;
            EXPECT_EQ (button.getButtonText(), glyphs[expected]) << c.name << " click " << click;
        }

        // A remote action or a preset reaches the button through the hidden mode slider.
        test::setParameter (processor, c.modeId, 2.0f);
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return button.getTooltip() == tooltips[2]; })) << c.name;
        EXPECT_EQ (button.getButtonText(), glyphs[2]) << c.name;

        // Automation between two steps: the button shows the mode the chain plays (truncated).
        test::setParameter (processor, c.modeId, 0.7f);
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return button.getTooltip() == tooltips[0]; })) << c.name;
    }
}

// The routing glyph is drawn in the chorus colour while the effect is on and at alpha 0x80 while
// it is off. After a resize the button sits at the card's top-left.
TEST (EffectCards, routingGlyphShowsHalfTransparentWhileTheEffectIsOff)
{
    QoPluginAudioProcessor processor;
    ChorusComponent card (processor);
    auto& button = modeButtonOf (card);

    for (const bool on : { true, false })
    {
        test::setParameter (processor, ParameterIds::isChorusOn, on ? 1.0f : 0.0f);
        // The colours are compared after a paint, where the card is expected to apply them for the
        // current power state.
        test::paintOnce (card);
        // Both the off and the on text colours must match, so the glyph looks the same whatever
        // the button's toggle state is.
        const auto expected = on ? ChorusCardColour : ChorusCardColour.withAlpha ((juce::uint8) 0x80);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), expected) << on;
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), expected) << on;
    }

    card.setSize (400, 160);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 40, 40));
}

// The division caption names the division step, including a step set before the card exists and a
// value between two steps.
TEST (DelayCard, divisionCaptionNamesTheDivision)
{
    QoPluginAudioProcessor processor;
    // Both values are set before the card is built, to test the initial caption texts.
    test::setParameter (processor, ParameterIds::delayTimeDivision, 5.0f);
    test::setParameter (processor, ParameterIds::delayBpm, 97.0f);
    DelayComponent card (processor);
    // The captions are indexed by DelayComponent's knob constants, which assumes captionsOf
    // returns them in knob order.
    auto& caption = *captionsOf (card)[DelayComponent::divisionKnob];
    auto& tempoCaption = *captionsOf (card)[DelayComponent::tempoKnob];

    // The captions show the current state from the start, not their creation texts.
    EXPECT_EQ (caption.getText(), "1/8");
    EXPECT_EQ (tempoCaption.getText(), "97");

    // 7.6 must show "1/8 D", not "1/4", which belongs to step 8, so a value between steps is not
    // rounded up.
    const std::pair<float, const char*> cases[] = { { 8.0f, "1/4" }, { 0.0f, "1/16 T" }, { 14.0f, "1/1" },
                                                    { 7.6f, "1/8 D" } }; // between two steps: what the delay plays
    for (const auto& [division, name] : cases)
    {
        test::setParameter (processor, ParameterIds::delayTimeDivision, division);
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return caption.getText() == name; })) << division << " shows " << caption.getText();
    }
}

// Typed tempos from 40 to 180 are taken, with the fraction dropped. Anything else leaves the
// previous tempo in place and restores the caption.
TEST (DelayCard, typedTempoIsTakenOnlyWithinItsRange)
{
    QoPluginAudioProcessor processor;
    test::setParameter (processor, ParameterIds::delayBpm, 100.0f);
    DelayComponent card (processor);
    auto& caption = *captionsOf (card)[DelayComponent::tempoKnob];
    // A single click opens the editor; a double click does not.
    EXPECT_TRUE (caption.isEditableOnSingleClick());
    EXPECT_FALSE (caption.isEditableOnDoubleClick());

    struct Case { const char* typed; float tempo; const char* shown; };
    // The cases run in order and each starts from the one before: a rejected text keeps the last
    // accepted tempo. 200 and 39 keep 120, "90.7" gives 90, " +75" is accepted despite its space
    // and sign, and "-60" and a 20-digit number keep 40.
    const Case cases[] = {
        { "120", 120.0f, "120" }, { "200", 120.0f, "120" }, { "39", 120.0f, "120" }, { "abc", 120.0f, "120" },
        { "", 120.0f, "120" },    { "90.7", 90.0f, "90" },  { " +75", 75.0f, "75" }, { "180", 180.0f, "180" },
        { "40", 40.0f, "40" },    { "-60", 40.0f, "40" },   { "99999999999999999999", 40.0f, "40" },
    };

    for (const auto& c : cases)
    {
        caption.setText (c.typed, juce::sendNotificationSync); // what committing a typed text does
        // Both the parameter and the caption are awaited, since a rejected text must still have
        // its caption restored.
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return valueOf (processor, ParameterIds::delayBpm) == c.tempo; }, 2000))
            << c.typed << " gives " << valueOf (processor, ParameterIds::delayBpm);
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return caption.getText() == c.shown; }, 2000))
            << c.typed << " shows " << caption.getText();
    }
}

// With sync on and a host tempo known, the locked knob shows the host tempo, limited to 180, and
// never writes the tempo parameter. Turning sync off, or having no host tempo yet, frees the knob
// and shows the player's own tempo.
TEST (DelayCard, underSyncShowsTheHostTempoAndWritesNoParameter)
{
    QoPluginAudioProcessor processor;
    test::setParameter (processor, ParameterIds::delayBpm, 100.0f);
    test::setParameter (processor, ParameterIds::isDelaySyncOn, 1.0f);
    processor.hostBpm = 120; // as the audio thread leaves them once the host gave 120.7
    processor.hasHostTempo = true;
    // The listener records the parameter changes reported to listeners; an empty record at the end
    // shows that nothing was written while sync was in effect.
    test::HostSideListener host;
    processor.addListener (&host);

    DelayComponent card (processor);
    auto& tempoKnob = *knobsOf (card)[DelayComponent::tempoKnob];
    auto& tempoCaption = *captionsOf (card)[DelayComponent::tempoKnob];
    auto* sync = toggleWithTooltip (card, "Sync");
    ASSERT_NE (sync, nullptr);
    EXPECT_EQ (sync->getButtonText(), IconGlyphs::sync);
    // The card polls the host tempo once per 1000 ms while sync is available.
    EXPECT_TRUE (card.isTimerRunning());
    EXPECT_EQ (card.getTimerInterval(), 1000);

    // Shown at once, on a locked knob.
    EXPECT_FALSE (tempoKnob.isEnabled());
    EXPECT_EQ (tempoCaption.getText(), "120");
    EXPECT_EQ (tempoKnob.getValue(), 120.0);

    // The host's tempo moves; beyond the knob's range the delay plays at its end.
    for (const auto& [hostBpm, shown] : { std::pair { 140, "140" }, { 200, "180" }, { 120, "120" } })
    {
        processor.hostBpm = hostBpm;
        // The timer callback is called directly, so the test need not wait a second per step.
        card.timerCallback();
        EXPECT_EQ (tempoCaption.getText(), shown);
    }

    // A typed tempo is not taken while the host's is in effect.
    tempoCaption.setText ("90", juce::sendNotificationSync);
    test::pumpMessages (50);
    EXPECT_EQ (tempoCaption.getText(), "120");
    EXPECT_EQ (valueOf (processor, ParameterIds::delayBpm), 100.0f);
    EXPECT_TRUE (host.changed.isEmpty()) << "the host was told of parameter " << host.changed.getFirst();
    // The listener is removed before sync is switched off, because that switch is itself a
    // parameter write.
    processor.removeListener (&host);

    // Sync off: the knob is free again and shows the player's own tempo.
    sync->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (valueOf (processor, ParameterIds::isDelaySyncOn), 0.0f);
    // The callback that follows sync off is what unlocks the knob and brings back the stored 100.
    card.timerCallback();
    EXPECT_TRUE (tempoKnob.isEnabled());
    EXPECT_EQ (tempoCaption.getText(), "100");
    EXPECT_EQ (tempoKnob.getValue(), 100.0);
    tempoCaption.setText ("90", juce::sendNotificationSync);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return valueOf (processor, ParameterIds::delayBpm) == 90.0f; }));

    // Sync on before the host has given any tempo: the player's tempo is in effect.
    processor.hasHostTempo = false;
    sync->setToggleState (true, juce::sendNotificationSync);
    card.timerCallback();
    EXPECT_TRUE (tempoKnob.isEnabled());
    EXPECT_EQ (tempoCaption.getText(), "90");
}

// In standalone mode the card has no sync switch and no timer, so neither a sync parameter that is
// on nor a host tempo changes the tempo knob.
TEST (DelayCard, theStandaloneProgramHasNoSyncSwitchAndNoTimer)
{
    test::ScopedStandaloneMode standalone;
    QoPluginAudioProcessor processor;
    test::setParameter (processor, ParameterIds::isDelaySyncOn, 1.0f);
    test::setParameter (processor, ParameterIds::delayBpm, 100.0f);
    DelayComponent card (processor);

    EXPECT_EQ (toggleWithTooltip (card, "Sync"), nullptr);
    EXPECT_FALSE (card.isTimerRunning());
    processor.hostBpm = 120;
    processor.hasHostTempo = true;
    // The resize and the message pump give any layout or queued update the chance to apply the
    // host tempo, which must still not happen.
    card.setSize (600, 150);
    test::pumpMessages (20);
    EXPECT_TRUE (knobsOf (card)[DelayComponent::tempoKnob]->isEnabled());
    EXPECT_EQ (captionsOf (card)[DelayComponent::tempoKnob]->getText(), "100");
    EXPECT_EQ (valueOf (processor, ParameterIds::delayBpm), 100.0f);
}

// The digital/analog and mono/stereo switches show their state by glyph and darken to the
// background colour while the delay is off. The sync switch keeps its own colours either way.
TEST (DelayCard, switchesShowTheirStateByGlyphAndDarkenWithTheDelay)
{
    QoPluginAudioProcessor processor;
    // 0 shows the digital glyph and 1 the stereo glyph; 1 and 0 show the analog and mono glyphs
    // below.
    test::setParameter (processor, ParameterIds::isDelayDigitalAnalog, 0.0f);
    test::setParameter (processor, ParameterIds::isDelayMonoStereo, 1.0f);
    DelayComponent card (processor);
    auto* digitalAnalog = toggleWithTooltip (card, "Digital/Analog");
    auto* monoStereo = toggleWithTooltip (card, "Mono/Stereo");
    auto* sync = toggleWithTooltip (card, "Sync");
    ASSERT_TRUE (digitalAnalog != nullptr && monoStereo != nullptr && sync != nullptr);

    EXPECT_EQ (digitalAnalog->getButtonText(), IconGlyphs::digitalDelay);
    EXPECT_EQ (monoStereo->getButtonText(), IconGlyphs::delayStereo);
    test::setParameter (processor, ParameterIds::isDelayDigitalAnalog, 1.0f);
    test::setParameter (processor, ParameterIds::isDelayMonoStereo, 0.0f);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return digitalAnalog->getButtonText() == IconGlyphs::analogDelay; }));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return monoStereo->getButtonText() == IconGlyphs::delayMono; }));
    digitalAnalog->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (valueOf (processor, ParameterIds::isDelayDigitalAnalog), 0.0f);

    for (const bool on : { true, false })
    {
        test::setParameter (processor, ParameterIds::isDelayOn, on ? 1.0f : 0.0f);
        test::paintOnce (card);
        // Both tick colours follow the delay's power, so the switches change colour whether or not
        // they are enabled.
        const auto expected = on ? DelayCardColour : BackgroundColour;
        for (auto* toggle : { digitalAnalog, monoStereo })
        {
            EXPECT_EQ (toggle->findColour (juce::ToggleButton::tickColourId), expected) << on;
            EXPECT_EQ (toggle->findColour (juce::ToggleButton::tickDisabledColourId), expected) << on;
        }
        EXPECT_EQ (sync->findColour (juce::ToggleButton::tickColourId), TextColour) << on;
        EXPECT_EQ (sync->findColour (juce::ToggleButton::tickDisabledColourId), BackgroundColour) << on;
    }
}

// On a 600×150 card, the four knob columns are 120 px wide and fill 480 px, four fifths of the
// width. The last fifth holds the two stacked switches with the tempo bar between them, and the
// sync and power switches sit in the top corners.
TEST (DelayCard, layoutPutsTheKnobsInTheLeftFourFifthsAndTheSwitchesAroundTheBar)
{
    QoPluginAudioProcessor processor;
    DelayComponent card (processor);
    card.setSize (600, 150);

    const auto knobs = knobsOf (card);
    const auto captions = captionsOf (card);
    ASSERT_EQ (knobs.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        // Each 75 px knob is centred in its 120 px column: (120 − 75) / 2 = 22.5, which gives x 22
        // + 120·i.
        EXPECT_EQ (captions[(size_t) i]->getBounds(), juce::Rectangle<int> (120 * i, 117, 120, 30)) << i;
        EXPECT_EQ (knobs[(size_t) i]->getBounds(), juce::Rectangle<int> (22 + 120 * i, 41, 75, 75)) << i;
    }

    // The 84 px bar is centred on the switch column: 486.5 + 84/2 = 491 + 75/2 = 528.5. Vertically
    // it spans 76.5 to 79.5, the gap between the upper switch's bottom at 76 and the lower
    // switch's top at 79.
    EXPECT_FLOAT_EQ (card.tempoBarBounds.getX(), 486.5f);
    EXPECT_FLOAT_EQ (card.tempoBarBounds.getY(), 76.5f);
    EXPECT_FLOAT_EQ (card.tempoBarBounds.getWidth(), 84.0f);
    EXPECT_FLOAT_EQ (card.tempoBarBounds.getHeight(), 3.0f);

    EXPECT_EQ (toggleWithTooltip (card, "Digital/Analog")->getBounds(), juce::Rectangle<int> (491, 1, 75, 75));
    EXPECT_EQ (toggleWithTooltip (card, "Mono/Stereo")->getBounds(), juce::Rectangle<int> (491, 79, 75, 75));
    EXPECT_EQ (toggleWithTooltip (card, "Sync")->getBounds(), juce::Rectangle<int> (0, 0, 37, 37));
    EXPECT_EQ (powerToggleOf (card)->getBounds(), juce::Rectangle<int> (562, 0, 37, 37));
}
