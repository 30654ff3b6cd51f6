/*
 * Draws the audio settings overlay's frame and lays out its title row, its close button and the
 * content the editor puts in. resized() works out contentArea and, if content is set, places the
 * content there. Closing detaches the content but keeps ownership of it.
 */
#include "editor/IOSettingsComponent.h"

#include "processor/constants/LookConstants.h"

IOSettingsComponent::IOSettingsComponent (QoPluginAudioProcessor& processor)
    : audioProcessor (processor)
{
    // The title draws with the default look and feel, whose typeface the editor sets.
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, TextColour);
    addAndMakeVisible (titleLabel);

    closeButton.setButtonText (IconGlyphs::close);
    // The look and feel is reset in the destructor.
    closeButton.setLookAndFeel (&lookAndFeel);
    closeButton.setColour (juce::TextButton::textColourOnId, TextColour.darker (0.05f));
    closeButton.setColour (juce::TextButton::textColourOffId, TextColour);
    closeButton.setWantsKeyboardFocus (false);
    closeButton.setComponentID ("icn");
    closeButton.setTooltip ("Close");
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { closeIoSettings(); };
}

IOSettingsComponent::~IOSettingsComponent()
{
    closeButton.setLookAndFeel (nullptr);
}

void IOSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (PanelColour);
}

void IOSettingsComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // For a height of 400: title row 56, font 39.2, close button 28 square, inset 14.
    const auto titleHeight = (int) ((float) h * 0.14f);

    titleLabel.setBounds (0, 0, w, titleHeight);
    const juce::Font titleFont ((float) titleHeight * 0.7f, juce::Font::plain);
    // The font is set only when its size changes, which avoids a needless label update on each
    // resize.
    if (titleLabel.getFont() != titleFont)
        titleLabel.setFont (titleFont);

    contentArea = juce::Rectangle<int> (0, titleHeight, w, h - titleHeight).toFloat();
    if (content != nullptr)
        content->setBounds (contentArea.toNearestInt());

    const auto side = (int) ((float) titleHeight * 0.5f);
    const auto inset = (int) ((float) titleHeight * 0.25f);
    closeButton.setBounds (inset, inset, side, side);
}

void IOSettingsComponent::closeIoSettings()
{
    // The content is removed only while it is still a child of this frame.
    if (content != nullptr && content->getParentComponent() == this)
        removeChildComponent (content.get());

    if (auto* parent = getParentComponent())
        parent->repaint();

    setVisible (false);
}
