#include "PresetNameInputFilter.h"

#include "PresetFileName.h"

juce::String PresetNameInputFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    // The new text takes the selection's place; what stays around it keeps its bytes.
    const auto keptBytes = (int) editor.getText().getNumBytesAsUTF8()
                           - (int) editor.getTextInRange (editor.getHighlightedRegion()).getNumBytesAsUTF8();
    const auto roomBytes = PresetFileName::maximumNameBytes (PresetFileName::presetExtension) - keptBytes;
    return PresetFileName::startWithinBytes (newInput, roomBytes);
}
