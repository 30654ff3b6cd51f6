/*
 * Matches files by comparing their extension, dot included, without regard to letter case; the
 * base filter gets "*.extension" as its description.
 */
#include "editor/ExtensionFileFilter.h"

ExtensionFileFilter::ExtensionFileFilter (const juce::String& extension)
    : juce::FileFilter ("*." + extension), extensionWithDot ("." + extension)
{
}

bool ExtensionFileFilter::isFileSuitable (const juce::File& file) const
{
    return file.getFileExtension().equalsIgnoreCase (extensionWithDot);
}

bool ExtensionFileFilter::isDirectorySuitable (const juce::File&) const
{
    return true;
}
