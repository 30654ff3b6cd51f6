#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a preset name typed or pasted into a field short enough to be a file name: what is
    inserted is cut, between characters, so that the field's text with the preset extension
    never takes more than PresetFileName::maximumFileNameBytes in UTF-8. A name with many
    characters outside ASCII therefore ends after fewer characters. Message thread. */
class PresetNameInputFilter final : public juce::TextEditor::InputFilter
{
public:
    PresetNameInputFilter() = default;

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNameInputFilter)
};
