#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "QoLookAndFeel.h"

/** Asks before a preset file is deleted: the preset's name in a question, DELETE and BACK.
    Laid over the whole top bar, hidden until setPresetToDelete shows it; either button hides
    it again, and so does Escape, like BACK (it takes the keyboard focus while shown). It
    touches no file itself: DELETE calls onConfirm, which the owner installs. Message
    thread. */
class ConfirmComponent final : public juce::Component
{
public:
    ConfirmComponent();
    ~ConfirmComponent() override;

    /** Shows the question for this preset file (its name without extension, in upper case),
        keeps the file in presetFile and makes the dialog visible. */
    void setPresetToDelete (const juce::File& file);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Called when DELETE is pressed, before the dialog hides. Does nothing until the owner
        replaces it. */
    std::function<void()> onConfirm = [] {};

    QoLookAndFeel lookAndFeel;
    juce::TextButton okButton { "DELETE" };
    juce::TextButton backButton { "BACK" };
    juce::String message;

    /** The file the question names. DELETE acts on exactly this file, whatever preset a
        remote action has made active while the dialog was open. */
    juce::File presetFile;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmComponent)
};
