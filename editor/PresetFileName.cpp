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
    result.preallocateBytes (name.getNumBytesAsUTF8());

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        result += cannotStandInFileName (c) ? juce::juce_wchar ('_') : c;
    }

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

    const auto fileName = sanitised (base + extension);
    const auto child = folder.getChildFile (fileName);

    if (fileName.isEmpty() || child.getParentDirectory() != folder || child.getFileName() != fileName)
        return {};

    return child;
}

bool PresetFileName::hasPresetExtension (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (".xml");
}
