#include "SaveAsComponent.h"

#include "DialogButtons.h"
#include "PresetNameInputFilter.h"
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
    // The field tells of a change later, from the message loop: a change that comes after
    // the reason was shown but was made before it keeps the reason.
    nameEditor.onTextChange = [this]
    {
        if (nameEditor.getText() != nameNotSaved)
            notSavedNotice.setVisible (false);
    };
    nameEditor.setInputFilter (new PresetNameInputFilter(), true);
    addAndMakeVisible (nameEditor);

    notSavedNotice.setJustificationType (juce::Justification::centredLeft);
    notSavedNotice.setColour (juce::Label::textColourId, AccentOrange);
    // Wrapped onto a second line rather than squeezed where the place is narrow.
    notSavedNotice.setMinimumHorizontalScale (1.0f);
    notSavedNotice.setInterceptsMouseClicks (false, false);
    addChildComponent (notSavedNotice);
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

    if (onSave())
        setVisible (false);
}

void SaveAsComponent::showNotSaved (const juce::String& reason)
{
    nameNotSaved = nameEditor.getText();
    notSavedNotice.setText (reason, juce::dontSendNotification);
    notSavedNotice.setVisible (true);
}

void SaveAsComponent::visibilityChanged()
{
    // A reason belongs to the name it was shown for: the dialog opens without one.
    notSavedNotice.setVisible (false);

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

    // Right of the field and the buttons, over both rows, as far from them as the buttons
    // are from each other.
    const auto gap = backButton.getX() - okButton.getRight();
    const auto noticeX = backButton.getRight() + gap;
    notSavedNotice.setBounds (noticeX, nameEditor.getY(), juce::jmax (0, getWidth() - gap - noticeX),
                              backButton.getBottom() - nameEditor.getY());
    notSavedNotice.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, (float) buttonHeight * 0.55f), juce::Font::plain));
}
