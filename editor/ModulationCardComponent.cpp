/*
 * Builds a modulation card on the shared card base: three percent knobs, a hidden mode slider for
 * the routing parameter, the routing button and the power toggle. A click on the button moves the
 * mode slider on by one, and the slider's callback, routingModeChanged, reads the parameter and
 * sets the button's glyph and tooltip from it. paint recolours the glyph from the power state, and
 * resized lays the button over the top-left corner.
 */
#include "ModulationCardComponent.h"
#include "EditorCallbacks.h"
#include "../processor/constants/LookConstants.h"

ModulationCardComponent::ModulationCardComponent (QoPluginAudioProcessor& p, const juce::String& title, juce::Colour colour,
                                                  const ParameterSet& ids)
    : CardComponent (p),
      routingModeNames { "Mono-Pre", "Mono-Post", "Stereo-Post" },
      routingModeGlyphs { IconGlyphs::modulationPre, IconGlyphs::modulationPost, IconGlyphs::delayStereo },
      routingModeId (ids.routingMode)
{
    setCardTitle (title);
    cardColour = colour;

    addKnob ("LEVEL", IconGlyphs::levelAlt, ids.level, 0.0f, 1.0f, 0.01f, percentValueText, [] {});
    addKnob ("RATE", IconGlyphs::rate, ids.rate, 0.0f, 1.0f, 0.01f, percentValueText, [] {});
    addKnob ("DEPTH", IconGlyphs::depth, ids.depth, 0.0f, 1.0f, 0.01f, percentValueText, [] {});

    // The mode slider spans 0 to 2 in steps of 1; its callback refreshes the button, which is also
    // how a click on the button shows.
    addModeKnob (ids.routingMode, 0.0f, 2.0f, 1.0f, [this] { routingModeChanged(); });

    modeButton.setWantsKeyboardFocus (false);
    modeButton.setComponentID ("s_icn");
    modeButton.onClick = [this] { nextRoutingMode(); };
    addAndMakeVisible (modeButton);

    addPowerToggle (ids.power);
}

ModulationCardComponent::~ModulationCardComponent() = default;

void ModulationCardComponent::routingModeChanged()
{
    // The mode slider rounds a value between two steps, the chain truncates it: show the
    // parameter's truncated value. (Read from the parameter itself: the tree's raw value
    // may not have caught up yet while the slider is being notified.)
    const auto* parameter = processor.parameters.getParameter (routingModeId);
    // Example: a value of 1.7 shows as 2 on the slider but gives mode 1 here, Mono-Post; jlimit
    // keeps the index inside the three-entry arrays.
    const auto mode = juce::jlimit (0, 2, (int) parameter->convertFrom0to1 (parameter->getValue()));
    modeButton.setTooltip (routingModeNames[(size_t) mode]);
    modeButton.setButtonText (routingModeGlyphs[(size_t) mode]);
}

void ModulationCardComponent::nextRoutingMode()
{
    auto& modeSlider = *modeSliders[0];
    // Truncates the slider value, adds one and wraps, so 2 becomes 0; with the asynchronous
    // notification the slider's listeners run later on the message thread, not inside the click.
    modeSlider.setValue ((double) (((int) modeSlider.getValue() + 1) % 3), juce::sendNotificationAsync);
}

void ModulationCardComponent::paint (juce::Graphics& g)
{
    CardComponent::paint (g);

    // 0x80 is alpha 128 of 255, about half; both text colours are set so the glyph looks the same
    // in either button state.
    const auto colour = powerToggle.getToggleState() ? cardColour : cardColour.withAlpha ((juce::uint8) 0x80);
    modeButton.setColour (juce::TextButton::textColourOnId, colour);
    modeButton.setColour (juce::TextButton::textColourOffId, colour);
}

void ModulationCardComponent::resized()
{
    CardComponent::resized();
    // Same size as the power toggle, placed at 0, 0.
    modeButton.setBounds (0, 0, powerToggle.getWidth(), powerToggle.getHeight());
}
