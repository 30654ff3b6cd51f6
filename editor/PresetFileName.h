#pragma once

#include <juce_core/juce_core.h>

/** Turns a preset name typed by the user, or the name of a file being imported, into the
    name of one plain file directly inside a preset folder. Such names come from outside,
    so none of them may lead anywhere else: separators, drive colons and the other
    characters a file name cannot hold become "_" (so does a leading "~", read as a home
    folder), a name made only of dots is refused, and so is a name too long for a file. */
class PresetFileName final
{
public:
    /** The name with every character a file name cannot hold replaced by "_"; empty when
        nothing usable is left (an empty name, or only dots such as "." and ".."). Spaces and
        other dots stay as typed. */
    static juce::String sanitised (const juce::String& name);

    /** The extension of every preset file, with its dot. */
    static constexpr const char* presetExtension = ".xml";

    /** The longest name a preset file may have, in UTF-8 bytes: a file system's 255, less
        the 14 that a writer adds for the hidden temporary file it writes beside the target
        ("." before the name, "_temp" and eight hex digits after it). A name within this
        limit can be saved whichever way the file is written. */
    static constexpr int maximumFileNameBytes = 255 - 14;

    /** How many UTF-8 bytes a name may take so that the name with extension (".xml") is
        still within maximumFileNameBytes. */
    static int maximumNameBytes (const juce::String& extension);

    /** The longest start of text whose UTF-8 takes at most maximumBytes bytes; text is cut
        between characters, never inside one. Empty for a limit of 0 or less. */
    static juce::String startWithinBytes (const juce::String& text, int maximumBytes);

    /** folder / (sanitised baseName + extension), or an empty file when the name is not
        usable, the file name would take more than maximumFileNameBytes, or the result would
        not lie directly inside folder. extension includes its dot (".xml"); it is appended,
        never put in place of a dotted part of the name. */
    static juce::File childFile (const juce::File& folder, const juce::String& baseName,
                                 const juce::String& extension);

    /** True when the name is usable but, made safe, takes more than maximumFileNameBytes
        with extension: childFile refuses it for its length alone. */
    static bool isTooLong (const juce::String& baseName, const juce::String& extension);

    /** True when the file's extension is ".xml" in any letter case. */
    static bool hasPresetExtension (const juce::File& file);
};
