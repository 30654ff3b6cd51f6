#include "ConfirmComponent.h"

#include "DialogButtons.h"
#include "KeyboardFocusKeeper.h"
#include "processor/constants/LookConstants.h"

ConfirmComponent::ConfirmComponent()
{
    for (auto* button : { &okButton, &backButton })
        DialogButtons::setUp (*this, *button, lookAndFeel);

    okButton.onClick = [this]
    {
        onConfirm();
        setVisible (false);
    };
    backButton.onClick = [this] { back(); };

    setWantsKeyboardFocus (true);
    // Escape closes the panel, also in a host, where only the editor's key takers get keys.
    KeyboardFocusKeeper::takesKeys (*this);
}

ConfirmComponent::~ConfirmComponent()
{
    okButton.setLookAndFeel (nullptr);
    backButton.setLookAndFeel (nullptr);
}

void ConfirmComponent::setPresetToDelete (const juce::File& file)
{
    ask ("DELETE PRESET", "DELETE", file);
}

void ConfirmComponent::setPresetToReplace (const juce::File& file)
{
    ask ("REPLACE PRESET", "REPLACE", file);
}

void ConfirmComponent::back()
{
    setVisible (false);
    onBack();
}

void ConfirmComponent::ask (const juce::String& question, const juce::String& confirmText, const juce::File& file)
{
    // The name is cut from the path text itself, with either separator, so a path written
    // on another system shows its name too; only a dot after the last separator ends it.
    const auto path = file.getFullPathName();
    const auto nameStart = path.lastIndexOfAnyOf ("/\\") + 1;
    const auto lastDot = path.lastIndexOfChar ('.');
    const auto name = lastDot >= nameStart ? path.substring (nameStart, lastDot) : path.substring (nameStart);

    message = question + " \"" + name.toUpperCase() + "\" ?";
    okButton.setButtonText (confirmText);
    presetFile = file;
    repaint();
    setVisible (true);
}

void ConfirmComponent::visibilityChanged()
{
    if (isShowing())
        grabKeyboardFocus();
}

bool ConfirmComponent::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    back();
    return true;
}

void ConfirmComponent::paint (juce::Graphics& g)
{
    g.fillAll (BackgroundColour.withAlpha ((juce::uint8) 0xF7));
    g.setColour (TextColour);
    g.setFont ((float) getHeight() * 0.28f);
    g.drawFittedText (message, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, 1);
}

void ConfirmComponent::resized()
{
    DialogButtons::layOut (okButton, backButton, getWidth(), getHeight());
}
