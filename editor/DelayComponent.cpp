#include "DelayComponent.h"
#include "EditorCallbacks.h"
#include "../processor/ParameterIds.h"
#include "../processor/constants/LookConstants.h"
#include "../dsp/RawParameter.h"

#include <cstdlib>

namespace
{
constexpr int minimumBpm = 40;
constexpr int maximumBpm = 180;
constexpr int syncSwitch = 2;

/** The text read as a C integer: leading white space, an optional sign, digits; 0 when it
    does not start with a number. Values beyond the range of long saturate. */
long leadingInteger (const juce::String& text)
{
    return std::strtol (text.toRawUTF8(), nullptr, 10);
}
} // namespace

DelayComponent::DelayComponent (QoPluginAudioProcessor& p)
    : CardComponent (p),
      divisionNames { "1/16 T", "1/32 D", "1/16", "1/8 T", "1/16 D", "1/8", "1/4 T", "1/8 D",
                      "1/4", "1/2 T", "1/4 D", "1/2", "1/1 T", "1/2 D", "1/1" }
{
    setCardTitle ("DELAY");
    cardColour = DelayCardColour;

    addKnob ("LEVEL", IconGlyphs::levelAlt, ParameterIds::delayLevel, 0.0f, 1.0f, 0.01f, percentValueText, [] {});
    addKnob ("FEEDBACK", IconGlyphs::feedback, ParameterIds::delayFeedback, 0.0f, 1.0f, 0.01f, percentValueText, [] {});
    addKnob ("1/8D", IconGlyphs::timeDivision, ParameterIds::delayTimeDivision, 0.0f, 14.0f, 1.0f, {}, [this] { showDivisionName(); });
    addKnob ("104", IconGlyphs::bpm, ParameterIds::delayBpm, (float) minimumBpm, (float) maximumBpm, 1.0f, {}, [this] { showBpmValue(); });

    // Their captions show the value, so these two knobs need no pop-up.
    knobs[divisionKnob]->setPopupDisplayEnabled (false, false, nullptr);
    knobs[tempoKnob]->setPopupDisplayEnabled (false, false, nullptr);
    showDivisionName();
    showBpmValue();

    auto& tempoCaption = *knobLabels[tempoKnob];
    tempoCaption.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    tempoCaption.setEditable (true, false, false);
    tempoCaption.onTextChange = [this] { bpmTextEntered(); };
    tempoCaption.onEditorShow = [this]
    {
        if (auto* editor = knobLabels[tempoKnob]->getCurrentTextEditor())
            if (editor->getJustificationType() != juce::Justification::centred)
                editor->setJustification (juce::Justification::centred);
    };

    addSwitchButton (ParameterIds::isDelayDigitalAnalog, "b_icn", "Digital/Analog", IconGlyphs::digitalDelay,
                     IconGlyphs::analogDelay, cardColour, cardColour, [] {});
    addSwitchButton (ParameterIds::isDelayMonoStereo, "b_icn", "Mono/Stereo", IconGlyphs::delayMono,
                     IconGlyphs::delayStereo, cardColour, cardColour, [] {});

    // The standalone program has no host tempo to follow.
    if (! QoPluginAudioProcessor::isStandalone())
    {
        addSwitchButton (ParameterIds::isDelaySyncOn, "s_icn", "Sync", IconGlyphs::sync, IconGlyphs::sync,
                         BackgroundColour, TextColour, [] {});
        startTimer (1000);
        timerCallback();
    }

    addSpilloverToggle (ParameterIds::isDelaySpillOverOn);
    addPowerToggle (ParameterIds::isDelayOn);
}

DelayComponent::~DelayComponent()
{
    stopTimer();
}

void DelayComponent::showDivisionName()
{
    // The knob rounds a value between two steps, the delay truncates it: show the
    // parameter's truncated value. (Read from the parameter itself: the tree's raw value
    // may not have caught up yet while the knob is being notified.)
    const auto* parameter = processor.parameters.getParameter (ParameterIds::delayTimeDivision);
    const auto division = juce::jlimit (0, (int) divisionNames.size() - 1, (int) parameter->convertFrom0to1 (parameter->getValue()));
    knobLabels[divisionKnob]->setText (divisionNames[(size_t) division], juce::dontSendNotification);
}

