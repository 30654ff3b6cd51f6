/*
 * Builds the parts every effect card shares and places them in fractions of the card's height.
 * Each builder creates a control, binds it to a processor parameter through an attachment and adds
 * it to the card. Knobs, their attachments and their labels are appended together, so entry i of
 * knobs and knobLabels always belong to the same parameter; paint and resized rely on that
 * pairing. The look-and-feel is installed in the constructor and removed in the destructor, while
 * the member it points to still exists.
 */
#include "editor/CardComponent.h"

#include "editor/EditorCallbacks.h"
#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"

namespace
{
// Sets the font only when it differs, so a layout pass at an unchanged height leaves the label's
// font alone.
void setFontIfDifferent (juce::Label& label, float height)
{
    const juce::Font font (height, juce::Font::plain);
    if (label.getFont() != font)
        label.setFont (font);
}
} // namespace

CardComponent::CardComponent (QoPluginAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    // The spill-over glyph is set even on cards that never call addSpilloverToggle; there the
    // toggle is simply never added.
    spilloverToggle.setButtonText (IconGlyphs::spillOver);
    setLookAndFeel (&lookAndFeel);
}

CardComponent::~CardComponent()
{
    setLookAndFeel (nullptr);
}

//==============================================================================
void CardComponent::setCardTitle (const juce::String& title)
{
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);
}

void CardComponent::addPowerToggle (const juce::String& parameterId)
{
    // The attachment is created first; the colours, callback and ID below are then set on the
    // bound toggle.
    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.parameters, parameterId, powerToggle);
    powerToggle.setWantsKeyboardFocus (false);
    powerToggle.setColour (juce::ToggleButton::tickColourId, cardColour);
    // The disabled tick uses the accent colour at half opacity (0x80 of 0xFF).
    powerToggle.setColour (juce::ToggleButton::tickDisabledColourId, cardColour.withAlpha ((juce::uint8) 0x80));
    powerToggle.onClick = repaintOwner (*this);
    powerToggle.setComponentID ("pwr");
    addAndMakeVisible (powerToggle);
}

void CardComponent::addSpilloverToggle (const juce::String& parameterId)
{
    spilloverAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.parameters, parameterId, spilloverToggle);
    spilloverToggle.setWantsKeyboardFocus (false);
    spilloverToggle.setComponentID ("s_icn");
    spilloverToggle.setTooltip ("Spillover");
    spilloverToggle.setColour (juce::ToggleButton::tickColourId, TextColour);
    spilloverToggle.setColour (juce::ToggleButton::tickDisabledColourId, BackgroundColour);
    addAndMakeVisible (spilloverToggle);
}

void CardComponent::addKnob (const juce::String& labelText, const juce::String& glyph,
                             const juce::String& parameterId, float minimum, float maximum, float interval,
                             ValueToText valueToText, ChangeFunction onChange)
{
    // The three arrays grow in step here, which keeps knob i, its attachment and its label at the
    // same index.
    auto* knob = knobs.add (new juce::Slider());
    knobAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (processor.parameters, parameterId, *knob));
    auto* label = knobLabels.add (new juce::Label ({}, labelText));

    knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob->setName (glyph);
    // The value pop-up appears inside this card and hides again 2000 ms after the last change.
    knob->setPopupDisplayEnabled (true, true, this, 2000);
    knob->setRange ((double) minimum, (double) maximum, (double) interval);

    if (valueToText)
        knob->textFromValueFunction = std::move (valueToText);

    if (onChange)
        knob->onValueChange = std::move (onChange);

    addAndMakeVisible (*knob);
    label->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*label);
}

void CardComponent::addModeKnob (const juce::String& parameterId, float minimum, float maximum, float interval,
                                 ChangeFunction onChange)
{
    auto* slider = modeSliders.add (new juce::Slider());
    modeAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (processor.parameters, parameterId, *slider));
    slider->setRange ((double) minimum, (double) maximum, (double) interval);

    // Copied rather than moved, because the same function is called once more below.
    if (onChange)
        slider->onValueChange = onChange;

    addAndMakeVisible (*slider);

    // Runs after the attachment has already set the slider to the parameter's value, so the call
    // sees the current mode.
    if (onChange)
        onChange();
}

