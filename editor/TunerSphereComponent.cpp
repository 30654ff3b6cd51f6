/*
 * Draws the tuner's round note display: a ring, the note and sharp labels, and a disc that slides
 * along the cents scale. resized derives every size from the component's height and the disc's
 * cents-to-pixels scale from its width. setNote then moves the disc and picks the colours from
 * those values, so it needs a resize first; before one, the scale is zero and the disc stays at
 * the centre.
 */
#include "editor/TunerSphereComponent.h"

#include "processor/constants/LookConstants.h"

TunerSphereComponent::TunerSphereComponent()
    : ringColour (TextColour), markerColour (AccentGreen)
{
    noteLabel.setText ("B", juce::dontSendNotification);
    sharpLabel.setText ("#", juce::dontSendNotification);

    for (auto* label : { &noteLabel, &sharpLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, TextColour);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
}

TunerSphereComponent::~TunerSphereComponent() = default;

void TunerSphereComponent::setNote (const juce::String& note, bool isSharp, float cents)
{
    const auto oldRing = ringColour;
    const auto oldMarker = markerColour;
    const auto oldMarkerBounds = markerBounds;

    if (note.isNotEmpty())
    {
        noteLabel.setText (note, juce::dontSendNotification);
        sharpLabel.setText (isSharp ? "#" : "", juce::dontSendNotification);

        // Both bounds are included: exactly ±3 cents still counts as in tune.
        const auto inTune = cents >= -inTuneCents && cents <= inTuneCents;
        ringColour = inTune ? AccentGreen : TextColour;
        markerColour = inTune ? AccentGreen : AccentOrange;

        // Centres the disc at the middle plus cents times the scale; with W 400 and H 100, +50
        // cents moves its centre 108 px right of the middle.
        markerBounds.setX (cents * pixelsPerCent + (float) getWidth() * 0.5f - markerBounds.getWidth() * 0.5f);
    }
    else
    {
        noteLabel.setText ({}, juce::dontSendNotification);
        sharpLabel.setText ({}, juce::dontSendNotification);
        ringColour = TextColour;
        // The disc keeps its last position and only turns invisible, so the bounds comparison
        // below sees no change.
        markerColour = juce::Colours::transparentBlack;
    }

    // Polled many times a second: an unchanged display costs no repaint of the panels
    // behind it. The labels repaint themselves when their text changes.
    if (ringColour != oldRing || markerColour != oldMarker || markerBounds != oldMarkerBounds)
        repaint();
}

void TunerSphereComponent::paint (juce::Graphics& g)
{
    g.setColour (ringColour);
    g.drawEllipse (ringBounds, ringThickness);
    g.setColour (markerColour);
    g.fillEllipse (markerBounds);
}

void TunerSphereComponent::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    ringThickness = 0.04f * H;
    const auto ring = H - ringThickness;
    ringBounds = { W * 0.5f - ring * 0.5f, H * 0.5f - ring * 0.5f, ring, ring };

    const auto marker = H - 4.0f * ringThickness;
    markerBounds = { W * 0.5f - marker * 0.5f, H * 0.5f - marker * 0.5f, marker, marker };

    // ±50 cents reach three quarters of the width, less the marker itself.
    pixelsPerCent = (0.75f * W - marker) * 0.01f;

    noteLabel.setBounds (getLocalBounds());
    const juce::Font noteFont (0.65f * H);
    if (noteLabel.getFont() != noteFont)
        noteLabel.setFont (noteFont);

    const auto sharpHeight = (int) (0.65f * H);
    // The sharp label starts at the horizontal middle and covers the upper 65 % of the height.
    sharpLabel.setBounds ((int) (0.5f * W), 0, (int) (0.45f * H), sharpHeight);
    const juce::Font sharpFont (0.35f * (float) sharpHeight);
    if (sharpLabel.getFont() != sharpFont)
        sharpLabel.setFont (sharpFont);
}