void DelayComponent::showBpmValue()
{
    auto& tempo = *knobs[tempoKnob];

    // Under sync the knob shows the host's tempo, moved without a notification: its
    // attachment would write it into delayBpm, the player's own tempo for Sync off, and a
    // host takes any parameter change for an edit of its session.
    if (processor.isDelayOnHostTempo())
    {
        const int hostTempo = juce::jlimit (minimumBpm, maximumBpm, processor.hostBpm.load());
        if ((int) tempo.getValue() != hostTempo)
            tempo.setValue ((double) hostTempo, juce::dontSendNotification);
    }

    knobLabels[tempoKnob]->setText (juce::String ((int) tempo.getValue()), juce::dontSendNotification);
}

void DelayComponent::bpmTextEntered()
{
    const auto typed = leadingInteger (knobLabels[tempoKnob]->getText());

    // While the host's tempo is in effect the knob is locked, and a typed tempo is not
    // taken either.
    if (typed >= minimumBpm && typed <= maximumBpm && ! processor.isDelayOnHostTempo())
        knobs[tempoKnob]->setValue ((double) typed, juce::sendNotificationAsync);
    else
        showBpmValue();
}

void DelayComponent::timerCallback()
{
    auto& tempo = *knobs[tempoKnob];
    const bool onHostTempo = processor.isDelayOnHostTempo();
    tempo.setEnabled (! onHostTempo);

    // Back from the host's tempo: the knob shows delayBpm again.
    if (wasOnHostTempo && ! onHostTempo)
        if (const auto* parameter = processor.parameters.getParameter (ParameterIds::delayBpm))
            tempo.setValue ((double) parameter->convertFrom0to1 (parameter->getValue()), juce::dontSendNotification);

    if (onHostTempo || wasOnHostTempo)
        showBpmValue();

    wasOnHostTempo = onHostTempo;
}

void DelayComponent::paint (juce::Graphics& g)
{
    CardComponent::paint (g);

    const bool delayOn = RawParameter::isOn (processor.parameters.getRawParameterValue (ParameterIds::isDelayOn));
    const auto colour = delayOn ? cardColour : BackgroundColour;

    for (int i = 0; i < 2; ++i)
    {
        switchButtons[i]->setColour (juce::ToggleButton::tickColourId, colour);
        switchButtons[i]->setColour (juce::ToggleButton::tickDisabledColourId, colour);
    }

    g.setColour (colour);
    g.fillRoundedRectangle (tempoBarBounds, tempoBarBounds.getHeight() * 0.5f);
}

void DelayComponent::resized()
{
    CardComponent::resized();

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    if (switchButtons.size() > syncSwitch)
        switchButtons[syncSwitch]->setBounds (0, 0, powerToggle.getWidth(), powerToggle.getHeight());

    // The knobs share the left four fifths of the card, the same way the base spreads them
    // over the whole width.
    const int numColumns = knobLabels.size();
    const float columnWidth = 0.8f * width / (float) numColumns;
    const juce::Font captionFont (0.2f * height * 0.7f);
    const int knobSide = (int) (0.5f * height);

    for (int i = 0; i < numColumns; ++i)
    {
        auto& caption = *knobLabels[i];
        caption.setBounds ((int) ((float) i * columnWidth), (int) (0.98f * height - 0.2f * height), (int) columnWidth, (int) (0.2f * height));
        if (caption.getFont() != captionFont)
            caption.setFont (captionFont);

        knobs[i]->setBounds ((int) ((float) caption.getX() + (float) (caption.getWidth() / 2) - 0.25f * height),
                             (int) ((0.78f * height - 0.5f * height) * 0.98f), knobSide, knobSide);
    }

    const auto tempoBounds = knobs[tempoKnob]->getBounds();
    const float barWidth = 0.14f * width;
    tempoBarBounds = { ((float) tempoBounds.getRight() + width - barWidth) * 0.5f,
                       (float) (tempoBounds.getY() + tempoBounds.getHeight() / 2) - 0.01f * height,
                       barWidth, 0.02f * height };

    const int switchX = (int) (tempoBarBounds.getX() + barWidth * 0.5f - 0.25f * height);
    switchButtons[0]->setBounds (switchX, (int) (tempoBarBounds.getY() - 0.5f * height), knobSide, knobSide);
    switchButtons[1]->setBounds (switchX, (int) (tempoBarBounds.getY() + 0.02f * height), knobSide, knobSide);
}
