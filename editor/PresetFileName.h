#pragma once

#include <juce_core/juce_core.h>

/** Turns a preset name typed by the user, or the name of a file being imported, into the
    name of one plain file directly inside a preset folder. Such names come from outside,
    so none of them may lead anywhere else: separators, drive colons and the other
    characters a file name cannot hold become "_" (so does a leading "~", read as a home
    folder), and a name made only of dots is refused. */
class PresetFileName final
{
public:
    /** The name with every character a file name cannot hold replaced by "_"; empty when
        nothing usable is left (an empty name, or only dots such as "." and ".."). Spaces and
        other dots stay as typed. */
    static juce::String sanitised (const juce::String& name);

    /** folder / (sanitised baseName + extension), or an empty file when the name is not
        usable or the result would not lie directly inside folder. extension includes its
        dot (".xml"); it is appended, never put in place of a dotted part of the name. */
    static juce::File childFile (const juce::File& folder, const juce::String& baseName,
                                 const juce::String& extension);

    /** True when the file's extension is ".xml" in any letter case. */
    static bool hasPresetExtension (const juce::File& file);
};