void CardComponent::addSwitchButton (const juce::String& parameterId, const juce::String& componentId,
                                     const juce::String& tooltip, const juce::String& offText,
                                     const juce::String& onText, juce::Colour offColour, juce::Colour onColour,
                                     ChangeFunction onClick)
{
    auto* button = switchButtons.add (new juce::ToggleButton());
    switchAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (processor.parameters, parameterId, *button));
    button->setWantsKeyboardFocus (false);

    // Runs on clicks and on parameter changes alike: the attachment sets the toggle state
    // with a synchronous click notification.
    button->onClick = [button, offText, onText, onClick]
    {
        button->setButtonText (button->getToggleState() ? onText : offText);

        if (onClick)
            onClick();
    };

    // The attachment set the initial state before the function existed.
    button->onClick();

    button->setComponentID (componentId);
    button->setTooltip (tooltip);
    button->setColour (juce::ToggleButton::tickColourId, onColour);
    button->setColour (juce::ToggleButton::tickDisabledColourId, offColour);
    addAndMakeVisible (*button);
}

//==============================================================================
void CardComponent::paint (juce::Graphics&)
{
    // With the power off, text and knob fills dim to InactiveColour and the knob thumbs take the
    // background colour.
    const bool isOn = powerToggle.getToggleState();
    const auto textColour = isOn ? TextColour : InactiveColour;
    const auto glyphColour = isOn ? cardColour : BackgroundColour;

    // Setting a colour to the value it already has changes nothing, so repeated paints
    // cause no further repaints.
    titleLabel.setColour (juce::Label::textColourId, textColour);

    for (int i = 0; i < knobs.size(); ++i)
    {
        knobLabels[i]->setColour (juce::Label::textColourId, textColour);
        knobs[i]->setColour (juce::Slider::rotarySliderFillColourId, textColour);
        knobs[i]->setColour (juce::Slider::thumbColourId, glyphColour);
    }
}

void CardComponent::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The title row and the corner toggles are a quarter of the height square; at h = 200 the row
    // is 50 and the title font height is 35.
    const int row = (int) (0.25f * h);

    titleLabel.setBounds (0, 0, getWidth(), row);
    setFontIfDifferent (titleLabel, 0.25f * h * 0.7f);

    // At w = 300 and h = 200 the power switch sits at x = 250, y = 0, and the spill-over switch at
    // x = 250, y = 150.
    powerToggle.setBounds ((int) (w - 0.25f * h), 0, row, row);
    spilloverToggle.setBounds ((int) (w - 0.25f * h), (int) (h - 0.25f * h), row, row);

    const int count = knobLabels.size();
    // A card without knobs stops after the title and the toggles.
    if (count == 0)
        return;

    const auto columnWidth = w / (float) count;
    const int knobSide = (int) (0.5f * h);
    // Knobs start at 0.28 × 0.98 = 0.2744 of the height; at h = 200 that is y = 54 with a
    // 100-pixel side, so the knob ends at 154, just above its caption at 156.
    const int knobY = (int) ((0.78f * h - 0.5f * h) * 0.98f);

    for (int i = 0; i < count; ++i)
    {
        auto& label = *knobLabels[i];
        label.setBounds ((int) ((float) i * columnWidth), (int) (0.98f * h - 0.2f * h), (int) columnWidth, (int) (0.2f * h));
        setFontIfDifferent (label, 0.2f * h * 0.7f);

        // Centres the knob in its column: with w = 300, h = 200 and two knobs, column 1 starts at
        // 150, is 150 wide, so knobX = 150 + 75 − 50 = 175.
        const int knobX = (int) ((float) label.getX() + (float) (label.getWidth() / 2) - 0.25f * h);
        knobs[i]->setBounds (knobX, knobY, knobSide, knobSide);
    }
}
