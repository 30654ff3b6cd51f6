#include "SaveAsComponent.h"

#include "DialogButtons.h"
#include "processor/constants/LookConstants.h"

SaveAsComponent::SaveAsComponent()
    : editorFont (juce::Font (TextTypeface.get()).withHeight (14.0f))
{
    for (auto* button : { &okButton, &backButton })
        DialogButtons::setUp (*this, *button, lookAndFeel);

    okButton.onClick = [this] { confirmName(); };
    backButton.onClick = [this] { setVisible (false); };

    nameEditor.setLookAndFeel (&lookAndFeel);
    nameEditor.setMultiLine (false);
    nameEditor.setJustification (juce::Justification::centred);
    nameEditor.setColour (juce::TextEditor::textColourId, TextColour);
    nameEditor.setColour (juce::CaretComponent::caretColourId, TextColour);
    nameEditor.applyColourToAllText (TextColour);
    nameEditor.setTextToShowWhenEmpty ("Type preset name ...", TextColour.withAlpha ((juce::uint8) 0xCC));
    nameEditor.setWantsKeyboardFocus (true);
    nameEditor.onReturnKey = [this] { confirmName(); };
    nameEditor.onEscapeKey = [this] { setVisible (false); };
    addAndMakeVisible (nameEditor);
}

SaveAsComponent::~SaveAsComponent()
{
    okButton.setLookAndFeel (nullptr);
    backButton.setLookAndFeel (nullptr);
    nameEditor.setLookAndFeel (nullptr);
}

void SaveAsComponent::confirmName()
{
    if (nameEditor.getText().isEmpty())
        return;

    onSave();
    setVisible (false);
}

void SaveAsComponent::visibilityChanged()
{
    if (isShowing())
        nameEditor.grabKeyboardFocus();
}

bool SaveAsComponent::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    setVisible (false);
    return true;
}

void SaveAsComponent::paint (juce::Graphics& g)
{
    g.fillAll (BackgroundColour.withAlpha ((juce::uint8) 0xF7));
    g.setColour (DialogColour);
    g.fillRoundedRectangle (nameEditor.getBounds().toFloat(), (float) nameEditor.getHeight() * 0.2f);
}

void SaveAsComponent::resized()
{
    DialogButtons::layOut (okButton, backButton, getWidth(), getHeight());

    const auto x = okButton.getX();
    const auto buttonHeight = okButton.getHeight();
    nameEditor.setBounds (x, (int) ((float) (okButton.getY() - buttonHeight) * 0.5f),
                          backButton.getRight() - x, buttonHeight);

    editorFont.setHeight (juce::jlimit (0.1f, 10000.0f, (float) buttonHeight * 0.6f));
    nameEditor.applyFontToAllText (editorFont);
}
