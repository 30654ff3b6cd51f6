#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "QoLookAndFeel.h"

/** Asks for the name of a new user preset: a name field above SAVE and BACK. Laid over the
    whole top bar; the owner clears the field and shows it. SAVE, or Return in the field,
    calls onSave when the field holds at least one character; the dialog hides once onSave
    reports the preset saved, and otherwise stays open with the owner's reason beside the
    buttons. BACK, or Escape, only hides it. Shown, it gives the field the keyboard focus, so
    the name can be typed at once. The field takes no more than a preset file's name can hold
    (see PresetNameInputFilter). The owner reads the name from nameEditor and decides the
    file. Message thread. */
class SaveAsComponent final : public juce::Component
{
public:
    SaveAsComponent();
    ~SaveAsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Shows why the preset was not saved, in orange beside the buttons, until the name is
        edited or the dialog is shown again. */
    void showNotSaved (const juce::String& reason);

    /** Called when a name is confirmed. Returns true when the preset was saved, and the
        dialog then hides; false keeps it open (the owner shows why with showNotSaved).
        Saves nothing and hides the dialog until the owner replaces it. */
    std::function<bool()> onSave = [] { return true; };

    QoLookAndFeel lookAndFeel;
    juce::Font editorFont;
    juce::TextButton okButton { "SAVE" };
    juce::TextButton backButton { "BACK" };
    juce::TextEditor nameEditor;
    /** Why the last confirmed name was not saved; hidden while there is nothing to say. */
    juce::Label notSavedNotice;

private:
    /** SAVE and Return: an empty field keeps the dialog open and calls nothing. */
    void confirmName();

    /** The name the shown reason is about. */
    juce::String nameNotSaved;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveAsComponent)
};
