#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "QoLookAndFeel.h"

/** Asks for the name of a new user preset: a name field above SAVE and BACK. Laid over the
    whole top bar; the owner clears the field and shows it. SAVE, or Return in the field,
    calls onSave when the field holds at least one character and hides the dialog; BACK, or
    Escape, only hides it. Shown, it gives the field the keyboard focus, so the name can be
    typed at once. The owner reads the name from nameEditor and decides the file. Message
    thread. */
class SaveAsComponent final : public juce::Component
{
public:
    SaveAsComponent();
    ~SaveAsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Called when a name is confirmed, before the dialog hides. Does nothing until the owner
        replaces it. */
    std::function<void()> onSave = [] {};

    QoLookAndFeel lookAndFeel;
    juce::Font editorFont;
    juce::TextButton okButton { "SAVE" };
    juce::TextButton backButton { "BACK" };
    juce::TextEditor nameEditor;

private:
    /** SAVE and Return: an empty field keeps the dialog open and calls nothing. */
    void confirmName();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveAsComponent)
};
