#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Lets every folder through, and the files whose extension is the given one in any letter
    case: "wav" takes Cab.wav, CAB.WAV and Cab.Wav alike, on case-sensitive file systems too. */
class ExtensionFileFilter final : public juce::FileFilter
{
public:
    /** extension without its dot, e.g. "wav". */
    explicit ExtensionFileFilter (const juce::String& extension);

    bool isFileSuitable (const juce::File& file) const override;
    bool isDirectorySuitable (const juce::File& folder) const override;

    const juce::String extensionWithDot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExtensionFileFilter)
};
