#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/QoLookAndFeel.h"

#include <functional>

class QoPluginAudioProcessor;

/** Common base of the effect cards: a title row, a power switch in the top-right corner,
    a row of labelled knobs, and optionally a spill-over switch, icon switches and hidden
    mode sliders. Concrete cards call the builders from their constructors; each control is
    bound to a parameter of the processor's tree, so it follows presets, automation and
    remote actions in both directions.

    The card paints nothing itself (the editor paints the panel behind it); its paint only
    recolours the controls to follow the power switch. Message thread only. */
class CardComponent : public juce::Component
{
public:
    using ValueToText = std::function<juce::String (double)>;
    using ChangeFunction = std::function<void()>;

    explicit CardComponent (QoPluginAudioProcessor& processorToUse);
    ~CardComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows the title, centred, in the top quarter of the card. */
    void setCardTitle (const juce::String& title);

    /** Adds the power switch bound to a switch parameter. Set cardColour first: the switch
        takes its colours from it when this runs. */
    void addPowerToggle (const juce::String& parameterId);

    /** Adds the spill-over switch (bottom-right corner) bound to a switch parameter. */
    void addSpilloverToggle (const juce::String& parameterId);

    /** Adds a rotary knob with a caption below it, bound to a parameter.
        @param glyph        icon glyph drawn in the middle of the knob
        @param minimum, maximum, interval  the knob's range, replacing the parameter's
        @param valueToText  text of the value pop-up (may be empty: the framework's text)
        @param onChange     called on every value change (may be empty) */
    void addKnob (const juce::String& labelText, const juce::String& glyph, const juce::String& parameterId,
                  float minimum, float maximum, float interval, ValueToText valueToText, ChangeFunction onChange);

    /** Adds a slider that is never laid out, carrying a mode parameter. onChange runs on
        every change of the mode and once now, so what it shows matches the current value. */
    void addModeKnob (const juce::String& parameterId, float minimum, float maximum, float interval,
                      ChangeFunction onChange);

    /** Adds an icon switch bound to a switch parameter. Its text follows the toggle state
        (onText / offText) on every click and on every parameter change, and onClick runs
        after that; both happen once now as well. */
    void addSwitchButton (const juce::String& parameterId, const juce::String& componentId,
                          const juce::String& tooltip, const juce::String& offText, const juce::String& onText,
                          juce::Colour offColour, juce::Colour onColour, ChangeFunction onClick);

protected:
    QoPluginAudioProcessor& processor;
    QoLookAndFeel lookAndFeel;

    /** Accent colour of the card; concrete cards set it after setCardTitle and before
        addPowerToggle. */
    juce::Colour cardColour { 0x00000000 };

    juce::Label titleLabel;
    juce::OwnedArray<juce::Slider> knobs;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> knobAttachments;
    juce::OwnedArray<juce::Label> knobLabels;
    juce::OwnedArray<juce::Slider> modeSliders;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> modeAttachments;
    juce::OwnedArray<juce::ToggleButton> switchButtons;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> switchAttachments;
    juce::ToggleButton powerToggle;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;
    juce::ToggleButton spilloverToggle;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> spilloverAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CardComponent)
};
