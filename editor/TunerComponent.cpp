/*
 * Shows a tuner: while the panel is visible a timer reads the processor's detected pitch and turns
 * it into the nearest note on the sphere and a cents offset from it, measured against the
 * reference pitch parameter. The mute toggle and the pitch slider are bound to their parameters
 * through attachments, and the lower and higher buttons move the slider by 1 Hz. resized lays out
 * the labels, the scale bar and the centre disc, which paint then draws. paint also refreshes the
 * reference label from the parameter.
 */
#include "editor/TunerComponent.h"

#include "dsp/RawParameter.h"
#include "processor/ParameterIds.h"
#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"

#include <cmath>

namespace
{
// Sets the font only when its height differs, so repeated layouts leave a label that already fits
// untouched.
void setFontIfChanged (juce::Label& label, float height)
{
    const juce::Font font (height);
    if (label.getFont() != font)
        label.setFont (font);
}
} // namespace

TunerComponent::TunerComponent (QoPluginAudioProcessor& p)
    : processor (p), accentColour (AccentOrange)
{
    setLookAndFeel (&lookAndFeel);

    titleLabel.setText ("TUNER", juce::dontSendNotification);
    minusLabel.setText ("-50", juce::dontSendNotification);
    plusLabel.setText ("+50", juce::dontSendNotification);
    referenceLabel.setText ("440", juce::dontSendNotification);

    for (auto* label : { &titleLabel, &centsLabel, &minusLabel, &plusLabel, &referenceLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, TextColour);
        addAndMakeVisible (*label);
    }

    muteButton.setButtonText (IconGlyphs::mute);
    muteButton.setTooltip ("Mute");
    muteButton.setColour (juce::ToggleButton::tickColourId, AccentOrange);
    muteButton.setColour (juce::ToggleButton::tickDisabledColourId, BackgroundColour);
    muteButton.addListener (this);
    addAndMakeVisible (muteButton);

    lowerButton.setButtonText (IconGlyphs::previous);
    lowerButton.setTooltip ("Lower Pitch");
    higherButton.setButtonText (IconGlyphs::next);
    higherButton.setTooltip ("Higher Pitch");
    for (auto* button : { &lowerButton, &higherButton })
    {
        button->setComponentID ("s_icn");
        button->setColour (juce::TextButton::textColourOffId, TextColour);
        button->setColour (juce::TextButton::textColourOnId, TextColour.darker (0.05f));
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    auto& state = processor.parameters;
    muteAttachment = std::make_unique<ButtonAttachment> (state, ParameterIds::isTunerMuted, muteButton);
    pitchAttachment = std::make_unique<SliderAttachment> (state, ParameterIds::tunerPitch, pitchSlider);
    // Set after the attachment, so the slider keeps 432 … 445 Hz in 1 Hz steps whatever range the
    // attachment gave it.
    pitchSlider.setRange (432.0, 445.0, 1.0);
    // Kept so each poll and paint reads the reference pitch straight from the parameter.
    tunerPitchValue = state.getRawParameterValue (ParameterIds::tunerPitch);

    addAndMakeVisible (sphere);
}

TunerComponent::~TunerComponent()
{
    // The timer stops first so no poll runs during teardown; the look-and-feel is detached last,
    // before its member is destroyed.
    stopTimer();
    muteButton.removeListener (this);
    lowerButton.removeListener (this);
    higherButton.removeListener (this);

    muteAttachment.reset();
    pitchAttachment.reset();
    setLookAndFeel (nullptr);
}

void TunerComponent::updateTunerDisplay()
{
    const auto frequency = processor.tuner.detectedPitch.load (std::memory_order_relaxed);
    const auto reference = (double) RawParameter::get (tunerPitchValue);

    // Also refuses NaN, an infinite reading and an unbound reference.
    if (! (frequency >= lowestPitch && std::isfinite (frequency) && reference > 0.0))
    {
        sphere.setNote ({}, false, 0.0f);
        centsLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    // Nearest semitone, halves to even (the default rounding mode).
    const auto semitones = std::nearbyint (12.0 * std::log2 (frequency / reference));
    const auto cents = 1200.0 * std::log2 (frequency / (std::pow (2.0, semitones / 12.0) * reference));
    // fmod keeps the sign, so the +12 and % 12 fold negatives into 0 … 11: −1 semitone gives index
    // 11, −12 gives 0, as the reference note does.
    const auto noteIndex = (((int) std::fmod (semitones, 12.0)) + 12) % 12;

    // The sign is written by hand, so an offset of exactly 0 shows "+0.0" and −0.04 shows "-0.0".
    centsLabel.setText ((cents >= 0.0 ? "+" : "-") + juce::String (std::abs (cents), 1), juce::dontSendNotification);
    sphere.setNote (noteNames[(size_t) noteIndex], noteIsSharp[(size_t) noteIndex], (float) cents);
}

void TunerComponent::updateReferenceLabel()
{
    const auto text = juce::String (juce::roundToInt (RawParameter::get (tunerPitchValue)));
    if (referenceLabel.getText() != text)
        referenceLabel.setText (text, juce::dontSendNotification);
}

void TunerComponent::paint (juce::Graphics& g)
{
    updateReferenceLabel();

    g.setColour (TextColour);
    g.fillRoundedRectangle (scaleBar.toFloat(), (float) scaleBar.getHeight() * 0.5f);

    g.setColour (PanelColour);
    g.fillEllipse (centreDisc);
}

void TunerComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // A quarter of the height; it is both the top row's height and the side of each square top-row
    // button.
    const auto c = (int) (0.25f * (float) h);
    titleLabel.setBounds (0, 0, w, c);
    setFontIfChanged (titleLabel, 0.7f * (float) c);

    const auto referenceWidth = (int) (0.135f * (float) w);
    referenceLabel.setBounds (w - referenceWidth, 0, referenceWidth, c);
    setFontIfChanged (referenceLabel, 0.55f * (float) c);
    // Both pitch buttons lie inside the reference label's area: lower at its left edge, higher at
    // the right edge of the panel.
    lowerButton.setBounds (referenceLabel.getX(), 0, c, c);
    higherButton.setBounds (w - c, 0, c, c);
    muteButton.setBounds (0, 0, c, c);

    // The bar takes 82% of the width with margin m each side; for w = 200 that is s = 164 and m =
    // 18.
    const auto s = (int) (0.82f * (float) w);
    const auto m = (int) ((float) (w - s) * 0.5f);
    const auto barY = (int) (0.53f * (float) h);
    const auto barHeight = (int) (0.02f * (float) h);
    scaleBar = { m, barY, s, barHeight };

    // The end labels and the note display are centred on the scale bar's middle line.
    const auto barMiddle = 0.5f * (float) barHeight + (float) barY;
    // Each end label is an m × m square in a side margin, centred on the bar's middle and raised
    // 1.5 px.
    const auto endLabelY = (int) (barMiddle - 0.5f * (float) m - 1.5f);
    minusLabel.setBounds (0, endLabelY, m, m);
    plusLabel.setBounds (s + m, endLabelY, m, m);
    setFontIfChanged (minusLabel, 0.25f * (float) m);
    setFontIfChanged (plusLabel, 0.25f * (float) m);

    const auto centsHeight = (int) (0.2f * (float) h);
    centsLabel.setBounds (0, h - centsHeight, (int) (0.995f * (float) w), centsHeight);
    setFontIfChanged (centsLabel, 0.5f * (float) centsHeight);

    const auto L = (int) (0.5f * (float) h);
    const auto sphereY = (int) (barMiddle - 0.5f * (float) L);
    sphere.setBounds (m, sphereY, s, L);
    // An L × L disc centred horizontally over the bar, with its top at the sphere's top.
    centreDisc = { (float) s * 0.5f + (float) m - (float) L * 0.5f, (float) sphereY, (float) L, (float) L };
}

void TunerComponent::visibilityChanged()
{
    // Polling runs only while the tuner can be seen.
    if (isVisible())
        startTimer (pollIntervalMs);
    else
        stopTimer();
}

void TunerComponent::timerCallback()
{
    updateTunerDisplay();
}

void TunerComponent::buttonClicked (juce::Button* button)
{
    // The slider's range keeps the pitch within 432 … 445 Hz; the attachment hands the
    // change on to the parameter.
    if (button == &lowerButton)
        pitchSlider.setValue (pitchSlider.getValue() - 1.0, juce::sendNotificationAsync);
    else if (button == &higherButton)
        pitchSlider.setValue (pitchSlider.getValue() + 1.0, juce::sendNotificationAsync);

    // Repainting lets paint refresh the reference label from the parameter.
    repaint();
}
