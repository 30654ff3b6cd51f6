/*
 * Makes names from outside safe as preset file names by replacing characters a file name cannot
 * hold, then builds and checks a child file of the preset folder. childFile and isTooLong both
 * sanitise the base name, then sanitise it again with the extension, so they judge the same
 * string. maximumNameBytes and startWithinBytes let a text field cut input to the same byte limit
 * that childFile enforces.
 */
#include "PresetFileName.h"

namespace
{
bool cannotStandInFileName (juce::juce_wchar c)
{
    // Both separators, whatever system wrote the name, and what Windows refuses, so a preset
    // folder shared with another system never holds a name it cannot open.
    return c < 0x20 || c == 0x7F || juce::String ("/\\:*?\"<>|").containsChar (c);
}
} // namespace

juce::String PresetFileName::sanitised (const juce::String& name)
{
    juce::String result;
    // Every replaced character is ASCII and becomes the one-byte "_", so the result takes exactly
    // as many bytes as the input.
    result.preallocateBytes (name.getNumBytesAsUTF8());

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        result += cannotStandInFileName (c) ? juce::juce_wchar ('_') : c;
    }

    // Checked before the tilde rule: "." and ".." give an empty name, while "~" alone becomes "_".
    if (result.isEmpty() || result.containsOnly ("."))
        return {};

    // A leading "~" would make the name read as a home folder.
    if (result.startsWithChar ('~'))
        result = "_" + result.substring (1);

    return result;
}

juce::File PresetFileName::childFile (const juce::File& folder, const juce::String& baseName,
                                      const juce::String& extension)
{
    const auto base = sanitised (baseName);
    if (base.isEmpty() || folder.getFullPathName().isEmpty())
        return {};

    // The extension is sanitised along with the name, so an extension holding a separator cannot
    // lead out of folder.
    const auto fileName = sanitised (base + extension);
    const auto child = folder.getChildFile (fileName);

    // The last two tests confirm that the file lands directly in folder under exactly this name.
    // With ".xml" a name may take 237 bytes, so a 238-byte name is refused.
    if (fileName.isEmpty() || (int) fileName.getNumBytesAsUTF8() > maximumFileNameBytes
        || child.getParentDirectory() != folder || child.getFileName() != fileName)
        return {};

    return child;
}

bool PresetFileName::isTooLong (const juce::String& baseName, const juce::String& extension)
{
    const auto base = sanitised (baseName);
    return base.isNotEmpty() && (int) sanitised (base + extension).getNumBytesAsUTF8() > maximumFileNameBytes;
}

int PresetFileName::maximumNameBytes (const juce::String& extension)
{
    // For ".xml": 241 − 4 = 237 bytes.
    return maximumFileNameBytes - (int) extension.getNumBytesAsUTF8();
}

juce::String PresetFileName::startWithinBytes (const juce::String& text, int maximumBytes)
{
    if ((int) text.getNumBytesAsUTF8() <= maximumBytes)
        return text;

    const auto start = text.getCharPointer();
    auto end = start;
    for (auto next = start; ! next.isEmpty();)
    {
        next.getAndAdvance();
        // Example: "ab€" with 4 bytes allowed: after "a" 1 byte, after "b" 2, after "€" 5, which
        // is over, so "ab" is returned.
        if (next.getAddress() - start.getAddress() > maximumBytes)
            break;
        end = next;
    }

    return juce::String (start, end);
}

bool PresetFileName::hasPresetExtension (const juce::File& file)
{
    // The extension is compared with its dot, so "Clean.XML" matches and a file with no extension
    // does not.
    return file.getFileExtension().equalsIgnoreCase (presetExtension);
}
