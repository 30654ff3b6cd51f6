#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "QoLookAndFeel.h"

/** Asks before a preset file is deleted, or replaced by a save under its name: the
    preset's name in a question, DELETE (or REPLACE) and BACK. Laid over the whole top bar,
    hidden until setPresetToDelete or setPresetToReplace shows it; either button hides it
    again, and so does Escape, like BACK (it takes the keyboard focus while shown). It
    touches no file itself: DELETE or REPLACE calls onConfirm, BACK and Escape call onBack,
    both installed by the owner. Message thread. */
class ConfirmComponent final : public juce::Component
{
public:
    ConfirmComponent();
    ~ConfirmComponent() override;

    /** Shows the question for this preset file (its name without extension, in upper case),
        keeps the file in presetFile and makes the dialog visible. */
    void setPresetToDelete (const juce::File& file);

    /** As setPresetToDelete, asking whether to replace the preset: "REPLACE PRESET" and
        REPLACE in place of DELETE. */
    void setPresetToReplace (const juce::File& file);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Called when DELETE is pressed, before the dialog hides. Does nothing until the owner
        replaces it. */
    std::function<void()> onConfirm = [] {};

    /** Called when BACK or Escape hides the dialog. Does nothing until the owner replaces it. */
    std::function<void()> onBack = [] {};

    QoLookAndFeel lookAndFeel;
    juce::TextButton okButton { "DELETE" };
    juce::TextButton backButton { "BACK" };
    juce::String message;

    /** The file the question names. DELETE acts on exactly this file, whatever preset a
        remote action has made active while the dialog was open. */
    juce::File presetFile;

private:
    /** Shows the question "<question> \"<NAME>\" ?" with confirmText on the confirming button. */
    void ask (const juce::String& question, const juce::String& confirmText, const juce::File& file);
    /** Hides the dialog and tells the owner, as BACK. */
    void back();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmComponent)
};
